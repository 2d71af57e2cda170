// An adapter address in its one form: every way a workstation may write one
// adapter gives the same text, and a text that is no adapter gives none (so
// that two adapters never become one).
#include "core/adapter_address.h"

#include <gtest/gtest.h>

namespace {

TEST(AdapterAddress, EveryWrittenFormOfOneAdapterIsOneTextAndOtherTextsAreNone) {
    const struct {
        const char16_t* written;
        const char16_t* canonical;  // empty: no adapter
    } cases[] = {
        {u"0A0400000001", u"0A0400000001"},
        {u"0a0400000001", u"0A0400000001"},
        {u"0A:04:00:00:00:01", u"0A0400000001"},
        {u"0a-04-00-00-00-01", u"0A0400000001"},
        {u"aB:cD:eF:01:23:45", u"ABCDEF012345"},
        {u"", u""},
        {u"0A040000001", u""},          // eleven digits
        {u"0A04000000011", u""},        // thirteen
        {u"0A:04:00:00:00:0", u""},     // sixteen characters
        {u"0A:04:00:00:00:011", u""},   // eighteen
        {u"0A:04-00:00:00:01", u""},    // separators mixed
        {u"0A.04.00.00.00.01", u""},    // another separator
        {u"0A:040:00:00:00:1", u""},    // seventeen, a separator misplaced
        {u"0A:04:00:00:00:0G", u""},    // not hexadecimal
        {u"0G0400000001", u""},
        {u" 0A0400000001", u""},        // a blank around it
        {u"0A040000000\uFF11", u""},    // a full-width digit
        {u"0A040000000\u0661", u""},    // an Arabic-Indic digit
    };
    for (const auto& c : cases) {
        const QString written = QString::fromUtf16(c.written);
        EXPECT_EQ(adapteraddress::canonical(written), QString::fromUtf16(c.canonical)) << written.toStdString();
    }
}

}  // namespace

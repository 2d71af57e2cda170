/*
 * Turns a fuzz input into a Script. The first byte sets how text is split into writes; the rest is
 * scanned byte by byte, with plain bytes gathered into a stretch until a line feed and the
 * character after it name a step. Any pending stretch becomes a Text step just before each named
 * step and again at the end, so every step keeps its place in input order.
 */
#include "link_script.h"

#include "damage.h"

namespace fuzzlink {

Script readScript(const uint8_t* data, size_t size) {
    Script script;
    if (size == 0) return script;
    // Below 0x80 the piece size is 1 + byte % 64, so 0x05 gives 6 and 0x7F gives 64; 0x80 and up
    // give 0, meaning one write per stretch.
    script.pieceSize = data[0] < 0x80 ? 1 + data[0] % 64 : 0;
    const char* text = reinterpret_cast<const char*>(data);
    QByteArray stretch;
    const auto endStretch = [&] {
        if (stretch.isEmpty()) return;
        Step step;
        step.text = stretch;
        script.steps.push_back(step);
        stretch.clear();
    };
    for (size_t at = 1; at < size; ++at) {
        if (text[at] != '\n') {
            stretch.append(text[at]);
            continue;
        }
        // The character after a line feed is consumed with it; a line feed as the last byte simply
        // ends the reading.
        if (++at >= size) break;
        // The text before it, sixteen times over: a flood of reports fits
        // in an input (twice: 256 times), up to kMostRepeated bytes.
        if (text[at] == 'x') {
            // The stretch is repeated only when the result fits: a 5000-byte stretch would make
            // 80000, above 65536, so it is left as it is.
            if (stretch.size() * kRepeats <= kMostRepeated) stretch = stretch.repeated(kRepeats);
            continue;
        }
        Step step;
        switch (text[at]) {
        case '1':
        case '2':
        case '3':
            step.kind = Step::Choose;
            step.peer = text[at] - '1';
            break;
        case '.': step.kind = Step::Tick; break;
        case '~': step.kind = Step::Silence; break;
        case '!': step.kind = Step::Drop; break;
        case '+': step.kind = Step::Reconnect; break;
        case '@': step.kind = Step::Address; break;
        case '$': step.kind = Step::Pay; break;
        case '-': step.kind = Step::Cancel; break;
        case '*':
        case 'q':
            step.kind = Step::Sell;
            step.ms = text[at] == '*' ? 60 * 60'000 : 15 * 60'000;
            break;
        case 'e': step.kind = Step::EndUse; break;
        case 'p': step.kind = Step::Pause; break;
        case '/':
        case '?':
            step.kind = Step::DeleteSale;
            step.confirmed = text[at] == '?';
            break;
        case '>':
        case ',':
        case ')':
        case ']':
            step.kind = Step::Wait;
            // The times are in milliseconds: ',' is 1 s, ')' 1 min, '>' 12 min and ']' 20 min.
            step.ms = text[at] == ',' ? 1'000 : text[at] == ')' ? 60'000 : text[at] == '>' ? 12 * 60'000 : 20 * 60'000;
            break;
        case '0':
        case 'c':
        case 'm':
        case 'k':
            step.kind = Step::KeepCredit;
            step.cardKeeps = text[at] == 'm' || text[at] == 'k';
            step.memberKeeps = text[at] == 'c' || text[at] == 'k';
            break;
        case '%':
        case '(':
        case '{':
        case '<':
            step.kind = Step::Ratios;
            step.offPeak = text[at] == '%' ? 100 : text[at] == '{' ? 200 : 50;
            step.disconnected = text[at] == '%' ? 100 : text[at] == '(' ? 150 : text[at] == '{' ? 0 : 80;
            break;
        case 't':
        case 'T':
            step.kind = Step::Tariff;
            step.price = text[at] == 't' ? 60 : 30;
            break;
        case '^': step.kind = Step::Kill; break;
        case '_': step.kind = Step::Stop; break;
        default:
            // A character that names no damage is skipped without closing the stretch, so the text
            // on both sides of it joins into one Text step.
            if (damageOf(text[at]) == Damage::None) continue;
            step.kind = Step::Damage;
            step.damage = text[at];
            break;
        }
        // The stretch before the step is pushed first, so its text is sent before the step acts.
        endStretch();
        script.steps.push_back(step);
    }
    endStretch();
    return script;
}

}  // namespace fuzzlink

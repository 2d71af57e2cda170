// The codec alone: tags, encoding of fields, cutting of a receive buffer and
// the reading of numbers, with no socket involved.
#include "server/protocol.h"

#include "core/app_error.h"
#include "support/link_messages.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

QList<QByteArray> fieldsOf(const QByteArray& payload) {
    QList<QByteArray> fields;
    qsizetype from = 0;
    for (qsizetype at; (at = payload.indexOf(T, from)) >= 0; from = at + T.size()) fields << payload.mid(from, at - from);
    fields << payload.mid(from);
    return fields;
}
}  // namespace

TEST(Protocol, TagsAreTwentyCharactersPaddedWithHashes) {
    EXPECT_EQ(makeTag("UserID"), QByteArray("%$&##########UserID#"));
    EXPECT_EQ(makeTag("WorkstationState"), QByteArray("%$&WorkstationState#"));
    EXPECT_EQ(makeTag("MessageEnd"), E);
    EXPECT_EQ(makeTag("PayloadToken"), T);
    // The odd spellings are the protocol's own.
    EXPECT_EQ(makeTag("PauseLocKWksn"), QByteArray(out::PauseLocKWksn));
    EXPECT_EQ(makeTag("SEssionCleanup"), QByteArray(out::SEssionCleanup));
    EXPECT_EQ(makeTag("KorvexConstants"), QByteArray(out::KorvexConstants));
}

TEST(Protocol, EncodeJoinsFieldsAndEndsWithTheEndTag) {
    EXPECT_EQ(encode(out::ServerHeartBeat), QByteArray("%$&#ServerHeartBeat#") + E);
    EXPECT_EQ(encode(out::ServerHeartBeat).size(), 40);
    EXPECT_EQ(encode(out::DisableWksn, {"0", "1009300"}), QByteArray(out::DisableWksn) + "0" + T + "1009300" + E);
    // Self-service pre-paid session: the type and three empty fields.
    EXPECT_EQ(encode(out::SessionOpen, {"5", "", "", ""}), QByteArray(out::SessionOpen) + "5" + T + T + T + E);
    EXPECT_EQ(encodeTerminated(out::DefaultRecharges, {}), QByteArray(out::DefaultRecharges) + E);
    EXPECT_EQ(encodeTerminated(out::DefaultRecharges, {"a", "b"}), QByteArray(out::DefaultRecharges) + "a" + T + "b" + T + E);
}

TEST(Protocol, FieldsTravelInTheLegacyCodePage) {
    // Windows-874: ก is 0xA1, ฿ is 0xDF.
    EXPECT_EQ(encode(out::ChatMessage, {QStringLiteral("ก฿")}), QByteArray(out::ChatMessage) + "\xA1\xDF" + E);
    EXPECT_EQ(fromWire("\xA1\xDF"), QStringLiteral("ก฿"));
}

TEST(Protocol, FieldHoldingATagIsRefusedAndOnlyTheTagIsNamed) {
    for (const QByteArray& inner : {E, T}) {
        const QString secret = QStringLiteral("pw") + QString::fromLatin1(inner) + QStringLiteral("x");
        try {
            encode(out::PasswordAdmin, {secret});
            ADD_FAILURE() << "field with " << inner.constData() << " was encoded";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number, kFieldHoldsTagError);
            EXPECT_TRUE(e.description.contains(QLatin1String(out::PasswordAdmin)));
            EXPECT_FALSE(e.description.contains(QLatin1String("pw")));
        }
    }
}

TEST(Protocol, TakeFrameCutsAtEachEndTagAndKeepsTheRest) {
    QByteArray buffer = QByteArray(in::WorkstationName) + "A" + E + QByteArray(in::WorkstationState) + "2" + E +
                        "%$&ab" + E + QByteArray(in::UserID) + "12";
    Frame f;
    ASSERT_TRUE(takeFrame(buffer, f));
    EXPECT_EQ(f.tag, QByteArray(in::WorkstationName));
    EXPECT_EQ(f.payload, QByteArray("A"));
    ASSERT_TRUE(takeFrame(buffer, f));
    EXPECT_EQ(f.payload, QByteArray("2"));
    ASSERT_TRUE(takeFrame(buffer, f));  // shorter than a tag: all of it is the tag
    EXPECT_EQ(f.tag, QByteArray("%$&ab"));
    EXPECT_TRUE(f.payload.isEmpty());
    EXPECT_FALSE(takeFrame(buffer, f));
    EXPECT_EQ(buffer, QByteArray(in::UserID) + "12");

    // An end tag split between two arrivals is found once both are there.
    buffer += "3%$&######Mess";
    EXPECT_FALSE(takeFrame(buffer, f));
    buffer += "ageEnd#";
    ASSERT_TRUE(takeFrame(buffer, f));
    EXPECT_EQ(f.payload, QByteArray("123"));
    EXPECT_TRUE(buffer.isEmpty());

    // Arriving byte by byte with the scan position kept, the end tag is
    // still found when its first bytes were scanned already.
    const QByteArray whole = QByteArray(in::WorkstationName) + "PC" + E + QByteArray(in::UserID) + "9" + E;
    qsizetype scanned = 0;
    QList<QByteArray> payloads;
    for (char c : whole) {
        buffer += c;
        while (takeFrame(buffer, f, &scanned)) payloads << f.payload;
    }
    EXPECT_EQ(payloads, QList<QByteArray>({"PC", "9"}));
}

// The start of a message whose end has not come keeps each field's first
// and last bytes: the message it becomes once its end comes holds each field
// as sent when it is short, else its start and its end, the same whatever
// pieces it came in and as the whole message read with its fields cut so;
// while it is open it holds no more than those.
TEST(Protocol, AnOpenMessageKeepsTheStartAndTheEndOfEachField) {
    constexpr qsizetype keep = 8;
    const QByteArray tag(in::SessionOpen);
    const QList<QByteArray> cases = {
        "4" + T + "pw" + T + "ann" + T + "2",
        "4" + T + "pw" + T + QByteArray(5000, 'a') + "nn" + T + "2",
        QByteArray(900, '0') + '4' + T + QByteArray(900, 'p') + T + QByteArray(900, 'a'),
        "123456789" + T + "x",
        "1234567890123456" + T + "12345678901234567",
    };
    const auto kept = [&](const QByteArray& field) {
        return field.size() > 2 * keep ? field.first(keep) + field.last(keep) : field;
    };
    for (const QByteArray& sent : cases) {
        const QList<QByteArray> wanted = fieldsOf(sent);
        QByteArray whole = sent;
        cutFields(whole, keep);
        EXPECT_EQ(fieldsOf(whole).size(), wanted.size());
        for (const qsizetype piece : {1, 7, 19, 20, 64, 4096}) {
            SCOPED_TRACE(testing::Message() << sent.left(40).constData() << ", pieces of " << piece);
            const QByteArray message = tag + sent + E;
            QByteArray buffer;
            qsizetype scanned = 0, most = 0;
            Frame f;
            bool taken = false;
            for (qsizetype at = 0; at < message.size() && !taken; at += piece) {
                buffer += message.mid(at, piece);
                taken = takeFrame(buffer, f, &scanned);
                if (taken) break;
                if (cutOpenFrame(buffer, keep) > 0) scanned = 0;
                most = std::max(most, buffer.size());
            }
            ASSERT_TRUE(taken);
            EXPECT_EQ(f.tag, tag);
            const QList<QByteArray> got = fieldsOf(f.payload);
            ASSERT_EQ(got.size(), wanted.size());
            // Cut as it came or not, read with its fields cut: one message.
            QByteArray read = f.payload;
            cutFields(read, keep);
            EXPECT_EQ(read, whole);
            for (qsizetype i = 0; i < got.size(); ++i) {
                if (wanted[i].size() <= 2 * keep) EXPECT_EQ(got[i], wanted[i]) << i;
                EXPECT_EQ(fieldsOf(read)[i], kept(wanted[i])) << i;
            }
            EXPECT_LE(most, tag.size() + wanted.size() * (2 * keep + T.size()) + kTagLength + piece);  // the open field's tail
        }
    }
}

TEST(Protocol, SplitFieldsDropsOnlyATrailingEmptyField) {
    const QString t = QLatin1String(kSeparator);
    const struct {
        QString payload;
        QStringList fields;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a" + t + "b", {"a", "b"}},
        {"a" + t, {"a"}},
        {"a" + t + t, {"a", ""}},
        {t + "b", {"", "b"}},
        {"1" + t + t + "x", {"1", "", "x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitFields(c.payload), c.fields) << c.payload.toStdString();
}

TEST(Protocol, WholeNumbersAndFlags) {
    EXPECT_EQ(readInt16("6"), 6);
    EXPECT_EQ(readInt16(" -7 "), -7);
    EXPECT_EQ(readInt16("2.5"), 2);  // half to even
    EXPECT_EQ(readInt16("3.5"), 4);
    EXPECT_EQ(readInt32("1009300"), 1009300);
    const struct {
        QString text;
        qint32 number;
    } bad[] = {{"", 13}, {"x", 13}, {"12a", 13}, {"40000", 6}};
    for (const auto& b : bad) {
        try {
            readInt16(b.text);
            ADD_FAILURE() << b.text.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.number, b.number) << b.text.toStdString();
        }
    }
    EXPECT_THROW(readInt32("3000000000"), AppError);

    EXPECT_FALSE(readBool("0"));
    EXPECT_TRUE(readBool("-1"));
    EXPECT_TRUE(readBool("0.4"));
    EXPECT_TRUE(readBool("True"));
    EXPECT_FALSE(readBool("false"));
    EXPECT_THROW(readBool("yes"), AppError);
}

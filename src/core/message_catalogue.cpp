/*
 * Builds a numbered message box's text and form from a fixed table. Each row lists pieces:
 * resource texts with up to two inserts, or values such as the caller's text, a line break, the
 * server port or a cut-off date. compose joins the pieces in order. composeMessage looks the
 * number up and takes the row's empty-text form when the caller's text is empty and the row has
 * one; it then copies the row's buttons, icon, default button, modality and foreground flag.
 * Values are read when the box is composed, so a box shows the settings that hold at that moment.
 */
#include "core/message_catalogue.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/system_settings.h"

#include <QHash>
#include <QLocale>
#include <vector>

namespace modMessageManager {

namespace {

// What a piece of a box's text is made of.
enum class Value {
    // None yields an empty string in valueText, so an insert left as None passes empty text to
    // funLoadResString, and a piece whose value is None adds nothing.
    None,
    Text,            // the caller's text (or count)
    Fourth,          // the caller's fourth argument
    ProgramTitle,
    NewLine,         // CR LF
    FullStop,        // "."
    Port,            // lngServerPort in decimal
    CardCutOff,      // today - intCrdPurgeDelta months, short date
    ClientCutOff,    // today - intCliPurgeDelta months, short date
    CardNumberTag,   // conConstRecord.srvCrdGenId
    LogFilePath,     // strLogFilePath
    DamagedHive,     // where a damaged machine.reg is kept, when it was found so
};

// A resource text (with up to two inserts) or a value.
struct Piece {
    // A nonzero resource makes compose load that text and ignore `value`; a resource of 0 makes
    // the piece a plain value.
    qint32 resource = 0;
    Value value = Value::None;
    Value insert1 = Value::None;
    Value insert2 = Value::None;
};

// A resource piece. For example, res(10820, Value::Text, Value::Fourth) loads text 10820 with the
// caller's text as its first insert and the fourth argument as its second.
Piece res(qint32 number, Value insert1 = Value::None, Value insert2 = Value::None) {
    return {number, Value::None, insert1, insert2};
}

// Value pieces: each has resource 0, so compose appends valueText of its value.
const Piece TEXT{0, Value::Text};
const Piece FOURTH{0, Value::Fourth};
const Piece TITLE{0, Value::ProgramTitle};
const Piece NL{0, Value::NewLine};
const Piece DOT{0, Value::FullStop};
const Piece PORT{0, Value::Port};
const Piece CARD_CUT_OFF{0, Value::CardCutOff};
const Piece LOG_FILE_PATH{0, Value::LogFilePath};
const Piece DAMAGED_HIVE{0, Value::DamagedHive};
// Text 11121 with the caller's text inserted. Rows 29, 31 and 32 start with it, and their empty
// forms drop it together with the line break after it.
const Piece WORKSTATION = res(11121, Value::Text);

// Rows are brace-initialised in field order. A row that stops early keeps these defaults: not
// system modal, not brought to the front, and no empty-text form.
struct Row {
    std::vector<Piece> text;
    Buttons buttons = Buttons::OK;
    Icon icon = Icon::None;
    int defaultButton = 1;
    bool systemModal = false;
    bool foreground = false;
    // Used instead of `text` when the caller's text is empty (message 44, the
    // questions on a workstation that has no name).
    std::vector<Piece> textWhenEmpty = {};
};

// Short names so that each row reads in field order: text, buttons, icon, default button, modal,
// front, empty form.
constexpr Buttons OK = Buttons::OK, OK_CANCEL = Buttons::OKCancel, YES_NO = Buttons::YesNo;
constexpr Icon CRITICAL = Icon::Critical, QUESTION = Icon::Question, WARNING = Icon::Warning,
               INFORMATION = Icon::Information;
constexpr int FIRST = 1, SECOND = 2;
constexpr bool MODAL = true, FRONT = true, NOT_MODAL = false;

// The table is built once, on the first call, as a function-local static, and is shared by every
// later lookup.
const QHash<qint32, Row>& catalogue() {
    static const QHash<qint32, Row> rows = {
        {0, {{TEXT}, OK, INFORMATION, FIRST}},
        {1, {{TEXT}, OK, CRITICAL, FIRST}},
        {3, {{res(10101)}, OK, INFORMATION, FIRST}},
        {4, {{res(10105)}, OK, INFORMATION, FIRST}},
        {5, {{res(10103)}, YES_NO, QUESTION, SECOND}},
        {16, {{res(10106), PORT, DOT, NL, res(10107), TITLE, res(10108)}, YES_NO, CRITICAL, FIRST, MODAL, FRONT}},
        {17, {{res(10109)}, OK, WARNING, FIRST}},
        {18, {{res(10110)}, YES_NO, WARNING, FIRST}},
        {19, {{res(10111)}, OK, WARNING, FIRST}},
        {20, {{res(10112)}, OK, WARNING, FIRST}},
        {21, {{res(10260), NL, TEXT, NL, res(10261), TITLE, res(10262)}, YES_NO, CRITICAL, FIRST, MODAL, FRONT}},
        {22, {{res(10263)}, OK, WARNING, FIRST}},
        {23, {{res(10264)}, YES_NO, WARNING, FIRST}},
        {24, {{res(10265)}, YES_NO, WARNING, FIRST}},
        {25, {{res(10266), NL, NL, res(10267), NL, res(10268)}, OK, WARNING, FIRST}},
        // The questions on one workstation's session name it first when the
        // caller gives its name (text 11121).
        {29, {{WORKSTATION, NL, res(10269), NL, res(10270)}, YES_NO, WARNING, SECOND, NOT_MODAL, FRONT, {res(10269), NL, res(10270)}}},
        {31, {{WORKSTATION, NL, res(10271)}, YES_NO, WARNING, SECOND, NOT_MODAL, FRONT, {res(10271)}}},
        {32, {{WORKSTATION, NL, res(10272)}, YES_NO, WARNING, SECOND, NOT_MODAL, FRONT, {res(10272)}}},
        {34, {{res(10273), NL, res(10274)}, OK, INFORMATION, FIRST}},
        {37, {{res(10275), TEXT, res(10276), NL, NL, res(10277)}, YES_NO, QUESTION, FIRST}},
        {38, {{TITLE, res(10278), NL, res(10279)}, OK, CRITICAL, FIRST, MODAL, FRONT}},
        {39, {{res(10280), NL, NL, res(10281), NL, res(10282), CARD_CUT_OFF, res(10283)}, YES_NO, WARNING, FIRST}},
        {43, {{res(10284), NL, res(10285), TITLE, res(10262)}, YES_NO, CRITICAL, FIRST, MODAL, FRONT}},
        {44, {{res(10443), TEXT, NL, res(10287), res(10288), NL, LOG_FILE_PATH}, OK, CRITICAL, FIRST, MODAL, FRONT,
              {res(10286), NL, res(10287), res(10288), NL, LOG_FILE_PATH}}},
        {45, {{res(10260), NL, res(10317), TITLE, NL, res(10261), TITLE, res(10262)}, YES_NO, CRITICAL, FIRST, MODAL, FRONT}},
        {46, {{res(10358)}, YES_NO, WARNING, FIRST}},
        {47, {{res(10360)}, OK, INFORMATION, FIRST}},
        {48, {{res(10361), NL, res(10362), TEXT, res(10363), NL, res(10364)}, OK, WARNING, FIRST}},
        {49, {{res(10365), NL, res(10285), TITLE, res(10262)}, YES_NO, CRITICAL, FIRST, MODAL, FRONT}},
        {50, {{res(10366), NL, res(10367), TITLE}, OK, CRITICAL, FIRST, MODAL, FRONT}},
        {51, {{res(10368), NL, TEXT, NL, res(10367), TITLE}, OK, CRITICAL, FIRST, MODAL, FRONT}},
        {52, {{res(10375), NL, res(10376), res(10000)}, OK, CRITICAL, FIRST}},
        {53, {{res(10497), NL, res(10498)}, OK, CRITICAL, FIRST, MODAL, FRONT}},
        {54, {{res(10517), NL, NL, res(10515), TEXT, res(10283), NL, NL, res(10751)}, YES_NO, WARNING, SECOND}},
        {55, {{res(10543), TEXT, NL, res(10544), FOURTH, res(10545)}, OK, INFORMATION, FIRST}},
        {56, {{res(10554), TEXT, NL, res(10555), FOURTH}, YES_NO, QUESTION, FIRST}},
        {57, {{res(10585), NL, res(10586), NL, res(10587)}, YES_NO, QUESTION, SECOND}},
        {58, {{res(10593)}, OK, INFORMATION, FIRST}},
        {59, {{res(10594), TEXT}, OK, INFORMATION, FIRST}},
        {60, {{res(10618), NL, res(10270)}, YES_NO, WARNING, SECOND, NOT_MODAL, FRONT}},
        {61, {{res(10619)}, YES_NO, WARNING, SECOND, NOT_MODAL, FRONT}},
        {62, {{res(10675)}, OK, WARNING, FIRST}},
        {63, {{res(10681), TEXT, res(10682)}, OK, WARNING, FIRST}},
        {64, {{res(10711), NL, res(10274)}, OK, INFORMATION, FIRST}},
        {65, {{res(10712), TEXT, res(10713)}, YES_NO, QUESTION, SECOND}},
        {66, {{res(10714), TEXT, res(10713)}, YES_NO, QUESTION, SECOND}},
        {67, {{res(10715)}, OK, WARNING, FIRST}},
        {68, {{res(10720), NL, res(10721)}, OK, WARNING, FIRST}},
        {69, {{res(10723), NL, NL, res(10724), TEXT, res(10725)}, YES_NO, WARNING, FIRST}},
        {70, {{res(10771)}, OK, WARNING, FIRST}},
        // The operator to delete is named, in the operators' window's
        // language (text 11150); without a name, the question as designed.
        {71, {{res(11150, Value::Text)}, YES_NO, WARNING, SECOND, NOT_MODAL, false, {res(10772)}}},
        {72, {{res(10781)}, YES_NO, QUESTION, FIRST}},
        {73, {{res(10022)}, YES_NO, QUESTION, SECOND, NOT_MODAL, FRONT}},
        {74, {{res(10795)}, YES_NO, QUESTION, FIRST, NOT_MODAL, FRONT}},
        {75, {{res(10815, Value::Text)}, YES_NO, QUESTION, SECOND}},
        {76, {{res(10816, Value::Text)}, YES_NO, QUESTION, SECOND}},
        {77, {{res(10817)}, OK, WARNING, FIRST}},
        {78, {{res(10820, Value::Text, Value::Fourth)}, OK, INFORMATION, FIRST}},
        {79, {{res(10821)}, OK, INFORMATION, FIRST}},
        {80, {{res(10823, Value::Text, Value::Fourth)}, YES_NO, QUESTION, FIRST}},
        {81, {{res(10827)}, OK, WARNING, FIRST}},
        {82, {{res(10828, Value::Text)}, OK, WARNING, FIRST}},
        {83, {{res(10830)}, OK, INFORMATION, FIRST}},
        {84, {{res(10847, Value::ClientCutOff)}, YES_NO, WARNING, FIRST}},
        {85, {{res(10874, Value::Text)}, YES_NO, WARNING, SECOND}},
        {86, {{res(10939, Value::Text)}, OK_CANCEL, QUESTION, SECOND}},
        {87, {{res(10945, Value::CardNumberTag)}, OK, WARNING, FIRST}},
        {88, {{res(10948, Value::Text)}, OK_CANCEL, QUESTION, FIRST}},
        {89, {{res(10951, Value::Text)}, OK_CANCEL, QUESTION, FIRST}},
        {90, {{res(10967, Value::Text)}, YES_NO, QUESTION, SECOND}},
        {91, {{res(11030, Value::Text)}, YES_NO, QUESTION, SECOND}},
        {92, {{res(11037, Value::Text, Value::Fourth), DAMAGED_HIVE}, YES_NO, WARNING, SECOND, MODAL, FRONT}},
        {93, {{res(11039, Value::Text)}, OK, WARNING, FIRST}},
        {94, {{res(11130, Value::Text)}, YES_NO, QUESTION, SECOND}},
        // Boxes added with texts after the numbered ones carry the number of
        // their text. The removal of a workstation from the café's list: text
        // 11177 with its three inserts, composed by the caller.
        {11177, {{TEXT}, YES_NO, QUESTION, SECOND}},
    };
    return rows;
}

// Today minus the purge delta in months of intDaysInMonth days.
QString cutOffDate(qint16 deltaMonths) {
    // The date goes back deltaMonths times intDaysInMonth days from today's day number. For
    // example, with 3 months and 30 days a month, it goes back 90 days. The result is shown in the
    // default locale's short date format.
    const double day = appclock::today() - double(deltaMonths) * double(intDaysInMonth);
    return QLocale().toString(fromDayNumber(day).date(), QLocale::ShortFormat);
}

struct Arguments {
    QString text;
    QString fourth;
};

// Turns one value into text from the arguments or the current settings. The port, purge deltas,
// card tag and log path are read at each call.
QString valueText(Value value, const Arguments& args) {
    switch (value) {
    case Value::None: return {};
    case Value::Text: return args.text;
    case Value::Fourth: return args.fourth;
    case Value::ProgramTitle: return modFunctions::funLoadResString(10000);
    case Value::NewLine: return QStringLiteral("\r\n");
    case Value::FullStop: return QStringLiteral(".");
    case Value::Port: return QString::number(lngServerPort);
    case Value::CardCutOff: return cutOffDate(intCrdPurgeDelta);
    case Value::ClientCutOff: return cutOffDate(intCliPurgeDelta);
    case Value::CardNumberTag: return conConstRecord.srvCrdGenId;
    case Value::LogFilePath: return strLogFilePath;
    case Value::DamagedHive: return settingstore::damagedMachineHiveNote(resources::registryName());
    }
    // Reached only for a value outside the enumerators, which gives empty text.
    return {};
}

// Appends the pieces in order. For row 16 this gives text 10106, the port in decimal, ".", CR LF,
// text 10107, the program title and text 10108. Both inserts of a resource piece are always
// evaluated, even when the text has no place for them.
QString compose(const std::vector<Piece>& pieces, const Arguments& args) {
    QString out;
    for (const Piece& p : pieces) {
        if (p.resource)
            out += modFunctions::funLoadResString(p.resource, valueText(p.insert1, args), valueText(p.insert2, args));
        else
            out += valueText(p.value, args);
    }
    return out;
}

}  // namespace

// The title is the program title (text 10000) alone, or with " - " and the caller's title
// appended. For example, a title "Cards" gives "<program title> - Cards".
MessageBoxSpec composeMessage(qint32 number, const QVariant& text, const QString& title, const QString& fourth) {
    MessageBoxSpec box;
    box.number = number;
    const QString programTitle = modFunctions::funLoadResString(10000);
    box.title = title.isEmpty() ? programTitle : programTitle + QStringLiteral(" - ") + title;

    const auto it = catalogue().constFind(number);
    // An unknown number returns a box with only its number and title set; every other field keeps
    // MessageBoxSpec's defaults.
    if (it == catalogue().constEnd()) return box;
    const Row& row = *it;
    // The text comes as a QVariant, so a count passed in arrives as its string form.
    const Arguments args{text.toString(), fourth};
    // The empty form is taken only when the row has one. For row 44 with an empty text, the box
    // opens with text 10286 instead of text 10443 followed by the caller's text. A row without an
    // empty form composes its normal text with empty inserts.
    const bool emptyForm = args.text.isEmpty() && !row.textWhenEmpty.empty();
    box.text = compose(emptyForm ? row.textWhenEmpty : row.text, args);
    box.buttons = row.buttons;
    box.icon = row.icon;
    box.defaultButton = row.defaultButton;
    box.systemModal = row.systemModal;
    box.foreground = row.foreground;
    return box;
}

}  // namespace modMessageManager

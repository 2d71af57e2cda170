/*
 * Turns the bytes of a message file into a QTextDocument: load checks for the RTF signature and
 * either sets plain text or runs a Reader over the bytes. The Reader walks the bytes once and
 * keeps a stack of State copies, one per open group, so a closing brace restores the formatting
 * that was in force before the group. Plain bytes gather in bytes_ until a brace, control word or
 * special character flushes them. Only then are they decoded with the current font's code page and
 * inserted with a character format built from the top State. The font and colour tables are filled
 * as they are read and looked up by index at each flush.
 */
#include "options/rtf_reader.h"

#include "core/app_error.h"
#include "core/codepage.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>
#include <cerrno>
#include <iconv.h>
#include <memory>

namespace rtf {

namespace {

// Bytes of a Windows code page to text; an unknown code page reads as Latin-1.
QString decode(const QByteArray& bytes, int codePage) {
    // Empty input needs no converter, and code page 65001 is decoded as UTF-8 without iconv.
    if (bytes.isEmpty()) return {};
    if (codePage == 65001) return QString::fromUtf8(bytes);
    struct Converter {
        iconv_t cd = reinterpret_cast<iconv_t>(-1);
        ~Converter() {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    // One converter per code page is kept for the life of the process. A code page iconv cannot
    // open is cached too, with cd left at -1, so it falls back to Latin-1 each time without
    // another iconv_open.
    static QHash<int, std::shared_ptr<Converter>> converters;
    std::shared_ptr<Converter>& c = converters[codePage];
    if (!c) {
        c = std::make_shared<Converter>();
        c->cd = iconv_open("UTF-16LE", ("CP" + QByteArray::number(codePage)).constData());
    }
    if (c->cd == reinterpret_cast<iconv_t>(-1)) return QString::fromLatin1(bytes);
    // Resets the converter's shift state so that an earlier call cannot affect this one.
    iconv(c->cd, nullptr, nullptr, nullptr, nullptr);
    // A copy, because iconv advances a non-const input pointer.
    QByteArray in = bytes;
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    QString out;
    char16_t buffer[256];
    // Converts into a 256-unit buffer and appends what each pass produced; when the buffer is full
    // (E2BIG) the loop goes on from where iconv stopped.
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(c->cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out += QStringView(buffer, qsizetype((sizeof buffer - outLeft) / 2));
        if (r != size_t(-1)) continue;
        if (errno == E2BIG) continue;
        // A byte the code page lacks, or a character cut off at the end.
        out += u'?';
        // Skips the offending byte and resets the converter, so each bad byte yields one '?' and
        // conversion resumes at the next byte.
        ++inPtr;
        --inLeft;
        iconv(c->cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

// The code page of a font's character set (\fcharset).
int codePageOfCharset(int charset) {
    // Charset values not listed give 0, which currentCodePage reads as no font code page, so the
    // \ansicpg code page applies.
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;  // the document's code page
    }
}

// Where plain characters go: into the document, nowhere, into the font name being read, or into
// the colour list.
enum class Destination { Text, Skip, FontTable, ColourTable };

// The formatting of one group; run copies it on '{' and drops the copy on '}'.
struct State {
    bool bold = false, italic = false, underline = false, strike = false;
    // Font size in half points as \fs gives it: 24 is 12 point, and a bare \fs returns to 24.
    int halfPoints = 24;
    // Index into colours_; 0, and any index with no valid entry, leave the default colour.
    int colour = 0;
    // Key into fonts_; -1 matches no font until \f sets one.
    int font = -1;
    int unicodeSkip = 1;
    Qt::Alignment align = Qt::AlignLeft;
    Destination destination = Destination::Text;
};

struct Font {
    QString name;
    int codePage = 0;
};

// Destinations whose whole group is dropped: word_ sets Skip, and every later character and word
// of the group is ignored until the group closes.
const QSet<QByteArray>& skippedDestinations() {
    static const QSet<QByteArray> names = {
        "stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
        "footerf", "object", "fldinst", "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
        "listtable", "listoverridetable", "rsidtbl", "generator", "mmathPr", "pgdsctbl", "filetbl", "revtbl",
        "footnote", "annotation", "shpinst", "nonshppict", "blipuid", "bkmkstart", "bkmkend", "xe", "tc", "private",
        "userprops", "docvar", "template", "operator", "title", "subject", "author", "keywords", "comment"};
    return names;
}

class Reader {
public:
    // Keeps a reference to data, which must outlive the Reader; the cursor starts at the
    // document's start.
    Reader(const QByteArray& data, QTextDocument& document) : data_(data), cursor_(&document) {}

    void run() {
        // The base State is never popped, so state() always has an element.
        stack_.push_back(State{});
        const qsizetype n = data_.size();
        while (i_ < n) {
            const char c = data_[i_];
            if (c == '{') {
                // Text read so far is written before the formatting changes, so it keeps the
                // format it was read under.
                flush();
                ++i_;
                // Past kMaxGroupDepth, a '{' pushes nothing and is only counted, and the matching
                // '}' just lowers the count, so the nested group's words change its parent's
                // State.
                if (int(stack_.size()) >= kMaxGroupDepth) {
                    ++overflow_;
                    continue;
                }
                stack_.push_back(stack_.back());
            } else if (c == '}') {
                flush();
                ++i_;
                if (overflow_ > 0) {
                    --overflow_;
                    continue;
                }
                // Saves a font name left without its closing ';' before the group's State goes.
                finishGroup();
                // An extra '}' at the outer level leaves the base State in place.
                if (stack_.size() > 1) stack_.pop_back();
            } else if (c == '\\') {
                ++i_;
                control();
            } else if (c == '\r' || c == '\n') {
                // Bare line ends are not text; only \par or an escaped line end makes a paragraph.
                ++i_;
            } else {
                text(c);
                ++i_;
            }
        }
        // Writes whatever text is still gathered at the end of the data.
        flush();
    }

private:
    State& state() { return stack_.back(); }

    void text(char c) {
        switch (state().destination) {
        case Destination::Skip: return;
        case Destination::ColourTable:
            // Each ';' ends one colour-table entry. An entry with no \red, \green or \blue, such
            // as the usual empty first one, becomes an invalid colour that flush ignores.
            if (c == ';') {
                colours_.push_back(pendingColour_ ? QColor(red_, green_, blue_) : QColor());
                pendingColour_ = false;
                red_ = green_ = blue_ = 0;
            }
            return;
        case Destination::FontTable:
            if (c == ';') {
                // The name is decoded with the document's code page, not the font's own, and
                // stored under the number of the latest \f.
                fonts_[tableFont_].name = decode(fontName_, codePage_).trimmed();
                fontName_.clear();
            } else {
                fontName_ += c;
            }
            return;
        case Destination::Text:
            if (skipFallback_ > 0) {
                --skipFallback_;
                return;
            }
            bytes_ += c;
            return;
        }
    }

    // Flushes the gathered bytes first so they come before ch in the document, then writes ch at
    // once with the current format.
    void character(QChar ch) {
        flush();
        if (state().destination != Destination::Text) return;
        pendingText_ += ch;
        flush();
    }

    // The current font's code page when \fcharset or \cpg gave it one, else the document's
    // \ansicpg code page.
    int currentCodePage() {
        const auto it = fonts_.constFind(state().font);
        return it != fonts_.constEnd() && it->codePage ? it->codePage : codePage_;
    }

    // Writes the bytes and characters read so far with the current format.
    void flush() {
        if (!bytes_.isEmpty()) {
            pendingText_ += decode(bytes_, currentCodePage());
            bytes_.clear();
        }
        if (pendingText_.isEmpty()) return;
        const State& s = state();
        QTextCharFormat f;
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strike);
        // Sizes are held between 1 and 200 point: \fs24 gives 12 and \fs0 gives 1.
        f.setFontPointSize(std::clamp(s.halfPoints, 2, 400) / 2.0);
        if (s.colour > 0 && s.colour < colours_.size() && colours_[s.colour].isValid()) f.setForeground(colours_[s.colour]);
        const auto font = fonts_.constFind(s.font);
        if (font != fonts_.constEnd() && !font->name.isEmpty()) f.setFontFamilies({font->name});
        // The State's alignment is applied to the current block whenever it differs, so an
        // alignment word inside a paragraph sets it for that whole paragraph.
        QTextBlockFormat block = cursor_.blockFormat();
        if (block.alignment() != s.align) {
            block.setAlignment(s.align);
            cursor_.setBlockFormat(block);
        }
        cursor_.insertText(pendingText_, f);
        pendingText_.clear();
    }

    void finishGroup() {
        if (state().destination == Destination::FontTable && !fontName_.isEmpty()) {
            fonts_[tableFont_].name = decode(fontName_, codePage_).trimmed();
            fontName_.clear();
        }
    }

    // A new block takes the State's alignment; inside any non-text destination a paragraph mark is
    // ignored.
    void paragraph() {
        flush();
        if (state().destination != Destination::Text) return;
        QTextBlockFormat block;
        block.setAlignment(state().align);
        cursor_.insertBlock(block);
    }

    void control() {
        const qsizetype n = data_.size();
        if (i_ >= n) return;
        const char c = data_[i_];
        // A control symbol is one non-letter after the backslash.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i_;
            switch (c) {
            case '\\': case '{': case '}': text(c); break;
            case '~': character(QChar(0x00A0)); break;
            case '_': character(u'-'); break;
            // \* marks an optional destination: its whole group is skipped, even when the word
            // after it is one the reader knows.
            case '*': flush(); state().destination = Destination::Skip; break;
            case '\r': case '\n': paragraph(); break;
            case '\'': {
                // \'hh gives one byte in hex, decoded later with the other bytes. The characters
                // taken (at most two) are consumed even when they do not parse, and then nothing
                // is written.
                const QByteArray hex = data_.mid(i_, 2);
                bool ok = false;
                const int value = hex.toInt(&ok, 16);
                i_ += hex.size();
                if (ok) text(char(value));
                break;
            }
            default: break;  // "\-" and unknown symbols show nothing
            }
            return;
        }
        // A control word keeps at most 32 letters; a longer one loses its tail and so matches no
        // known word.
        QByteArray word;
        while (i_ < n && std::isalpha(static_cast<unsigned char>(data_[i_])) && word.size() < 32) word += data_[i_++];
        while (i_ < n && std::isalpha(static_cast<unsigned char>(data_[i_]))) ++i_;
        bool hasParam = false;
        qint64 param = 0;
        bool negative = false;
        if (i_ < n && data_[i_] == '-') {
            negative = true;
            ++i_;
        }
        // Only the first 10 digits count and the rest are consumed; for example \fs99999999999
        // reads as 9999999999, which the clamp below turns into 2147483647.
        int digits = 0;
        while (i_ < n && std::isdigit(static_cast<unsigned char>(data_[i_]))) {
            if (digits < 10) param = param * 10 + (data_[i_] - '0');
            ++digits;
            ++i_;
        }
        hasParam = digits > 0;
        if (negative) param = -param;
        // One space after a control word is its delimiter, not text.
        if (i_ < n && data_[i_] == ' ') ++i_;
        word_(word, hasParam, int(std::clamp<qint64>(param, -2147483647, 2147483647)));
    }

    void word_(const QByteArray& w, bool hasParam, int p) {
        State& s = state();
        // A word without a number, or with a non-zero one, turns a toggle on: \b sets bold and \b0
        // clears it.
        const bool on = !hasParam || p != 0;
        // Checked first, so a skipped destination starts even inside the font or colour table.
        if (skippedDestinations().contains(w)) {
            flush();
            s.destination = Destination::Skip;
            return;
        }
        if (w == "fonttbl") { flush(); s.destination = Destination::FontTable; return; }
        // A new colour table replaces any earlier one.
        if (w == "colortbl") { flush(); s.destination = Destination::ColourTable; colours_.clear(); return; }
        if (s.destination == Destination::ColourTable) {
            if (w == "red") { red_ = std::clamp(p, 0, 255); pendingColour_ = true; }
            else if (w == "green") { green_ = std::clamp(p, 0, 255); pendingColour_ = true; }
            else if (w == "blue") { blue_ = std::clamp(p, 0, 255); pendingColour_ = true; }
            return;
        }
        if (s.destination == Destination::FontTable) {
            // Inside the font table, \f selects the entry that later words fill, creating it if
            // absent.
            if (w == "f") { tableFont_ = p; fonts_[p]; }
            else if (w == "fcharset") fonts_[tableFont_].codePage = codePageOfCharset(p);
            else if (w == "cpg") fonts_[tableFont_].codePage = p;
            return;
        }
        if (s.destination == Destination::Skip) return;

        // A missing or non-positive \ansicpg number gives 1252.
        if (w == "ansicpg") { codePage_ = p > 0 ? p : 1252; return; }
        if (w == "uc") { s.unicodeSkip = std::clamp(p, 0, 10); return; }
        if (w == "u") {
            // A 16-bit signed value; the fallback characters after it are skipped.
            character(QChar(char16_t(p < 0 ? p + 65536 : p)));
            skipFallback_ = s.unicodeSkip;
            return;
        }
        // Each remaining word may change the format, so gathered text is written first.
        flush();
        // Section breaks, page breaks and table rows all become plain paragraphs.
        if (w == "par" || w == "sect" || w == "page" || w == "row") paragraph();
        else if (w == "line") character(QChar(QChar::LineSeparator));
        else if (w == "tab" || w == "cell") character(u'\t');
        else if (w == "pard") s.align = Qt::AlignLeft;
        else if (w == "ql") s.align = Qt::AlignLeft;
        else if (w == "qc") s.align = Qt::AlignHCenter;
        else if (w == "qr") s.align = Qt::AlignRight;
        else if (w == "qj") s.align = Qt::AlignJustify;
        else if (w == "plain") {
            const Destination d = s.destination;
            const int uc = s.unicodeSkip;
            const Qt::Alignment a = s.align;
            s = State{};
            s.destination = d;
            s.unicodeSkip = uc;
            s.align = a;
        }
        else if (w == "b") s.bold = on;
        else if (w == "i") s.italic = on;
        else if (w == "ul") s.underline = on;
        else if (w == "ulnone") s.underline = false;
        else if (w == "strike") s.strike = on;
        else if (w == "fs") s.halfPoints = hasParam ? p : 24;
        else if (w == "cf") s.colour = p;
        else if (w == "f") s.font = p;
        else if (w == "emdash") character(QChar(0x2014));
        else if (w == "endash") character(QChar(0x2013));
        else if (w == "bullet") character(QChar(0x2022));
        else if (w == "lquote") character(QChar(0x2018));
        else if (w == "rquote") character(QChar(0x2019));
        else if (w == "ldblquote") character(QChar(0x201C));
        else if (w == "rdblquote") character(QChar(0x201D));
    }

    // Borrowed bytes; see the constructor.
    const QByteArray& data_;
    QTextCursor cursor_;
    qsizetype i_ = 0;
    std::vector<State> stack_;
    // Number of '{' seen beyond kMaxGroupDepth and not yet closed.
    int overflow_ = 0;
    // Document code page from \ansicpg, used for font names and for text whose font gives none.
    int codePage_ = 1252;
    QHash<int, Font> fonts_;
    // The font-table entry being filled.
    int tableFont_ = 0;
    // Bytes of the font name read so far, up to its ';'.
    QByteArray fontName_;
    QVector<QColor> colours_;
    // Whether the colour-table entry being read had any component.
    bool pendingColour_ = false;
    int red_ = 0, green_ = 0, blue_ = 0;
    int skipFallback_ = 0;
    // Plain bytes not yet decoded; pendingText_ holds decoded text not yet inserted.
    QByteArray bytes_;
    QString pendingText_;
};

// Strict UTF-8 first; any decoding error sends the whole data to codepage::toUnicode.
QString plainText(const QByteArray& data) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    if (!utf8.hasError()) return text;
    return codepage::toUnicode(data);
}

}  // namespace

// Skips a UTF-8 byte-order mark and leading white space, then requires the literal {\rtf.
bool isRtf(const QByteArray& data) {
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) ++i;
    return data.mid(i, 5) == "{\\rtf";
}

void load(const QByteArray& data, QTextDocument& document) {
    // The old content goes even when the new data is empty.
    document.clear();
    if (!isRtf(data)) {
        document.setPlainText(plainText(data));
        return;
    }
    Reader(data, document).run();
}

void loadFile(const QString& path, QTextDocument& document) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        throw AppError(53, QStringLiteral("File not found: %1").arg(path), QStringLiteral("rtf"));
    // The size is checked before reading and again after reading at most one byte more than the
    // limit, since the file can grow in between.
    if (info.size() > kMaxFileBytes)
        throw AppError(7, QStringLiteral("The file is too large to preview (%1 bytes, at most %2): %3")
                              .arg(info.size())
                              .arg(kMaxFileBytes)
                              .arg(path),
                       QStringLiteral("rtf"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(75, QStringLiteral("Path/File access error: %1").arg(path), QStringLiteral("rtf"));
    const QByteArray data = file.read(kMaxFileBytes + 1);
    if (data.size() > kMaxFileBytes)
        throw AppError(7, QStringLiteral("The file is too large to preview: %1").arg(path), QStringLiteral("rtf"));
    load(data, document);
}

}  // namespace rtf

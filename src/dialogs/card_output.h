#pragma once
// Where the numbers of a batch of new cards go: a number list (a text file,
// one number a line between a header line and an end line) or card sheets
// (copies of a template page whose tags are replaced by the numbers and the
// tariff's data, one file per page). Begin, the numbers, saves, end.
//
// Files are UTF-8 with CR LF line ends. A template that is not UTF-8 is read,
// and its pages written, in the workstations' code page. Every save writes
// whole files (platform/atomic_file.h: flushed to the disk, then renamed into
// place, readable by their owner only), so a file never looks whole while it
// is cut. A page file never replaces a file it did not write: a second one of
// the same name gets "_2", "_3"... before its extension. A number list is
// appended to, as two batches of the same second share one.
//
// A value goes into a page as text, never read again as a tag: a caption
// holding the number tag makes no second number. In an HTML template
// (.htm, .html) values are escaped, so no value adds markup.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace dialogs {

struct CardOutputJob {
    double start = 0;          // the batch's start instant
    qint32 quantity = 0;       // cards in the batch
    QString modeWord;          // 10943 ready cards, 10944 pending cards
    double credit = 0;         // the tariff's time credit (0 without a tariff)
    QString creditText;        // "unlimited" or the credit in layout 5
    QString priceText;         // the price with the currency symbol
    QString caption;           // the tariff's caption
    bool sheets = false;       // card sheets, else a number list
    QString listFolder;
    QString templatePath;
};

class CardOutput {
public:
    // Writes the number list's header, or reads the template. Throws when a
    // file cannot be read or written (platform::DiskFullError for a full
    // disk). Returns nullptr for a template without the number tag (nothing
    // is written): the batch must not begin.
    static std::unique_ptr<CardOutput> begin(const CardOutputJob& job);
    ~CardOutput();

    // A number for the output; it reaches the files at the next save.
    void add(qint32 number);
    // Writes what changed since the last save: the list whole (without its
    // end line), or the pages the new numbers are on, the page being filled
    // included. Throws as begin() does; the files then stay as they were.
    void save();
    // The last `count` numbers added were not stored after all: the next
    // save takes them out of the files again.
    void forget(int count);
    // The list's end line, or the last page, saved.
    void end();

    // What the operator opens afterwards: the list file, or the sheets' folder.
    QString openPath() const;
    // The page files written so far, in order.
    QStringList pages() const;
    int cardsPerPage() const { return perPage_; }
    int pageCount() const { return pageCount_; }

    // The texts of the batch's files (tests and the list's header).
    static QString stamp(double start);
    static QString dateText(double start);
    // The count of non-overlapping occurrences of the tag; an empty tag counts none.
    static int tagCount(const QString& text, const QString& tag);

private:
    CardOutput() = default;
    struct Piece;
    void saveList();
    void saveSheets();
    QString page(int index) const;
    QString pageName(int index) const;
    QString pageLine(int page) const;
    QString header(const QString& credit) const;

    CardOutputJob spec_;
    QList<qint32> numbers_;
    qsizetype saved_ = 0;  // numbers in the files
    // The number list: its path, what it held before this batch and the header.
    QString listPath_;
    QByteArray listStart_;
    bool ended_ = false;
    // Card sheets: the template cut at its tags, and the files of the pages.
    std::vector<Piece> pieces_;
    bool legacyEncoding_ = false;
    bool html_ = false;
    int perPage_ = 0;
    int pageCount_ = 0;
    QString folder_, extension_;
    QStringList pageFiles_;
};

// The template the program ships ("card_template.html"), with the seven tags.
QByteArray defaultCardTemplate();
// The default template's path in the data folder's "Generated cards".
QString defaultCardTemplatePath();
// The same; the file is written there (and the folder made) when it is
// missing or holds no number tag (as a full disk may have left it). A full
// disk that keeps it from being written is noted (platform/no_space.h).
QString ensureDefaultCardTemplate();

}  // namespace dialogs

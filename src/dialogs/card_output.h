#pragma once
// Where the numbers of a batch of new cards go: a number list (a text file,
// one number a line between a header line and an end line) or card sheets
// (copies of a template page whose tags are replaced by the numbers and the
// tariff's data, one file per page). Begin, one step per card, end.
//
// Files are UTF-8 with CR LF line ends. A template that is not UTF-8 is read,
// and its pages written, in the workstations' code page. A page file never
// replaces an existing file: a second one of the same name gets "_2", "_3"...
// before its extension. A number list is appended to, as two batches of the
// same second share one.

#include <QString>
#include <QStringList>
#include <memory>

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
    // Opens the number list and writes its header, or reads the template
    // and builds page 1. Throws when a file cannot be opened or read.
    // Returns nullptr for a template without the number tag (none is
    // written): the batch must not begin.
    static std::unique_ptr<CardOutput> begin(const CardOutputJob& job);
    ~CardOutput();

    void add(qint32 number);
    // The list's end line, or the last page.
    void end();
    // A batch stopped by a failure: the page being filled is written and
    // the list is closed without its end line, so every stored number is
    // in a file.
    void abandon();

    // What the operator opens afterwards: the list file, or the sheets' folder.
    QString openPath() const;
    // The page files written so far, in order.
    const QStringList& pages() const { return pages_; }
    int cardsPerPage() const { return perPage_; }
    int pageCount() const { return pageCount_; }

    // The texts of the batch's files (tests and the list's header).
    static QString stamp(double start);
    static QString dateText(double start);
    // The count of non-overlapping occurrences of the tag; an empty tag counts none.
    static int tagCount(const QString& text, const QString& tag);

private:
    CardOutput() = default;
    class List;
    void buildPage();
    void writePage();
    QString pageLine(int page) const;
    QString header(const QString& credit) const;

    CardOutputJob spec_;
    std::unique_ptr<List> list_;
    QString template_;
    bool legacyEncoding_ = false;
    QString page_;
    int pageNo_ = 1;
    int perPage_ = 0;
    int pageCount_ = 0;
    bool pageDirty_ = false;
    QString folder_, extension_;
    QStringList pages_;
    bool finished_ = false;
};

// The template the program ships ("card_template.html"), with the seven tags.
QByteArray defaultCardTemplate();
// The default template's path in the data folder's "Generated cards"; the
// file is written there (and the folder made) when it is missing.
QString ensureDefaultCardTemplate();

}  // namespace dialogs

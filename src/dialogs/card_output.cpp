#include "dialogs/card_output.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/codepage.h"
#include "core/constants.h"
#include "core/settings.h"
#include "dialogs/dialog_support.h"
#include "journals/cell_formats.h"
#include "platform/atomic_file.h"
#include "platform/no_space.h"
#include "platform/owner_only.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

namespace dialogs {

namespace {
[[noreturn]] void readError(const QFile& file) {
    throw AppError(75, QStringLiteral("Path/File access error: cannot read '%1' (%2)").arg(file.fileName(), file.errorString()));
}

// Whole or not at all; a failure is raised (a full disk as such).
void writeWhole(const QString& path, const QByteArray& bytes) {
    platform::AtomicFile file(path);
    if (!file.open() || !file.write(bytes) || !file.commit()) file.raise();
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// A value as the text of an HTML page.
QString htmlText(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

// The tags of a template, in the order of clsConstRecord.
enum Tag { Number, Price, Label, Credit, Title, Header, Footer, Text };

QList<QString> tagTexts() {
    const clsConstRecord& t = conConstRecord;
    return {t.srvCrdGenId, t.srvCrdGenPrice, t.srvCrdGenLabel, t.srvCrdGenCredit, t.srvCrdGenTitle, t.srvCrdGenHeader,
            t.srvCrdGenFooter};
}
}  // namespace

// A piece of the template: plain text, or one tag (its text kept for a tag
// that stays unreplaced).
struct CardOutput::Piece {
    Tag tag;
    QString text;
};

CardOutput::~CardOutput() = default;

QString CardOutput::stamp(double start) { return fromDayNumber(start).toString(QStringLiteral("yyMMdd-HHmmss")); }

QString CardOutput::dateText(double start) { return fromDayNumber(start).toString(QStringLiteral("yyyy.MM.dd-HH:mm:ss")); }

int CardOutput::tagCount(const QString& text, const QString& tag) {
    if (tag.isEmpty()) return 0;
    int count = 0;
    for (qsizetype at = text.indexOf(tag); at >= 0; at = text.indexOf(tag, at + tag.size())) ++count;
    return count;
}

QString CardOutput::header(const QString& credit) const {
    return res(10941, dateText(spec_.start), QString::number(spec_.quantity) + u' ' + spec_.modeWord, credit, spec_.priceText);
}

QString CardOutput::pageLine(int page) const {
    return header(spec_.creditText) + QStringLiteral(" - ") + res(10947, QString::number(page), QString::number(pageCount_));
}

std::unique_ptr<CardOutput> CardOutput::begin(const CardOutputJob& job) {
    std::unique_ptr<CardOutput> out(new CardOutput);
    out->spec_ = job;
    if (!job.sheets) {
        out->listPath_ = QDir(job.listFolder).filePath(stamp(job.start) + u'_' + res(10940) + QStringLiteral(".txt"));
        // A list of the same second is kept ahead of this batch's lines.
        QFile earlier(out->listPath_);
        if (earlier.exists()) {
            if (!earlier.open(QIODevice::ReadOnly)) readError(earlier);
            out->listStart_ = earlier.readAll();
        }
        // The credit as a date-time value reads: under a day, a time of day.
        const QDateTime credit = fromDayNumber(job.credit);
        const QString creditText = job.credit < 1 && job.credit >= 0 ? journals::longTime(credit.time())
                                                                         : journals::generalDate(job.credit);
        out->listStart_ += out->header(creditText).toUtf8() + "\r\n";
        out->saveList();
        return out;
    }
    QFile file(job.templatePath);
    if (!file.open(QIODevice::ReadOnly)) readError(file);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) readError(file);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text = codepage::toUnicode(bytes);
        out->legacyEncoding_ = true;
    }
    // The template cut at its tags, from its start: at each place the tag
    // found first (the longer of two at one place); an empty tag is never found.
    const QList<QString> tags = tagTexts();
    QList<qsizetype> next;  // where each tag is found next (-1: nowhere)
    for (const QString& tag : tags) next << (tag.isEmpty() ? -1 : text.indexOf(tag));
    for (qsizetype at = 0; at < text.size();) {
        qsizetype found = -1;
        int which = Text;
        for (int t = 0; t < tags.size(); ++t) {
            if (next[t] >= 0 && next[t] < at) next[t] = text.indexOf(tags[t], at);
            const qsizetype i = next[t];
            if (i >= 0 && (found < 0 || i < found || (i == found && tags[t].size() > tags[which].size()))) {
                found = i;
                which = t;
            }
        }
        if (found < 0) found = text.size();
        if (found > at) out->pieces_.push_back({Text, text.mid(at, found - at)});
        if (which == Text) break;
        out->pieces_.push_back({static_cast<Tag>(which), tags[which]});
        if (which == Number) ++out->perPage_;
        at = found + tags[which].size();
    }
    if (out->perPage_ == 0) return nullptr;
    out->pageCount_ = (job.quantity + out->perPage_ - 1) / out->perPage_;
    const QFileInfo info(job.templatePath);
    out->folder_ = info.absolutePath();
    out->extension_ = info.suffix();
    out->html_ = out->extension_.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0 ||
                 out->extension_.compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0;
    return out;
}

// Page `index` (from 0) with its numbers; number tags beyond them, and title,
// header and footer tags after the first, stay as they are.
QString CardOutput::page(int index) const {
    const auto value = [this](const QString& text) { return html_ ? htmlText(text) : text; };
    const QList<qint32> numbers = numbers_.mid(qsizetype(index) * perPage_, perPage_);
    const QString line = value(pageLine(index + 1));
    bool title = true, header = true, footer = true;
    int slot = 0;
    QString out;
    for (const Piece& p : pieces_) {
        switch (p.tag) {
        case Text: out += p.text; break;
        case Number: out += slot < numbers.size() ? QString::number(numbers[slot]) : p.text; ++slot; break;
        case Price: out += value(spec_.priceText); break;
        case Label: out += value(spec_.caption); break;
        case Credit: out += value(spec_.creditText); break;
        case Title: out += std::exchange(title, false) ? value(res(10946, dateText(spec_.start))) : p.text; break;
        case Header: out += std::exchange(header, false) ? line : p.text; break;
        case Footer: out += std::exchange(footer, false) ? line : p.text; break;
        }
    }
    return out;
}

// Never over a file of the same name: a batch of the same second from the
// same folder writes beside it.
QString CardOutput::pageName(int index) const {
    const QString base = stamp(spec_.start) + u'_' + res(10940) + u'_' + twoDigits(index + 1) + u'-' + twoDigits(pageCount_);
    const QString dot = extension_.isEmpty() ? QString() : u'.' + extension_;
    const QDir folder(folder_);
    for (int copy = 1; copy < 1000; ++copy) {
        const QString path = folder.filePath(base + (copy > 1 ? u'_' + QString::number(copy) : QString()) + dot);
        if (!QFileInfo::exists(path) && !pageFiles_.contains(path)) return path;
    }
    throw AppError(75, QStringLiteral("Path/File access error: no free name for '%1'").arg(folder.filePath(base + dot)));
}

void CardOutput::add(qint32 number) { numbers_ << number; }

void CardOutput::forget(int count) { numbers_.resize(std::max<qsizetype>(0, numbers_.size() - count)); }

void CardOutput::save() {
    if (pieces_.empty()) saveList();
    else saveSheets();
}

void CardOutput::saveList() {
    QByteArray bytes = listStart_;
    for (qint32 n : numbers_) bytes += QByteArray::number(n) + "\r\n";
    if (ended_) bytes += res(10942).toUtf8() + "\r\n";
    writeWhole(listPath_, bytes);
    saved_ = numbers_.size();
}

void CardOutput::saveSheets() {
    const qsizetype count = numbers_.size();
    if (count == saved_) return;
    // The pages from the first one that changed to the last one with a number.
    const int first = static_cast<int>(std::min(saved_, count) / perPage_);
    const int last = count == 0 ? -1 : static_cast<int>((count - 1) / perPage_);
    std::vector<std::unique_ptr<platform::AtomicFile>> files;
    QStringList names = pageFiles_;
    for (int p = first; p <= last; ++p) {
        if (p >= names.size()) names << pageName(p);
        files.push_back(std::make_unique<platform::AtomicFile>(names[p]));
        const QString text = page(p);
        if (!files.back()->open() || !files.back()->write(legacyEncoding_ ? codepage::fromUnicode(text) : text.toUtf8()))
            files.back()->raise();
    }
    // Named before the renames: a save after a failure finds every page.
    pageFiles_ = names;
    QList<platform::AtomicFile*> all;
    for (const auto& f : files) all << f.get();
    if (!all.isEmpty() && !platform::AtomicFile::commitAll(all)) {
        for (platform::AtomicFile* f : all)
            if (f->error()) f->raise();
    }
    // Pages that only forgotten numbers were on.
    while (pageFiles_.size() > last + 1) QFile::remove(pageFiles_.takeLast());
    saved_ = count;
}

void CardOutput::end() {
    ended_ = true;
    save();
}

QString CardOutput::openPath() const { return pieces_.empty() ? listPath_ : folder_ + u'/'; }

QStringList CardOutput::pages() const { return pageFiles_; }

QByteArray defaultCardTemplate() {
    return QByteArrayLiteral(R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title></crdPageTitle></title>
<style>
body { font-family: sans-serif; margin: 1cm; }
.page-line { font-size: 9pt; color: #555; }
.cards { display: grid; grid-template-columns: 1fr 1fr; gap: 0.4cm; margin: 0.5cm 0; }
.card { border: 1px dashed #888; border-radius: 4px; padding: 0.4cm; height: 3.2cm; }
.number { font-size: 20pt; font-weight: bold; letter-spacing: 2px; }
.label { font-size: 11pt; margin-top: 0.2cm; }
.values { font-size: 10pt; margin-top: 0.2cm; }
@media print { .card { break-inside: avoid; } }
</style>
</head>
<body>
<div class="page-line"></crdPageHeader></div>
<div class="cards">
<div class="card"><div class="number"></crdNumber></div><div class="label"></crdLabel></div><div class="values"></crdCredit> - </crdPrice></div></div>
<div class="card"><div class="number"></crdNumber></div><div class="label"></crdLabel></div><div class="values"></crdCredit> - </crdPrice></div></div>
<div class="card"><div class="number"></crdNumber></div><div class="label"></crdLabel></div><div class="values"></crdCredit> - </crdPrice></div></div>
<div class="card"><div class="number"></crdNumber></div><div class="label"></crdLabel></div><div class="values"></crdCredit> - </crdPrice></div></div>
<div class="card"><div class="number"></crdNumber></div><div class="label"></crdLabel></div><div class="values"></crdCredit> - </crdPrice></div></div>
<div class="card"><div class="number"></crdNumber></div><div class="label"></crdLabel></div><div class="values"></crdCredit> - </crdPrice></div></div>
<div class="card"><div class="number"></crdNumber></div><div class="label"></crdLabel></div><div class="values"></crdCredit> - </crdPrice></div></div>
<div class="card"><div class="number"></crdNumber></div><div class="label"></crdLabel></div><div class="values"></crdCredit> - </crdPrice></div></div>
<div class="card"><div class="number"></crdNumber></div><div class="label"></crdLabel></div><div class="values"></crdCredit> - </crdPrice></div></div>
<div class="card"><div class="number"></crdNumber></div><div class="label"></crdLabel></div><div class="values"></crdCredit> - </crdPrice></div></div>
</div>
<div class="page-line"></crdPageFooter></div>
</body>
</html>
)")
        .replace("\n", "\r\n");
}

QString defaultCardTemplatePath() { return strDataFolder + QStringLiteral("/Generated cards/card_template.html"); }

QString ensureDefaultCardTemplate() {
    const QString path = defaultCardTemplatePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (strDataFolder.isEmpty()) return path;
    // One cut by a full disk has no number tag: it counts as missing (when
    // the shipped one has the tag as it is set now).
    const QByteArray tag = conConstRecord.srvCrdGenId.toUtf8();
    const QByteArray shipped = defaultCardTemplate();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && (tag.isEmpty() || !shipped.contains(tag) || existing.readAll().contains(tag)))
        return path;
    existing.close();
    if (!platform::makeOwnerOnlyPath(folder)) return path;
    // A full disk here is the data folder's: noted as the database's or the
    // settings' would be, so that it is told as such.
    platform::AtomicFile file(path);
    if (!(file.open() && file.write(shipped) && file.commit()) && file.diskFull()) platform::noteNoSpace(path);
    return path;
}

}  // namespace dialogs

#include "dialogs/card_output.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/codepage.h"
#include "core/constants.h"
#include "core/settings.h"
#include "dialogs/dialog_support.h"
#include "journals/cell_formats.h"
#include "platform/owner_only.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace dialogs {

namespace {
[[noreturn]] void fileError(const QFile& file, const QString& what) {
    throw AppError(75, QStringLiteral("Path/File access error: cannot %1 '%2' (%3)").arg(what, file.fileName(), file.errorString()));
}

// Replaces the first occurrence of a tag; an empty tag replaces nothing.
void replaceFirst(QString& text, const QString& tag, const QString& by) {
    if (tag.isEmpty()) return;
    const qsizetype at = text.indexOf(tag);
    if (at >= 0) text.replace(at, tag.size(), by);
}

void replaceAll(QString& text, const QString& tag, const QString& by) {
    if (!tag.isEmpty()) text.replace(tag, by);
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

// The number list: kept open for the batch, every line reaching the file at once.
class CardOutput::List {
public:
    explicit List(const QString& path) : file(path) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) fileError(file, QStringLiteral("open"));
    }
    void line(const QString& text) {
        const QByteArray bytes = text.toUtf8() + "\r\n";
        if (file.write(bytes) != bytes.size() || !file.flush()) fileError(file, QStringLiteral("write"));
    }
    QFile file;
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
        const QString name = stamp(job.start) + u'_' + res(10940) + QStringLiteral(".txt");
        out->list_ = std::make_unique<List>(QDir(job.listFolder).filePath(name));
        // The credit as a date-time value reads: under a day, a time of day.
        const QDateTime credit = fromDayNumber(job.credit);
        const QString creditText = job.credit < 1 && job.credit >= 0 ? journals::longTime(credit.time())
                                                                         : journals::generalDate(job.credit);
        out->list_->line(out->header(creditText));
        return out;
    }
    QFile file(job.templatePath);
    if (!file.open(QIODevice::ReadOnly)) fileError(file, QStringLiteral("read"));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) fileError(file, QStringLiteral("read"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out->template_ = utf8.decode(bytes);
    if (utf8.hasError()) {
        out->template_ = codepage::toUnicode(bytes);
        out->legacyEncoding_ = true;
    }
    out->perPage_ = tagCount(out->template_, conConstRecord.srvCrdGenId);
    if (out->perPage_ == 0) return nullptr;
    out->pageCount_ = (job.quantity + out->perPage_ - 1) / out->perPage_;
    const QFileInfo info(job.templatePath);
    out->folder_ = info.absolutePath();
    out->extension_ = info.suffix();
    out->buildPage();
    return out;
}

void CardOutput::buildPage() {
    const clsConstRecord& tags = conConstRecord;
    page_ = template_;
    replaceAll(page_, tags.srvCrdGenPrice, spec_.priceText);
    replaceAll(page_, tags.srvCrdGenLabel, spec_.caption);
    replaceAll(page_, tags.srvCrdGenCredit, spec_.creditText);
    replaceFirst(page_, tags.srvCrdGenTitle, res(10946, dateText(spec_.start)));
    replaceFirst(page_, tags.srvCrdGenHeader, pageLine(pageNo_));
    replaceFirst(page_, tags.srvCrdGenFooter, pageLine(pageNo_));
    pageDirty_ = false;
}

void CardOutput::writePage() {
    const QString base = stamp(spec_.start) + u'_' + res(10940) + u'_' + twoDigits(pageNo_) + u'-' + twoDigits(pageCount_);
    const QString dot = extension_.isEmpty() ? QString() : u'.' + extension_;
    const QByteArray bytes = legacyEncoding_ ? codepage::fromUnicode(page_) : page_.toUtf8();
    const QDir folder(folder_);
    for (int copy = 1;; ++copy) {
        QFile file(folder.filePath(base + (copy > 1 ? u'_' + QString::number(copy) : QString()) + dot));
        // Never over a file of the same name: a batch of the same second
        // from the same folder writes beside it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists() && copy < 1000) continue;
            fileError(file, QStringLiteral("write"));
        }
        if (file.write(bytes) != bytes.size() || !file.flush()) fileError(file, QStringLiteral("write"));
        pages_ << file.fileName();
        pageDirty_ = false;
        return;
    }
}

void CardOutput::add(qint32 number) {
    if (list_) {
        list_->line(QString::number(number));
        return;
    }
    if (tagCount(page_, conConstRecord.srvCrdGenId) == 0) {
        writePage();
        ++pageNo_;
        buildPage();
    }
    replaceFirst(page_, conConstRecord.srvCrdGenId, QString::number(number));
    pageDirty_ = true;
}

void CardOutput::end() {
    if (finished_) return;
    finished_ = true;
    if (list_) {
        list_->line(res(10942));
        list_->file.close();
    } else {
        writePage();
    }
}

void CardOutput::abandon() {
    if (finished_) return;
    finished_ = true;
    if (list_) list_->file.close();
    else if (pageDirty_) writePage();
}

QString CardOutput::openPath() const {
    if (list_) return list_->file.fileName();
    return folder_ + u'/';
}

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

QString ensureDefaultCardTemplate() {
    const QString folder = strDataFolder + QStringLiteral("/Generated cards");
    const QString path = folder + QStringLiteral("/card_template.html");
    if (strDataFolder.isEmpty() || QFileInfo::exists(path)) return path;
    if (!platform::makeOwnerOnlyPath(folder)) return path;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) file.write(defaultCardTemplate());
    return path;
}

}  // namespace dialogs

#include "journals/exports.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "journals/flex_grid.h"
#include "journals/journal_hooks.h"
#include "journals/stats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <cerrno>

namespace journals {

FlexGrid*& incomeGrid() {
    static FlexGrid* grid = nullptr;
    return grid;
}

bool& incomeGridHasAverage() {
    static bool average = false;
    return average;
}

QWidget*& exportDialogOwner() {
    static QWidget* owner = nullptr;
    return owner;
}

namespace {
QString res(qint32 number) { return modFunctions::funLoadResString(number); }

bool endsWithSeparator(const QString& folder) { return folder.endsWith(u'/') || folder.endsWith(u'\\'); }

// The row that line 3 names: the last data row, before the closing rows.
QString lastDate(const FlexGrid* g, ClosingRows closing) {
    const int dataRows = g->rows() - 1 - (closing == ClosingRows::Two ? 2 : closing == ClosingRows::One ? 1 : 0);
    if (dataRows < 1) return {};
    return g->textMatrix(dataRows, 0);
}

QString squeezed(QString text) {
    text.remove(u' ');
    text.remove(QChar(0x00A0));
    text.remove(QChar(0x202F));
    return text;
}

// Whether the file could not be opened for want of access (the operator can
// choose another one): denied, a read-only place, a folder of that name or a
// folder that is not there.
bool accessDenied(int openErrno, const QString& path) {
    if (openErrno == EACCES || openErrno == EPERM || openErrno == EROFS || openErrno == EISDIR || openErrno == ENOENT ||
        openErrno == ENOTDIR)
        return true;
    const QFileInfo file(path);
    return file.isDir() || !QFileInfo(file.absolutePath()).isDir() || (file.exists() && !file.isWritable());
}
}  // namespace

QString defaultExportName(const QString& folder, const QDate& date, const QString& word) {
    QString name = folder;
    if (!name.isEmpty() && !endsWithSeparator(name)) name += u'/';
    return name + date.toString(QStringLiteral("yyyyMMdd")) + u'_' + res(10005).toLower() + u'-' + word + QStringLiteral(".csv");
}

QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')) return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void exportGrid(const ExportSpec& spec) {
    guardRaise(spec.procedure, [&] {
        FlexGrid* g = spec.grid;
        if (!g) throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
        const QString filter = res(10322) + QStringLiteral(" (*.csv)");
        for (;;) {
            // An export folder that is gone (no desktop folder) starts the dialog at home.
            const QString folder0 = QDir(strLastExportPath).exists() ? strLastExportPath : QDir::homePath();
            const QString initial = defaultExportName(folder0, appclock::now().date(), res(spec.fileWord));
            const QString path = journalHooks().chooseSaveFile(exportDialogOwner(), res(spec.dialogTitle), initial, filter);
            if (path.isEmpty()) return;
            QString folder = QFileInfo(path).absolutePath();
            if (!endsWithSeparator(folder)) folder += u'/';
            strLastExportPath = folder;

            // Built before the file is touched: nothing here can fail half-way.
            QByteArray header;
            const auto line = [](QByteArray& out, const QStringList& fields) {
                QStringList quoted;
                quoted.reserve(fields.size());
                for (const QString& f : fields) quoted << csvField(f);
                out += quoted.join(u',').toUtf8();
                out += "\r\n";
            };
            line(header, {res(10000), res(spec.exportTitle)});
            line(header, {res(10299), g->rows() > 1 ? g->textMatrix(1, 0) : QString()});
            line(header, {res(10300), lastDate(g, spec.closing)});
            header += "\r\n";

            QFile file(path);
            errno = 0;
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                if (accessDenied(errno, path)) {
                    modMessageManager::funMsg(48, path);
                    continue;
                }
                throw AppError(75, QStringLiteral("Path/File access error: %1").arg(path));
            }
            file.write(header);
            const int columns = g->cols();
            QByteArray block;
            QStringList cells;
            for (int r = 0; r < g->rows(); ++r) {
                cells.clear();
                for (int c = 0; c < columns; ++c) {
                    const QString text = g->textMatrix(r, c);
                    cells << ((spec.squeezeColumn1 && c == 1) ? squeezed(text) : text);
                }
                line(block, cells);
                if (block.size() > (1 << 20)) {
                    if (file.write(block) != block.size()) throw AppError(61, QStringLiteral("Disk full: %1").arg(path));
                    block.clear();
                }
            }
            if (file.write(block) != block.size() || !file.flush())
                throw AppError(61, QStringLiteral("Disk full: %1").arg(path));
            return;
        }
    });
}

}  // namespace journals

namespace modStats {
using journals::ClosingRows;
using journals::exportGrid;
using journals::resultGrids;

void subExportIncome() {
    exportGrid({journals::incomeGrid(), QStringLiteral("modStats.subExportIncomeError"), 10321, 10294, 10327,
                journals::incomeGridHasAverage() ? ClosingRows::Two : ClosingRows::One, true});
}
void subExportSessionStats() {
    exportGrid({resultGrids().perDay, QStringLiteral("modStats.subExportSessionStatsError"), 10413, 10414, 10415, ClosingRows::Two, false});
}
void subExportSessionTimes() {
    exportGrid({resultGrids().attendance, QStringLiteral("modStats.subExportSessionTimesError"), 10427, 10428, 10429, ClosingRows::Two, false});
}
void subExportSessionList() {
    exportGrid({resultGrids().sessions, QStringLiteral("modStats.subExportSessionListError"), 10416, 10417, 10418, ClosingRows::Two, false});
}
void subExportURLList() {
    exportGrid({resultGrids().urls, QStringLiteral("modStats.subExportURLListError"), 10701, 10702, 10703, ClosingRows::None, false});
}
}  // namespace modStats

#include "journals/exports.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/event_pump.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "journals/flex_grid.h"
#include "journals/journal_hooks.h"
#include "journals/printing.h"
#include "journals/stats.h"
#include "platform/atomic_file.h"
#include "platform/no_space.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <cerrno>
#include <exception>
#include <utility>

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

QString formulaSafe(const QString& text) {
    if (text.isEmpty()) return text;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r': return u'\'' + text;
    default: return text;
    }
}

namespace {
// The rows of a running export, written a slice at a time. The event loop
// runs between slices (the workstations' timers and sockets go on); the
// journals refuse their runs, exports and printouts meanwhile, and whatever
// must change the grid first lets the export finish (finishExport).
class RowWriter {
public:
    RowWriter(FlexGrid* grid, const QString& path, bool squeezeColumn1, const QList<int>& outsideColumns)
        : grid_(grid), file_(path), rows_(grid->rows()), columns_(grid->cols()), squeeze_(squeezeColumn1),
          outside_(outsideColumns) {}

    bool done() const { return done_; }
    std::exception_ptr failure() const { return failure_; }

    // The file is written beside the chosen one and takes its place only
    // when whole: a kill or a full disk never leaves a cut file, and the
    // file of that name stays as it was until then.
    bool open(const QByteArray& header) {
        if (!file_.open()) {
            openErrno_ = file_.error();
            return false;
        }
        block_ = header;
        return true;
    }
    int openErrno() const { return openErrno_; }

    // Writes rows until the deadline passes or the last row is written;
    // a failure ends the export and is kept for the export to raise.
    void write(const QDeadlineTimer& deadline) {
        if (done_) return;
        try {
            if (!grid_) throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
            QStringList cells;
            while (next_ < rows_) {
                cells.clear();
                for (int c = 0; c < columns_; ++c) {
                    const QString text = grid_->textMatrix(next_, c);
                    if (squeeze_ && c == 1) cells << squeezed(text);
                    else if (outside_.contains(c) && !grid_->isNumber(next_, c)) cells << formulaSafe(text);
                    else cells << text;
                }
                appendLine(block_, cells);
                ++next_;
                if (block_.size() > (1 << 20)) append(std::exchange(block_, {}));
                if ((next_ & 63) == 0 && deadline.hasExpired()) return;
            }
            append(std::exchange(block_, {}));
            if (!file_.commit()) file_.raise();
        } catch (...) {
            failure_ = std::current_exception();
            file_.discard();
        }
        done_ = true;
    }

    static void appendLine(QByteArray& out, const QStringList& fields) {
        QStringList quoted;
        quoted.reserve(fields.size());
        for (const QString& f : fields) quoted << csvField(f);
        out += quoted.join(u',').toUtf8();
        out += "\r\n";
    }

private:
    void append(const QByteArray& bytes) {
        if (!file_.write(bytes)) file_.raise();
    }

    QPointer<FlexGrid> grid_;
    platform::AtomicFile file_;
    int rows_, columns_;
    bool squeeze_;
    QList<int> outside_;
    int next_ = 0;
    int openErrno_ = 0;
    QByteArray block_;
    bool done_ = false;
    std::exception_ptr failure_;
};

RowWriter* runningExport = nullptr;
}  // namespace

bool exporting() { return runningExport != nullptr; }

void finishExport() {
    if (runningExport) runningExport->write(QDeadlineTimer(QDeadlineTimer::Forever));
}

void exportGrid(const ExportJob& job) {
    // One grid job at a time: not while another export or a printout runs.
    if (exporting() || printing()) return;
    guardRaise(job.procedure, [&] {
        const QPointer<FlexGrid> grid(job.grid);
        if (!grid) throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
        const QString filter = res(10322) + QStringLiteral(" (*.csv)");
        for (;;) {
            // An export folder that is gone (no desktop folder) starts the dialog at home.
            const QString folder0 = QDir(strLastExportPath).exists() ? strLastExportPath : QDir::homePath();
            const QString initial = defaultExportName(folder0, appclock::now().date(), res(job.fileWord));
            const QString path = journalHooks().chooseSaveFile(exportDialogOwner(), res(job.dialogTitle), initial, filter);
            if (path.isEmpty()) return;
            QString folder = QFileInfo(path).absolutePath();
            if (!endsWithSeparator(folder)) folder += u'/';
            strLastExportPath = folder;
            // The grid may have been set up afresh or gone while the dialog was open.
            if (!grid) throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
            FlexGrid* g = grid;

            // Built before the file is touched: nothing here can fail half-way.
            QByteArray header;
            RowWriter::appendLine(header, {res(10000), res(job.exportTitle)});
            RowWriter::appendLine(header, {res(10299), g->rows() > 1 ? g->textMatrix(1, 0) : QString()});
            RowWriter::appendLine(header, {res(10300), lastDate(g, job.closing)});
            header += "\r\n";

            RowWriter writer(g, path, job.squeezeColumn1, job.outsideColumns);
            if (!writer.open(header)) {
                if (accessDenied(writer.openErrno(), path)) {
                    modMessageManager::funMsg(48, path);
                    continue;
                }
                if (platform::isNoSpaceError(writer.openErrno())) {
                    modMessageManager::funMsg(93, path);
                    continue;
                }
                throw AppError(75, QStringLiteral("Path/File access error: %1").arg(path));
            }
            runningExport = &writer;
            struct Done {
                ~Done() { runningExport = nullptr; }
            } done;
            EventPump pump;
            for (;;) {
                writer.write(pump.due());
                if (writer.done()) break;
                pump.turn();
            }
            runningExport = nullptr;
            if (writer.failure()) {
                // A full disk is named as such, and another place can be chosen.
                try {
                    std::rethrow_exception(writer.failure());
                } catch (const platform::DiskFullError&) {
                    modGlobalFunctions::funLogError(job.procedure, false, true);
                }
                modMessageManager::funMsg(93, path);
                continue;
            }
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
    // The workstation's name.
    exportGrid({resultGrids().sessions, QStringLiteral("modStats.subExportSessionListError"), 10416, 10417, 10418, ClosingRows::Two, false,
                {2}});
}
void subExportURLList() {
    // The workstation's name, the page's title and address.
    exportGrid({resultGrids().urls, QStringLiteral("modStats.subExportURLListError"), 10701, 10702, 10703, ClosingRows::None, false,
                {1, 3, 4}});
}
}  // namespace modStats

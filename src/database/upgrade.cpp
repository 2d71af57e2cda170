/*
 * Upgrades the schema one version at a time. funDBUpgrade reads the stored version from the first
 * config row and calls funDBUpgradeSteps for each version below the current one, while the
 * progress window follows along. Each call runs dbupgrade::runStep inside its own transaction. The
 * new version is written back only after the last step. A failed step reports itself and returns
 * 0, which stops the loop. funDBRegenTabUrls reuses some of the same steps to rebuild the URL
 * table.
 */
#include "database/upgrade.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/resources.h"
#include "database/db_main.h"
#include "database/frm_db_update.h"
#include "database/queries.h"
#include "database/schema.h"
#include "database/schema_editor.h"
#include "platform/sqlite_error.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <memory>

namespace modFunctionsDB {

bool funDBUpgrade() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<frmDBUpdate> window;
    // Every exit, returned or thrown, passes through here, so the wait cursor set above is always
    // restored.
    auto finish = [&window] {
        if (window) window->close();
        window.reset();
        QApplication::restoreOverrideCursor();
    };
    // The driver neither logs nor shows its own failures: the opening goes on
    // with the file as it was.
    try {
        const QVariant stored = dbMain.scalar(QStringLiteral("SELECT Version FROM config ORDER BY rowid LIMIT 1"));
        // A config table with no row, or a null Version, ends the upgrade as false through the
        // catch, before any window is shown.
        if (!stored.isValid() || stored.isNull()) throw AppError(3021, QStringLiteral("No current record."));
        qint16 version = static_cast<qint16>(stored.toInt());
        modMessageManager::funMsg(68);
        window = std::make_unique<frmDBUpdate>();
        window->pgbDBUpgrade->setRange(version, dbschema::kCurrentVersion);
        window->pgbDBUpgrade->setValue(version);
        window->show();
        QApplication::processEvents();
        while (version < dbschema::kCurrentVersion) {
            version = funDBUpgradeSteps(version);
            // A real next version is at least 7, so 0 can only mean a failed step that has already
            // been reported.
            if (version == 0) {
                finish();
                return false;
            }
            window->pgbDBUpgrade->setValue(version);
            QApplication::processEvents();
        }
        // Because it is written only here, a run stopped partway leaves the old version stored,
        // even though the steps it committed stay.
        dbMain.run(QStringLiteral("UPDATE config SET Version = ? WHERE rowid = (SELECT min(rowid) FROM config)"),
                   dbschema::kCurrentVersion);
        window->lbl->setText(window->lbl->text() + u' ' + modFunctions::funLoadResString(10973));
        QApplication::processEvents();
        modGlobalFunctions::subWait(1);
        finish();
        return true;
    } catch (...) {
        finish();
        return false;
    }
}

qint16 funDBUpgradeSteps(qint16 version) {
    try {
        // Versions 5 and below take the message 45 path below, the same as a step that finds an
        // object missing.
        if (version <= 5)
            throw AppError(sqlite::kErrObjectMissing,
                           QStringLiteral("The database of version %1 is too old to be upgraded.").arg(version), QStringLiteral("sqlite"));
        // One step, one transaction: rolled back before any message is shown.
        sqlite::Transaction transaction(dbMain);
        dbupgrade::runStep(dbMain, version);
        transaction.commit();
        return static_cast<qint16>(version + 1);
    } catch (...) {
        // An object-missing error gets message 45 and no log entry; any other error is logged and
        // shown as message 21 with its description.
        const dbdetail::PendingError e = dbdetail::currentError();
        if (e.number == sqlite::kErrObjectMissing) {
            dbdetail::askShutdown(45, QString());
        } else {
            modGlobalFunctions::funLogError(QStringLiteral("modFunctionsDB.funDBUpgradeStepsError"), false, true);
            dbdetail::askShutdown(21, e.description);
        }
        return 0;
    }
}

bool funDBRegenTabUrls() {
    return guardLog(QStringLiteral("modFunctionsDB.funDBRegenTabUrlsError"), [] {
        modGlobalFunctions::subWriteLog(QStringLiteral("URL table regenatation (drop & rebuild)"));
        rsUrls.open = false;
        rsQueryUrls = sqlite::QueryResult();
        dbschema::SchemaEditor editor(dbMain);
        if (editor.tableExists(QStringLiteral("urls"))) editor.dropTable(QStringLiteral("urls"));
        // The steps report their own failures; the rebuild goes on.
        funDBUpgradeSteps(6);
        {
            // Only the urls part of step 8 is rerun here, because the rest of that step changes
            // other tables. Step 18 then widens client_login, which this part creates.
            sqlite::Transaction transaction(dbMain);
            dbupgrade::urlsPartOfStep8(dbMain);
            transaction.commit();
        }
        funDBUpgradeSteps(18);
        dbdetail::openCursor(rsUrls);
        // Returns true even when a step failed, since each step has already reported its own
        // failure.
        return true;
    });
}

}  // namespace modFunctionsDB

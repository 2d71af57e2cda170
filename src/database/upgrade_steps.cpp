/*
 * Holds the body of each upgrade step, from version 6 up to 39. runStep picks one case by version,
 * and funDBUpgradeSteps calls it once per version inside a transaction, so each case changes the
 * schema by exactly one version. Step wraps the database and a SchemaEditor and offers small
 * helpers that the cases combine: adding fields, filling every row, copying columns, and
 * re-creating a text field through a temporary one. Step 39 rewrites the stored operator passwords
 * with the current storage form. A version that has no case raises an engine error.
 */
#include "core/app_error.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "database/row_writers.h"
#include "database/schema_editor.h"
#include "database/upgrade.h"
#include "platform/sqlite_database.h"
#include "platform/sqlite_error.h"

namespace dbupgrade {

namespace {
using namespace dbschema;

// Quotes a table or field name so that it can go into SQL built with arg().
QString q(const QString& s) { return quoted(s); }

// db is declared before editor, so editor{db} is built from a reference that is already bound;
// reordering these two members would hand the editor an unbound reference.
struct Step {
    sqlite::Database& db;
    SchemaEditor editor{db};

    void add(const QString& table, const Field& f) { editor.addField(table, f); }
    void addYesNo(const QString& table, const QString& name) { add(table, field(name, Kind::YesNo)); }
    // Writes the same value into every existing row. The callers pass -1 to set a yes/no flag and
    // 0 to clear it.
    void setAll(const QString& table, const QString& name, qint64 value) {
        db.run(QStringLiteral("UPDATE %1 SET %2 = ?").arg(q(table), q(name)), value);
    }
    void copyColumn(const QString& table, const QString& to, const QString& from) {
        db.exec(QStringLiteral("UPDATE %1 SET %2 = %3").arg(q(table), q(to), q(from)));
    }
    // A new operator right, granted to every existing operator.
    void addRight(const QString& name) {
        addYesNo(QStringLiteral("users"), name);
        setAll(QStringLiteral("users"), name, -1);
    }
    // Sets the new flag to 0 in every existing row, so old rows read as no.
    void addNo(const QString& table, const QString& name) {
        addYesNo(table, name);
        setAll(table, name, 0);
    }

    // Re-creates the text field F as text(0), keeping its values, through
    // the transient field Tmp (which moves F to the end of the table).
    void widen(const QString& table, const QString& f, const QString& tmp, int tmpSize, const QString& index, bool primary,
               bool tmpAllowsEmpty, bool newAllowsEmpty, bool dropTmp = true) {
        // Trace for step 13 on users.login: temp_login (20) receives the values, PrimaryKey is
        // dropped, login is dropped and re-added as text(0), the values are copied back, and
        // PrimaryKey is rebuilt on the new login as primary. temp_login is kept, since dropTmp is
        // false there.
        add(table, text(tmp, tmpSize, tmpAllowsEmpty));
        copyColumn(table, tmp, f);
        // The index goes before the field it covers and is rebuilt on the re-added field. An empty
        // index name touches no index.
        if (!index.isEmpty()) editor.dropIndex(table, index);
        editor.dropField(table, f);
        add(table, text(f, 0, newAllowsEmpty));
        copyColumn(table, f, tmp);
        if (dropTmp) editor.dropField(table, tmp);
        if (!index.isEmpty()) editor.createIndex(table, Index{index, {f}, primary});
    }
    void widenLogin(const QString& table, const QString& f, const QString& index) {
        // Only a field named login uses temp_login; every other field, here client_login, uses
        // temp_client_login. The temporary field is 20 wide, accepts empty text and is dropped at
        // the end.
        const QString tmp = f == QLatin1String("login") ? QStringLiteral("temp_login") : QStringLiteral("temp_client_login");
        widen(table, f, tmp, 20, index, false, true, true);
    }
};

const QString kUsers = QStringLiteral("users"), kClients = QStringLiteral("clients"), kRecharges = QStringLiteral("recharges"),
              kPending = QStringLiteral("cards_pending"), kSessions = QStringLiteral("journ_sessions"),
              kIncome = QStringLiteral("journ_income"), kEvents = QStringLiteral("events"), kUrls = QStringLiteral("urls"),
              kLogin = QStringLiteral("login"), kClientLogin = QStringLiteral("client_login");

// The name PrimaryKey matches the index name that widen drops and re-creates in steps 13 and 20.
Index primaryOn(const QString& f) { return Index{QStringLiteral("PrimaryKey"), {f}, true}; }

// Reads every non-null password, undoes the old scramble with the registry name as key, and stores
// the result in the current storage form. Rows are addressed by rowid, and a failure rolls back
// the whole step together with its transaction.
void rescrambleOperatorPasswords(sqlite::Database& db) {
    const QString key = resources::registryName();
    const sqlite::QueryResult rows = db.query(QStringLiteral("SELECT rowid, passwd FROM users WHERE passwd IS NOT NULL"));
    for (int r = 0; r < rows.count(); ++r) {
        // The older scrambler is its own inverse: applied to the stored text
        // it gives the plain password (in the legacy code page).
        const QString plain = scrambler::fromByteText(modGlobalFunctions::funDoOldXOR(rows.value(r, 1).toString(), key));
        db.run(QStringLiteral("UPDATE users SET passwd = ? WHERE rowid = ?"), modFunctionsDB::operatorPasswordForStorage(plain),
               rows.value(r, 0).toLongLong());
    }
}
}  // namespace

// Shared by step 8 and the URL table rebuild. It renames client_name as step 6 created it and adds
// client_login with a non-unique index of the same name.
void urlsPartOfStep8(sqlite::Database& db) {
    Step s{db};
    s.editor.renameField(kUrls, QStringLiteral("client_name"), QStringLiteral("workstation_name"));
    s.add(kUrls, text(kClientLogin, 20));
    s.editor.createIndex(kUrls, Index{kClientLogin, {kClientLogin}, false});
}

// Each call gets a fresh Step, so no editor state carries over from one step to the next.
void runStep(sqlite::Database& db, qint16 version) {
    Step s{db};
    auto& ed = s.editor;
    switch (version) {
    case 6:
        // The page title accepts the empty text (see schema.cpp).
        ed.createTable(Table{kUrls,
                             {field(QStringLiteral("ID"), Kind::Auto32), field(QStringLiteral("session_id"), Kind::Int32),
                              field(QStringLiteral("card_id"), Kind::Int32), text(QStringLiteral("client_name"), 50, false),
                              field(QStringLiteral("hWnd"), Kind::Int32), field(QStringLiteral("date_stamp"), Kind::DateTime),
                              text(QStringLiteral("title"), 200), text(QStringLiteral("url"), 200, false)},
                             {primaryOn(QStringLiteral("ID"))}});
        break;
    case 7:
        ed.createTable(Table{kUsers,
                             {text(kLogin, 20, false), text(QStringLiteral("passwd"), 20), text(QStringLiteral("full_name"), 50),
                              field(QStringLiteral("access_journals"), Kind::YesNo), field(QStringLiteral("access_unblock"), Kind::YesNo),
                              field(QStringLiteral("last_login"), Kind::DateTime)},
                             {primaryOn(kLogin)}});
        // The income and session journals gain a login field of the width that users.login has in
        // this step.
        s.add(kIncome, text(kLogin, 20));
        s.add(kSessions, text(kLogin, 20));
        break;
    case 8:
        ed.createTable(Table{kClients,
                             {text(kLogin, 20, false), text(QStringLiteral("passwd"), 20), text(QStringLiteral("full_name"), 50),
                              field(QStringLiteral("date_creation"), Kind::DateTime), field(QStringLiteral("date_expiry"), Kind::DateTime),
                              field(QStringLiteral("time_credit"), Kind::DateTime), field(QStringLiteral("balance"), Kind::Double),
                              field(QStringLiteral("active"), Kind::YesNo), field(QStringLiteral("type"), Kind::Int16),
                              text(QStringLiteral("comment"), 100)},
                             {primaryOn(kLogin)}});
        ed.renameField(kSessions, QStringLiteral("client_name"), QStringLiteral("workstation_name"));
        // Each of the three journals gets client_login and a non-unique index named after that
        // field.
        for (const QString& table : {kIncome, kSessions, kEvents}) {
            s.add(table, text(kClientLogin, 20));
            ed.createIndex(table, Index{kClientLogin, {kClientLogin}, false});
        }
        urlsPartOfStep8(db);
        break;
    case 9: s.addRight(QStringLiteral("access_del_recharge")); break;
    case 10:
        ed.createTable(Table{kPending,
                             {field(QStringLiteral("ID"), Kind::Int32), field(QStringLiteral("time_credit"), Kind::DateTime),
                              field(QStringLiteral("price"), Kind::Currency), field(QStringLiteral("validity"), Kind::Int32),
                              text(QStringLiteral("caption"), 50)},
                             {primaryOn(QStringLiteral("ID"))}});
        break;
    case 11: s.addRight(QStringLiteral("access_mass_card_creation")); break;
    case 12:
        // Both fields are created as not accepting empty text; step 14 relaxes them.
        s.add(kPending, text(QStringLiteral("type"), 50, false));
        s.add(kPending, text(QStringLiteral("comment"), 100, false));
        break;
    case 13:
        // temp_login stays until the step from 15.
        s.widen(kUsers, kLogin, QStringLiteral("temp_login"), 20, QStringLiteral("PrimaryKey"), true, false, false, false);
        break;
    case 14:
        ed.setAllowEmpty(kPending, QStringLiteral("type"), true);
        ed.setAllowEmpty(kPending, QStringLiteral("comment"), true);
        break;
    case 15: ed.dropField(kUsers, QStringLiteral("temp_login")); break;
    case 16:
        // An empty index name leaves indexes alone; journ_income gets its PrimaryKey on ID only
        // afterwards, in this same step.
        s.widenLogin(kSessions, kLogin, QString());
        s.widenLogin(kIncome, kLogin, QString());
        ed.createIndex(kIncome, primaryOn(QStringLiteral("ID")));
        break;
    case 17: s.widenLogin(kEvents, kClientLogin, kClientLogin); break;
    case 18: s.widenLogin(kUrls, kClientLogin, kClientLogin); break;
    case 19:
        s.widenLogin(kIncome, kClientLogin, kClientLogin);
        s.widenLogin(kSessions, kClientLogin, kClientLogin);
        break;
    // Unlike step 13, both the temporary login and the new login accept empty text, and temp_login
    // is dropped.
    case 20: s.widen(kClients, kLogin, QStringLiteral("temp_login"), 20, QStringLiteral("PrimaryKey"), true, true, true); break;
    case 21:
        for (const char* name : {"type_card", "type_client", "type_prepaid_ss", "type_postpaid_ss"})
            s.addYesNo(kRecharges, QString::fromLatin1(name));
        // The new post-paid flag takes its values from the old default column, so the copy has to
        // come before that column is dropped.
        s.copyColumn(kRecharges, QStringLiteral("type_postpaid_ss"), QStringLiteral("default"));
        // The other three flags are set to -1 on every row.
        for (const char* name : {"type_card", "type_client", "type_prepaid_ss"}) s.setAll(kRecharges, QString::fromLatin1(name), -1);
        ed.dropField(kRecharges, QStringLiteral("default"));
        break;
    case 22:
        s.add(kRecharges, field(QStringLiteral("validity_type"), Kind::Int16));
        // Every existing row gets the value 3, and so does the matching field of cards_pending in
        // step 23.
        s.setAll(kRecharges, QStringLiteral("validity_type"), 3);
        break;
    case 23:
        s.add(kPending, field(QStringLiteral("validity_type"), Kind::Int16));
        s.setAll(kPending, QStringLiteral("validity_type"), 3);
        break;
    case 24: s.addNo(QStringLiteral("cards"), QStringLiteral("unlimited_play")); break;
    case 25: s.addNo(kClients, QStringLiteral("unlimited_play")); break;
    case 26: s.addNo(kRecharges, QStringLiteral("unlimited_play")); break;
    case 27: s.addNo(kPending, QStringLiteral("unlimited_play")); break;
    case 28: s.addNo(kIncome, QStringLiteral("unlimited_play")); break;
    case 29:
        s.add(kRecharges, field(QStringLiteral("usage_order"), Kind::Int16));
        s.setAll(kRecharges, QStringLiteral("usage_order"), 0);
        break;
    // The field is added here, and step 31 makes it the primary key.
    case 30: s.add(kRecharges, field(QStringLiteral("id"), Kind::Auto32)); break;
    case 31: ed.createIndex(kRecharges, primaryOn(QStringLiteral("id"))); break;
    case 32: {
        const QString t = QStringLiteral("time"), p = QStringLiteral("price"), c = QStringLiteral("caption");
        // Each order index leads with the field it sorts by, and the remaining fields break ties.
        ed.createIndex(kRecharges, Index{QStringLiteral("orderByTime"), {t, p, c}, false});
        ed.createIndex(kRecharges, Index{QStringLiteral("orderByPrice"), {p, t, c}, false});
        ed.createIndex(kRecharges,
                       Index{QStringLiteral("orderByValidity"), {QStringLiteral("validity_type"), QStringLiteral("validity"), c, t, p}, false});
        ed.createIndex(kRecharges, Index{QStringLiteral("orderByType"),
                                         {QStringLiteral("type_card"), QStringLiteral("type_client"), QStringLiteral("type_prepaid_ss"),
                                          QStringLiteral("type_postpaid_ss"), c, t, p},
                                         false});
        break;
    }
    // Only rows whose validity is 0 change, and both fields are set to 1 together.
    case 33: db.exec(QStringLiteral("UPDATE recharges SET validity = 1, validity_type = 1 WHERE validity = 0")); break;
    case 34: s.addRight(QStringLiteral("access_card_creation")); break;
    case 35: s.addRight(QStringLiteral("access_client_creation")); break;
    // Re-creates clients.comment through temp_comment (100) with no index; both fields accept
    // empty text.
    case 36: s.widen(kClients, QStringLiteral("comment"), QStringLiteral("temp_comment"), 100, QString(), false, true, true); break;
    case 37: s.addRight(QStringLiteral("access_clients")); break;
    case 38: s.addRight(QStringLiteral("access_cards")); break;
    case 39: rescrambleOperatorPasswords(db); break;
    default:
        // Versions with no case, such as 40 and above, end here; funDBUpgradeSteps catches the
        // error like any other failed step.
        sqlite::raise(sqlite::kOtherEngineErrorBase + 1, QStringLiteral("There is no upgrade step from version %1.").arg(version));
    }
}

}  // namespace dbupgrade

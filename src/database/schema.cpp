/*
 * Describes the database layout as data and turns it into SQLite statements. A Table holds Fields
 * and Indexes, and createTableSql and createIndexSql write a table's CREATE statements from them.
 * declaredType and parseField map each Kind to a declared type name and back, so a type read back
 * gives the same Field. Two layouts are built once on first use: the base tables of the installed
 * file and the version-40 tables, which extend the base field lists. fitted cuts text to a
 * version-40 field's declared width.
 */
#include "database/schema.h"

#include "core/app_error.h"
#include "platform/sqlite_error.h"

#include <QRegularExpression>

namespace dbschema {

// Names compare without case; -1 when no field has the name.
int Table::fieldPos(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The pointer is into the table's own list, so it stays valid only while that Table lives. The
// layouts below are function statics and last for the program.
const Field* Table::field(const QString& name) const {
    const int i = fieldPos(name);
    return i < 0 ? nullptr : &fields.at(i);
}

int Table::indexPos(const QString& name) const {
    for (int i = 0; i < indexes.size(); ++i)
        if (indexes.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The first index flagged primary, or nullptr when the table has none, as with config and events.
const Index* Table::primary() const {
    for (const Index& i : indexes)
        if (i.primary) return &i;
    return nullptr;
}

// The first auto-numbered field; createTableSql refuses a table whose primary key is anything
// else.
const Field* Table::autoField() const {
    for (const Field& f : fields)
        if (f.kind == Kind::Auto32) return &f;
    return nullptr;
}

// field() gives size 0 (no width) and allows the empty text; text() sets both.
Field text(const QString& name, int size, bool allowEmpty) { return Field{name, Kind::Text, size, allowEmpty}; }
Field field(const QString& name, Kind kind) { return Field{name, kind, 0, true}; }

// Brackets, not double quotes: SQLite reads a double-quoted name that matches
// no column as a text literal, which would hide a missing field.
QString quoted(const QString& identifier) {
    // A ']' cannot be escaped inside brackets, so it is dropped: "a]b" becomes "[ab]".
    QString s = identifier;
    s.remove(u']');
    return u'[' + s + u']';
}

// SQLite index names share one namespace for the whole database, so the table name is prefixed.
// The client_login index of journ_sessions, journ_income, events and urls thus becomes four names,
// such as "events_client_login".
QString physicalIndexName(const QString& table, const QString& index) { return table + u'_' + index; }

// These columns get COLLATE NOCASE in columnDefinition, so "Bob" and "bob" are equal in
// comparisons, in indexes and in the users and clients primary keys.
bool comparesWithoutCase(const QString& fieldName) {
    static const QStringList logins = {QStringLiteral("login"), QStringLiteral("client_login"),
                                       QStringLiteral("temp_login"), QStringLiteral("temp_client_login")};
    return logins.contains(fieldName, Qt::CaseInsensitive);
}

// Each Kind has its own name except Int32 and Auto32, which parseField tells apart by the
// auto-increment flag. Example: caption, text of width 50, gives "TEXT(50)"; url, width 200 and
// not empty, gives "TEXT_NOTEMPTY(200)".
QString declaredType(const Field& f) {
    switch (f.kind) {
    case Kind::Text: {
        const QString base = f.allowEmpty ? QStringLiteral("TEXT") : QStringLiteral("TEXT_NOTEMPTY");
        return f.size > 0 ? base + QStringLiteral("(%1)").arg(f.size) : base;
    }
    case Kind::Int16: return QStringLiteral("SMALLINT");
    case Kind::Int32:
    case Kind::Auto32: return QStringLiteral("INTEGER");
    case Kind::YesNo: return QStringLiteral("YESNO");
    case Kind::DateTime: return QStringLiteral("DATETIME_REAL");
    case Kind::Single: return QStringLiteral("FLOAT");
    case Kind::Double: return QStringLiteral("DOUBLE");
    case Kind::Currency: return QStringLiteral("CURRENCY_REAL");
    }
    // Reached only with a value outside the enumerators.
    return {};
}

Field parseField(const QString& name, const QString& declared, bool autoIncrement) {
    // The declared type is upper-cased before matching, so case does not matter. A name with no
    // size leaves group 2 empty and the size 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Z_]+)\\s*(?:\\(\\s*(\\d+)\\s*\\))?\\s*$"));
    const auto m = re.match(declared.toUpper());
    // A declared type the pattern does not fit is still compared whole; it then matches no name
    // and raises below.
    const QString type = m.hasMatch() ? m.captured(1) : declared.toUpper();
    // Text is the starting kind, so TEXT_NOTEMPTY only needs to clear allowEmpty. Example:
    // "text_notempty(200)" gives Text, size 200, empty not allowed.
    Field f{name, Kind::Text, m.captured(2).toInt(), true};
    if (type == QLatin1String("TEXT")) f.kind = Kind::Text;
    else if (type == QLatin1String("TEXT_NOTEMPTY")) f.allowEmpty = false;
    else if (type == QLatin1String("SMALLINT")) f.kind = Kind::Int16;
    else if (type == QLatin1String("INTEGER")) f.kind = autoIncrement ? Kind::Auto32 : Kind::Int32;
    else if (type == QLatin1String("YESNO")) f.kind = Kind::YesNo;
    else if (type == QLatin1String("DATETIME_REAL")) f.kind = Kind::DateTime;
    else if (type == QLatin1String("FLOAT")) f.kind = Kind::Single;
    else if (type == QLatin1String("DOUBLE")) f.kind = Kind::Double;
    else if (type == QLatin1String("CURRENCY_REAL")) f.kind = Kind::Currency;
    else sqlite::raise(sqlite::kErrObjectMissing, QStringLiteral("Field '%1' has an unknown type '%2'.").arg(name, declared));
    // A size on any other kind is dropped: "INTEGER(10)" gives size 0, as declaredType would write
    // it.
    if (f.kind != Kind::Text) f.size = 0;
    return f;
}

QString columnDefinition(const Field& f, bool inPrimaryKey) {
    QString def = quoted(f.name) + u' ' + declaredType(f);
    // SQLite takes AUTOINCREMENT only on a column declared INTEGER PRIMARY KEY, so that key is
    // declared here rather than in a table clause. Other key columns get NOT NULL, which SQLite
    // does not imply for a non-integer key.
    if (f.kind == Kind::Auto32) def += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    else if (inPrimaryKey) def += QStringLiteral(" NOT NULL");
    if (comparesWithoutCase(f.name)) def += QStringLiteral(" COLLATE NOCASE");
    // Example for users.login: "[login] TEXT_NOTEMPTY NOT NULL COLLATE NOCASE CONSTRAINT [login is
    // not empty] CHECK ([login] <> '')".
    if (f.kind == Kind::Text && !f.allowEmpty)
        def += QStringLiteral(" CONSTRAINT %1 CHECK (%2 <> '')").arg(quoted(f.name + QStringLiteral(" is not empty")), quoted(f.name));
    return def;
}

QString createTableSql(const Table& t, const QString& physicalName) {
    const Index* pk = t.primary();
    const Field* autoF = t.autoField();
    // An auto-numbered field may stand with no primary index, as in the base journ_income, or with
    // one on that field alone. Any other primary key raises, since the column already declares
    // itself the key.
    if (autoF && pk && !(pk->fields.size() == 1 && pk->fields.first().compare(autoF->name, Qt::CaseInsensitive) == 0))
        sqlite::raise(sqlite::kOtherEngineErrorBase + 1,
                      QStringLiteral("Table '%1': the auto-numbered field must be the primary key.").arg(t.name));
    QStringList parts;
    for (const Field& f : t.fields)
        parts << columnDefinition(f, pk && pk->fields.contains(f.name, Qt::CaseInsensitive));
    // A key with no auto-numbered field, such as users.login, gets a table-level clause. A key on
    // the auto field gets none, because the column carries it.
    if (pk && !autoF) {
        QStringList cols;
        for (const QString& c : pk->fields) cols << quoted(c);
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(cols.join(QStringLiteral(", ")));
    }
    // The columns come from t, but the table is created under physicalName, which may differ from
    // t.name.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(physicalName), parts.join(QStringLiteral(", ")));
}

// Always a plain CREATE INDEX named through physicalIndexName, whatever the index's primary flag.
QString createIndexSql(const QString& table, const Index& index) {
    QStringList cols;
    for (const QString& c : index.fields) cols << quoted(c);
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(quoted(physicalIndexName(table, index.name)), quoted(table), cols.join(QStringLiteral(", ")));
}

namespace {
using K = Kind;

Index primaryOn(const QString& f) { return Index{QStringLiteral("PrimaryKey"), {f}, true}; }
Index plainOn(const QString& name, const QStringList& fields) { return Index{name, fields, false}; }

// Base fields: kinds and sizes shared by the installed file and version 40.
Field dt(const QString& n) { return field(n, K::DateTime); }
Field i32(const QString& n) { return field(n, K::Int32); }
Field i16(const QString& n) { return field(n, K::Int16); }
Field yn(const QString& n) { return field(n, K::YesNo); }

// The base fields of the installed file: the version-40 tables keep their
// kinds and sizes and add the fields of the upgrade after them.
QList<Field> baseCards() {
    return {i32(QStringLiteral("ID")), text(QStringLiteral("type"), 50), text(QStringLiteral("comment"), 255),
            dt(QStringLiteral("date_creation")), dt(QStringLiteral("date_expiry")), dt(QStringLiteral("time_credit")),
            yn(QStringLiteral("active"))};
}
// The fifth field, default, is left out of the version-40 recharges by mid(0, 4).
QList<Field> baseRecharges() {
    return {text(QStringLiteral("caption"), 50), dt(QStringLiteral("time")), field(QStringLiteral("price"), K::Currency),
            i16(QStringLiteral("validity")), yn(QStringLiteral("default"))};
}
QList<Field> baseServices() {
    return {field(QStringLiteral("ID"), K::Auto32), text(QStringLiteral("Label"), 50), field(QStringLiteral("Price"), K::Single),
            i32(QStringLiteral("Stock")), i32(QStringLiteral("stock_mode")), i32(QStringLiteral("stock_min_alert"))};
}
// The workstation's name is "client_name" in the installed file.
QList<Field> baseSessions(const QString& workstationName) {
    return {field(QStringLiteral("ID"), K::Auto32), i32(QStringLiteral("card_id")), text(workstationName, 50),
            i16(QStringLiteral("type")), text(QStringLiteral("computer_name"), 50), dt(QStringLiteral("time_connected")),
            dt(QStringLiteral("time_connected_offpeak")), dt(QStringLiteral("time_disconnected")), dt(QStringLiteral("date_start")),
            dt(QStringLiteral("date_end"))};
}
// The auto-numbered ID is the row id from the start (see schema.h); the step
// to version 17 that declares it primary finds it so already.
QList<Field> baseIncome() {
    return {field(QStringLiteral("ID"), K::Auto32), dt(QStringLiteral("date_stamp")), i32(QStringLiteral("Type")),
            field(QStringLiteral("income"), K::Single), text(QStringLiteral("Label"), 50), yn(QStringLiteral("paid")),
            dt(QStringLiteral("Time")), i32(QStringLiteral("card_id")), i32(QStringLiteral("session_id"))};
}
QList<Field> baseEvents() {
    return {i32(QStringLiteral("Type")), i32(QStringLiteral("session_id")), i32(QStringLiteral("card_id")),
            i32(QStringLiteral("income_id")), dt(QStringLiteral("date_stamp")), text(QStringLiteral("Label"), 255)};
}
const Index kRechargesIndex = plainOn(QStringLiteral("RechargesIndex"), {QStringLiteral("caption")});
const Index kServicesIndex = plainOn(QStringLiteral("ServicesIndex"), {QStringLiteral("Label")});

QList<Table> buildVersion40() {
    const QString login = QStringLiteral("login"), clientLogin = QStringLiteral("client_login");
    QList<Table> t;
    t << Table{QStringLiteral("config"), {i16(QStringLiteral("Version"))}, {}};
    t << Table{QStringLiteral("cards"), baseCards() << yn(QStringLiteral("unlimited_play")), {primaryOn(QStringLiteral("ID"))}};
    t << Table{QStringLiteral("cards_pending"),
               {i32(QStringLiteral("ID")), dt(QStringLiteral("time_credit")), field(QStringLiteral("price"), K::Currency),
                i32(QStringLiteral("validity")), text(QStringLiteral("caption"), 50), text(QStringLiteral("type"), 50),
                text(QStringLiteral("comment"), 100), i16(QStringLiteral("validity_type")), yn(QStringLiteral("unlimited_play"))},
               {primaryOn(QStringLiteral("ID"))}};
    t << Table{QStringLiteral("clients"),
               {text(QStringLiteral("passwd"), 20), text(QStringLiteral("full_name"), 50), dt(QStringLiteral("date_creation")),
                dt(QStringLiteral("date_expiry")), dt(QStringLiteral("time_credit")), field(QStringLiteral("balance"), K::Double),
                yn(QStringLiteral("active")), i16(QStringLiteral("type")), text(login, 0), yn(QStringLiteral("unlimited_play")),
                text(QStringLiteral("comment"), 0)},
               {primaryOn(login)}};
    // recharges keeps caption, time, price and validity from the base file, drops default and adds
    // id last as the auto-numbered key. The order-by indexes list the fields that
    // rechargesIndexOrder sorts by.
    t << Table{QStringLiteral("recharges"),
               baseRecharges().mid(0, 4) << yn(QStringLiteral("type_card")) << yn(QStringLiteral("type_client"))
                                         << yn(QStringLiteral("type_prepaid_ss")) << yn(QStringLiteral("type_postpaid_ss"))
                                         << i16(QStringLiteral("validity_type")) << yn(QStringLiteral("unlimited_play"))
                                         << i16(QStringLiteral("usage_order")) << field(QStringLiteral("id"), K::Auto32),
               {kRechargesIndex, primaryOn(QStringLiteral("id")),
                plainOn(QStringLiteral("orderByTime"), {QStringLiteral("time"), QStringLiteral("price"), QStringLiteral("caption")}),
                plainOn(QStringLiteral("orderByPrice"), {QStringLiteral("price"), QStringLiteral("time"), QStringLiteral("caption")}),
                plainOn(QStringLiteral("orderByValidity"), {QStringLiteral("validity_type"), QStringLiteral("validity"),
                                                            QStringLiteral("caption"), QStringLiteral("time"), QStringLiteral("price")}),
                plainOn(QStringLiteral("orderByType"),
                        {QStringLiteral("type_card"), QStringLiteral("type_client"), QStringLiteral("type_prepaid_ss"),
                         QStringLiteral("type_postpaid_ss"), QStringLiteral("caption"), QStringLiteral("time"),
                         QStringLiteral("price")})}};
    t << Table{QStringLiteral("services"), baseServices(), {kServicesIndex, primaryOn(QStringLiteral("ID"))}};
    // The base file's client_name column is named workstation_name here; login and client_login
    // are unsized text.
    t << Table{QStringLiteral("journ_sessions"), baseSessions(QStringLiteral("workstation_name")) << text(login, 0) << text(clientLogin, 0),
               {primaryOn(QStringLiteral("ID")), plainOn(clientLogin, {clientLogin})}};
    t << Table{QStringLiteral("journ_income"), baseIncome() << text(login, 0) << text(clientLogin, 0) << yn(QStringLiteral("unlimited_play")),
               {primaryOn(QStringLiteral("ID")), plainOn(QStringLiteral("session_id"), {QStringLiteral("session_id")}),
                plainOn(clientLogin, {clientLogin})}};
    t << Table{QStringLiteral("events"), baseEvents() << text(clientLogin, 0), {plainOn(clientLogin, {clientLogin})}};
    // The page title accepts the empty text: pages without a title are common,
    // and refusing them would stop URL logging for the rest of the run.
    t << Table{QStringLiteral("urls"),
               {field(QStringLiteral("ID"), K::Auto32), i32(QStringLiteral("session_id")), i32(QStringLiteral("card_id")),
                text(QStringLiteral("workstation_name"), 50, false), i32(QStringLiteral("hWnd")), dt(QStringLiteral("date_stamp")),
                text(QStringLiteral("title"), 200), text(QStringLiteral("url"), 200, false), text(clientLogin, 0)},
               {primaryOn(QStringLiteral("ID")), plainOn(clientLogin, {clientLogin})}};
    // login must not be empty and is the key, so every operator row has one.
    t << Table{QStringLiteral("users"),
               {text(QStringLiteral("passwd"), 20), text(QStringLiteral("full_name"), 50), yn(QStringLiteral("access_journals")),
                yn(QStringLiteral("access_unblock")), dt(QStringLiteral("last_login")), yn(QStringLiteral("access_del_recharge")),
                yn(QStringLiteral("access_mass_card_creation")), text(login, 0, false), yn(QStringLiteral("access_card_creation")),
                yn(QStringLiteral("access_client_creation")), yn(QStringLiteral("access_clients")), yn(QStringLiteral("access_cards"))},
               {primaryOn(login)}};
    return t;
}

// recharges, events and journ_income have no primary index in the installed file.
QList<Table> buildBase() {
    return {Table{QStringLiteral("config"), {i16(QStringLiteral("Version"))}, {}},
            Table{QStringLiteral("events"), baseEvents(), {}},
            Table{QStringLiteral("cards"), baseCards(), {primaryOn(QStringLiteral("ID"))}},
            Table{QStringLiteral("recharges"), baseRecharges(), {kRechargesIndex}},
            Table{QStringLiteral("services"), baseServices(), {kServicesIndex, primaryOn(QStringLiteral("ID"))}},
            Table{QStringLiteral("journ_sessions"), baseSessions(QStringLiteral("client_name")), {primaryOn(QStringLiteral("ID"))}},
            Table{QStringLiteral("journ_income"), baseIncome(), {plainOn(QStringLiteral("session_id"), {QStringLiteral("session_id")})}}};
}
}  // namespace

const QList<Table>& version40() {
    // Built on the first call only; C++ runs that initialisation once even when threads race.
    static const QList<Table> tables = buildVersion40();
    return tables;
}

const Table& version40Table(const QString& name) {
    for (const Table& t : version40())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return t;
    // A name absent from the layout is an error, not an empty table.
    throw AppError(sqlite::kErrObjectMissing, QStringLiteral("No table '%1' in the layout.").arg(name));
}

const QList<Table>& baseVersion6() {
    static const QList<Table> tables = buildBase();
    return tables;
}

int declaredWidth(const QString& table, const QString& field) {
    const Field* f = version40Table(table).field(field);
    // 0 for text with no width and for every non-text field, as parseField and field() leave it.
    if (!f) throw AppError(sqlite::kErrObjectMissing, QStringLiteral("No field '%1' in table '%2'.").arg(field, table));
    return f->size;
}

QString fitted(const QString& table, const QString& field, const QString& text) {
    const int width = declaredWidth(table, field);
    // Example: recharges.caption has width 50, so a 60-character caption keeps its first 50; a
    // width of 0 keeps the text whole.
    return width > 0 ? text.left(width) : text;
}

const QList<QueryIndex>& queryIndexes() {
    // Each pair names a field of that table in the version-40 layout.
    static const QList<QueryIndex> indexes = {
        {"journ_income", "date_stamp"}, {"journ_income", "card_id"}, {"journ_sessions", "date_start"},
        {"journ_sessions", "card_id"},  {"events", "date_stamp"},    {"urls", "date_stamp"},
        {"urls", "card_id"},
    };
    return indexes;
}

}  // namespace dbschema

/*
 * Describes the five tables, the Russian words that name them and their fields for a person, and
 * the texts that say which part is missing. It also checks an existing file without writing to it
 * and builds the script that creates a new one. Each table definition is a function-local static
 * that is built on first use and handed out by reference. Tables::all fixes the order in which
 * checkDatabase looks at the tables and createSchema creates them. checkDatabase opens the file,
 * asks Missing::partOf about each table, then looks for records in Access and Passwords, and
 * returns the first problem it finds. createSchema runs its whole script through one
 * Database::exec call.
 */
#include "Schema.h"

#include "Database.h"
#include "Platform.h"

#include <QHash>

QString DatabasePath() {
    // Plain concatenation; a root folder gives "//DataProg.mdb", which still names the file there.
    return ProgramFolder() + QStringLiteral("/DataProg.mdb");
}

namespace Tables {
const TableDef& Programs() {
    using namespace Fields::Programs;
    // The list order is the table's own field order: createSchema creates the columns in it and
    // fieldsOf hands it out as it stands.
    static const TableDef t{"Programs", {Name, Company, Type, Directory, IconDir}};
    return t;
}
const TableDef& Types() {
    using namespace Fields::Types;
    static const TableDef t{"Types", {NameType, IconType}};
    return t;
}
const TableDef& Fixing() {
    using namespace Fields::Fixing;
    static const TableDef t{"Fixing", {Name, FixDate, FixTime}};
    return t;
}
const TableDef& Passwords() {
    using namespace Fields::Passwords;
    static const TableDef t{"Passwords", {Progr, Settings, Look}};
    return t;
}
const TableDef& Access() {
    using namespace Fields::Access;
    static const TableDef t{"Access", {MainProg, Settings, Password}};
    return t;
}
// The order is Programs, Types, Fixing, Passwords, Access; when several parts are missing,
// checkDatabase reports the one from the earliest table here.
QList<const TableDef*> all() {
    return {&Programs(), &Types(), &Fixing(), &Passwords(), &Access()};
}
QStringList fieldsOf(const QString& table) {
    // A linear search over the five with an exact, case-sensitive comparison, so "programs" or any
    // unknown name gives an empty list.
    for (const TableDef* t : all())
        if (table == QLatin1String(t->name))
            return t->fields;
    return {};
}
} // namespace Tables

namespace {
QString captionOf(const QString& table, const QString& field) {
    using namespace Fields;
    // A table's caption is keyed by its bare name, and a field's caption by "Table.Field". The two
    // Name fields therefore stay apart: "Programs.Name" gives "наименование" and "Fixing.Name"
    // gives "название программы".
    static const QHash<QString, QString> captions{
        {QStringLiteral("Programs"), QStringLiteral("программы")},
        {QStringLiteral("Programs.") + Programs::Name, QStringLiteral("наименование")},
        {QStringLiteral("Programs.") + Programs::Company, QStringLiteral("фирма")},
        {QStringLiteral("Programs.") + Programs::Type, QStringLiteral("категория")},
        {QStringLiteral("Programs.") + Programs::Directory, QStringLiteral("директория исполняемого файла")},
        {QStringLiteral("Programs.") + Programs::IconDir, QStringLiteral("значок")},
        {QStringLiteral("Types"), QStringLiteral("категории")},
        {QStringLiteral("Types.") + Types::NameType, QStringLiteral("название категории")},
        {QStringLiteral("Types.") + Types::IconType, QStringLiteral("картинка")},
        {QStringLiteral("Fixing"), QStringLiteral("журнал запусков")},
        {QStringLiteral("Fixing.") + Fixing::Name, QStringLiteral("название программы")},
        {QStringLiteral("Fixing.") + Fixing::FixDate, QStringLiteral("дата запуска")},
        {QStringLiteral("Fixing.") + Fixing::FixTime, QStringLiteral("время запуска")},
        {QStringLiteral("Passwords"), QStringLiteral("пароли")},
        {QStringLiteral("Passwords.") + Passwords::Progr, QStringLiteral("пароль главной программы запуска")},
        {QStringLiteral("Passwords.") + Passwords::Settings, QStringLiteral("пароль программы настройки")},
        {QStringLiteral("Passwords.") + Passwords::Look, QStringLiteral("пароль настройки уровня доступа")},
        {QStringLiteral("Access"), QStringLiteral("уровни доступа")},
        {QStringLiteral("Access.") + Access::MainProg, QStringLiteral("доступ к главной программе запуска")},
        {QStringLiteral("Access.") + Access::Settings, QStringLiteral("доступ к программе настройки")},
        {QStringLiteral("Access.") + Access::Password, QStringLiteral("доступ к настройке уровня доступа")},
    };
    // An empty field asks for the table's caption; a pair that is not listed gives an empty text,
    // which named() turns into the bare name.
    return captions.value(field.isEmpty() ? table : table + QLatin1Char('.') + field);
}

// "Name (наименование)", or the bare name where there are no words for it.
QString named(const QString& name, const QString& caption) {
    // For example, named("Types", "категории") gives "Types (категории)".
    return caption.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, caption);
}
} // namespace

QString describeRecord(const QString& table, const QStringList& fields, const QStringList& values) {
    QStringList lines{QStringLiteral("Таблица %1:").arg(named(table, captionOf(table, QString())))};
    for (int i = 0; i < fields.size(); ++i)
        lines << QStringLiteral("%1: %2").arg(named(fields[i], captionOf(table, fields[i])), values.value(i));
    return lines.join(QLatin1Char('\n'));
}

namespace Missing {
QString table(const QString& path, const QString& table) {
    return QStringLiteral("В базе данных %1 нет таблицы %2.").arg(path, table);
}
QString field(const QString& path, const QString& table, const QString& field) {
    // %2 stands before %1 in the sentence, but arg fills by number, so the path still goes where
    // %1 is.
    return QStringLiteral("В таблице %2 базы данных %1 нет поля %3.").arg(path, table, field);
}
QString record(const QString& path, const QString& table) {
    return QStringLiteral("В таблице %2 базы данных %1 нет записи.").arg(path, table);
}
QString partOf(Database& db, const QString& table, const QStringList& fields) {
    // The table is checked first, so columns() is never asked about a table that does not exist.
    // The order of `fields` decides which missing field is named.
    if (!db.tables().contains(table))
        return Missing::table(db.path(), table);
    const QStringList columns = db.columns(table);
    for (const QString& f : fields)
        if (!columns.contains(f))
            return Missing::field(db.path(), table, f);
    return {};
}
} // namespace Missing

QString checkDatabase(const QString& path) {
    // Opening tells a missing file from a folder or anything else in its place.
    try {
        // A DbError from the open (no file, something else in its place, a lock) or from any later
        // query is caught below and its message returned.
        auto db = Database::open(path);
        for (const TableDef* t : Tables::all())
            if (const QString missing = Missing::partOf(*db, QString::fromLatin1(t->name), t->fields);
                !missing.isEmpty())
                return missing;
        // Only these two tables must hold at least one record; the other three may be empty.
        for (const TableDef* t : {&Tables::Access(), &Tables::Passwords()}) {
            if (db->count(QString::fromLatin1(t->name)) == 0)
                return Missing::record(path, QString::fromLatin1(t->name));
        }
    } catch (const DbError& e) {
        return e.message();
    }
    // An empty text means every check passed; the connection is released when db leaves the try
    // block.
    return {};
}

void createSchema(Database& db) {
    // The journal mode is set before BEGIN, because SQLite does not switch to write-ahead logging
    // inside an open transaction.
    QString sql = QStringLiteral("PRAGMA journal_mode=WAL;\nBEGIN;\n");
    for (const TableDef* t : Tables::all()) {
        QStringList cols;
        // Every field is TEXT. The names come from the TableDefs and are double-quoted as SQL
        // identifiers.
        for (const QString& f : t->fields)
            cols << QStringLiteral("\"%1\" TEXT").arg(f);
        // A record number that is never handed out twice: a data source that still lists a deleted
        // record must not find a newer one in its place (and delete or overwrite that one instead).
        cols << QStringLiteral("\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT");
        // For Types this gives: CREATE TABLE "Types" ("NameType" TEXT, "IconType" TEXT, "Id"
        // INTEGER PRIMARY KEY AUTOINCREMENT);
        sql += QStringLiteral("CREATE TABLE \"%1\" (%2);\n")
                   .arg(QString::fromLatin1(t->name), cols.join(QStringLiteral(", ")));
    }
    sql += QStringLiteral("COMMIT;\n");
    // The five CREATE TABLE statements lie between one BEGIN and COMMIT, so they are committed
    // together.
    db.exec(sql);
}

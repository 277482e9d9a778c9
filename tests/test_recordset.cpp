// The data source core on real database files: moves, stores, deletes, and what another
// connection to the same file does in between.

#include "Database.h"
#include "Platform.h"
#include "Recordset.h"
#include "TestSupport.h"

#include <QFile>
#include <QtTest>
#include <unistd.h>

namespace {

// Table and field names as the Recordset is given them. The field order here is the order that
// value lists and rows use.
const QString kTypes = QStringLiteral("Types");
const QStringList kTypeFields{QStringLiteral("NameType"), QStringLiteral("IconType")};
const QString kPrograms = QStringLiteral("Programs");
const QStringList kProgramFields{QStringLiteral("Name"), QStringLiteral("Company"), QStringLiteral("Type"),
                                 QStringLiteral("Directory"), QStringLiteral("IconDir")};

// Each call opens a new connection, separate from folder.db(), so a test can act as two programs
// on one file.
std::unique_ptr<Recordset> openTypes(TestFolder& folder, bool readOnly = false) {
    return std::make_unique<Recordset>(Database::open(folder.dbPath()), kTypes, kTypeFields, readOnly);
}

// Picks one field from each row as TestFolder reads it; QList::value gives an empty string for a
// row shorter than index.
QStringList column(TestFolder& folder, const QString& table, int index = 0) {
    QStringList out;
    for (const QStringList& r : folder.rows(table))
        out << r.value(index);
    return out;
}

// Builds an expected two-field Types record: name, then picture.
QStringList row(const QString& a, const QString& b) {
    return {a, b};
}

// The names a source walks through from its first record on.
QStringList walk(Recordset& rs) {
    QStringList seen;
    rs.MoveFirst();
    while (rs.hasCurrent()) {
        seen << rs.value(QStringLiteral("NameType"));
        rs.MoveNext();
    }
    return seen;
}

} // namespace

// Each test builds a TestFolder with its own database file. folder.db() acts as another program's
// connection, while the sources under test open their own.
class TestRecordset : public QObject {
    Q_OBJECT
private slots:
    // Puts the default busy timeout back after every test, so no test inherits a value set
    // earlier.
    void cleanup() { Database::setDefaultBusyTimeoutForTests(-1); }

    void aDeletedRecordsNumberIsNeverHandedToANewRecord() {
        // The viewer lists the log; the launcher adds to it after another deletion of the newest
        // record. The viewer's stale entry must not turn into the new record.
        TestFolder folder;
        // Two records. The viewer's list of record numbers is fixed when it opens.
        folder.fill(kTypes, {{QStringLiteral("old")}, {QStringLiteral("newest")}});
        auto viewer = openTypes(folder);
        viewer->arrowLast();
        QCOMPARE(viewer->value(QStringLiteral("NameType")), QStringLiteral("newest"));
        Database& other = folder.db();
        // The other connection removes the newest record and adds one. If the removed number were
        // reused, the viewer's last entry would now show added later.
        other.remove(kTypes, other.rowids(kTypes).last());
        other.insert(kTypes, {QStringLiteral("NameType")}, {QStringLiteral("added later")});
        viewer->arrowLast();
        // An empty value shows that the entry points to no record, so the insert got a number the
        // viewer never listed.
        QCOMPARE(viewer->value(QStringLiteral("NameType")), QString());
        // Deleting the stale entry removes nothing, and the later record survives.
        viewer->Delete();
        QCOMPARE(column(folder, kTypes), (QStringList{QStringLiteral("old"), QStringLiteral("added later")}));
    }

    void emptyTableHasNoCurrentRecordUntilOneIsAdded() {
        TestFolder folder;
        folder.fill(kTypes, {});
        auto rs = openTypes(folder);
        // With no record to show, value gives an empty string and the moves throw instead of
        // moving.
        QVERIFY(!rs->hasCurrent());
        QCOMPARE(rs->recordCount(), 0);
        QCOMPARE(rs->value(QStringLiteral("NameType")), QString());
        QVERIFY_THROWS_EXCEPTION(RuntimeError, rs->MoveFirst());
        QVERIFY_THROWS_EXCEPTION(RuntimeError, rs->MoveNext());
        // An edit without a current record is not kept anywhere.
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("lost"));
        QVERIFY(!rs->isChanged());

        // AddNew gives a current record even in an empty table. MoveFirst stores it and goes to
        // it, now the only record, with IconType never set.
        rs->AddNew();
        QVERIFY(rs->hasCurrent());
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("Офис"));
        rs->MoveFirst();
        QCOMPARE(folder.rows(kTypes), QList<QStringList>{row(QStringLiteral("Офис"), QString())});
        QVERIFY(rs->hasCurrent());
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("Офис"));
        QCOMPARE(rs->recordCount(), 1);
    }

    void deletingTheLastRecordLeavesAnEmptyTable() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("only"), QStringLiteral("p")}});
        auto rs = openTypes(folder);
        QVERIFY(rs->hasCurrent());
        // Once the only record is gone there is no neighbour to move to, and every further Delete
        // or move throws.
        rs->Delete();
        QVERIFY(!rs->hasCurrent());
        QCOMPARE(rs->value(QStringLiteral("NameType")), QString());
        QVERIFY_THROWS_EXCEPTION(RuntimeError, rs->Delete());
        QVERIFY_THROWS_EXCEPTION(RuntimeError, rs->MoveNext());
        QVERIFY_THROWS_EXCEPTION(RuntimeError, rs->MoveFirst());
        QVERIFY(!rs->hasCurrent());
        QVERIFY(folder.rows(kTypes).isEmpty());
    }

    void deleteInTheMiddleThenMoveFirst() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}});
        auto rs = openTypes(folder);
        // The source is now on b. The IconType edit is discarded with the record rather than
        // stored.
        rs->MoveNext();
        rs->setValue(QStringLiteral("IconType"), QStringLiteral("edit dropped with the record"));
        rs->Delete();
        // Delete leaves no current record rather than showing a neighbour. The source's own list
        // drops b, so it counts two.
        QVERIFY(!rs->hasCurrent());
        QCOMPARE(column(folder, kTypes), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(walk(*rs), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(rs->recordCount(), 2);
    }

    void newRecordLeftWithoutTypingStoresNothing() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}});
        auto rs = openTypes(folder);
        rs->AddNew();
        // An AddNew with nothing typed is abandoned by whatever leaves it: another AddNew, a move
        // or a Delete.
        QVERIFY(rs->isNew());
        rs->AddNew();
        rs->MoveFirst();
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("a"));
        rs->AddNew();
        // The new record sits after the last stored one, so MoveNext from it goes past the end.
        rs->MoveNext();
        QVERIFY(!rs->hasCurrent());
        rs->AddNew();
        // Deleting an unsaved new record only discards it, without an error, and leaves no current
        // record.
        rs->Delete();
        QVERIFY(!rs->hasCurrent());
        // The file and the source both still hold only the record a.
        QCOMPARE(folder.rows(kTypes).size(), 1);
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(walk(*rs), QStringList{QStringLiteral("a")});
    }

    void newRecordsAreStoredWhenLeftAndStayAtTheEnd() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}});
        auto rs = openTypes(folder);
        rs->AddNew();
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("x"));
        rs->AddNew(); // stores x
        QCOMPARE(column(folder, kTypes),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x")}));
        // The new blank record shows empty values until something is typed into it.
        QCOMPARE(rs->value(QStringLiteral("NameType")), QString());
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("y"));
        rs->setValue(QStringLiteral("IconType"), QStringLiteral("y.bmp"));
        rs->MoveFirst(); // stores y
        QCOMPARE(folder.rows(kTypes).last(), row(QStringLiteral("y"), QStringLiteral("y.bmp")));
        // Stored new records join the source's list, so it counts four.
        QCOMPARE(rs->recordCount(), 4);
        QCOMPARE(walk(*rs), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x"),
                                         QStringLiteral("y")}));
        // Editing the stored new record again updates it rather than adding another.
        rs->MoveFirst();
        // Three moves from a reach index 3, the stored y, which is now an ordinary record.
        for (int i = 0; i < 3; ++i)
            rs->MoveNext();
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("y2"));
        // Storing it updates the row in place: there are still four rows, with y replaced by y2.
        rs->MoveNext();
        QCOMPARE(column(folder, kTypes), (QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                      QStringLiteral("x"), QStringLiteral("y2")}));
    }

    void onlyTheChangedFieldsAreWritten() {
        TestFolder folder;
        folder.fill(kPrograms, {{QStringLiteral("Name1"), QStringLiteral("Co1"), QStringLiteral("T"),
                                 QStringLiteral("/bin/a"), QStringLiteral("i")},
                                {QStringLiteral("Name2")}});
        // A source on its own connection; the first record is current from the start.
        Recordset rs(Database::open(folder.dbPath()), kPrograms, kProgramFields, false);
        rs.setValue(QStringLiteral("Name"), QStringLiteral("Renamed"));
        // Another program changes a different field of the same record meanwhile.
        Database& other = folder.db();
        const qint64 first = other.rowids(kPrograms).first();
        QVERIFY(other.update(kPrograms, first, {QStringLiteral("Company")}, {QStringLiteral("Other Co")}));
        // The store writes Name alone, so Company keeps the other program's value.
        rs.MoveNext();
        QCOMPARE(folder.rows(kPrograms).first(),
                 (QStringList{QStringLiteral("Renamed"), QStringLiteral("Other Co"), QStringLiteral("T"),
                              QStringLiteral("/bin/a"), QStringLiteral("i")}));
        // Setting a field to the text it already has is no change.
        rs.setValue(QStringLiteral("Name"), QStringLiteral("Name2"));
        QVERIFY(!rs.isChanged());
    }

    void eachMoveReadsTheRecordAfresh() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}});
        auto rs = openTypes(folder);
        // Changed through the other connection while the source shows a.
        folder.db().update(kTypes, folder.db().rowids(kTypes).first(), {QStringLiteral("NameType")},
                           {QStringLiteral("a changed")});
        // The source keeps the text it read until it moves. Even MoveFirst onto the same record
        // reads it again.
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("a"));
        rs->MoveFirst();
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("a changed"));
    }

    void recordDeletedByAnotherConnectionShowsEmptyAndIsNotRevived() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}});
        auto rs = openTypes(folder);
        const QList<qint64> ids = folder.db().rowids(kTypes);
        // b is deleted before the source reaches it.
        QVERIFY(folder.db().remove(kTypes, ids[1]));
        rs->MoveNext();
        // Moving onto a deleted record still gives a current record, with empty values.
        QVERIFY(rs->hasCurrent());
        QCOMPARE(rs->value(QStringLiteral("NameType")), QString());
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("revived?"));
        // The edit of the deleted record is not stored, and no row comes back.
        rs->MoveNext();
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("c"));
        // The current record deleted under the source while it is being edited.
        QVERIFY(folder.db().remove(kTypes, ids[2]));
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("c edited"));
        // MoveFirst must not store c edited into a new row. Only the first record, under its old
        // number, remains.
        rs->MoveFirst();
        QCOMPARE(column(folder, kTypes), QStringList{QStringLiteral("a")});
        QCOMPARE(folder.db().rowids(kTypes), QList<qint64>{ids[0]});
    }

    void recordsAddedElsewhereAppearOnlyInANewSource() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}});
        auto rs = openTypes(folder);
        // Added elsewhere after the source opened, so it is not in the source's list.
        folder.db().insert(kTypes, {QStringLiteral("NameType")}, {QStringLiteral("later")});
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(walk(*rs), QStringList{QStringLiteral("a")});
        // arrowLast stops at a, the last record the source knows.
        rs->arrowLast();
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("a"));
        // A source opened now lists both records.
        QCOMPARE(walk(*openTypes(folder)), (QStringList{QStringLiteral("a"), QStringLiteral("later")}));
    }

    void readOnlySourceNeverStores() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}});
        // A read-only source accepts edits in memory, but no move, arrow or store() writes them,
        // and AddNew and Delete throw.
        auto rs = openTypes(folder, true);
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("changed"));
        rs->MoveNext();
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("changed too"));
        rs->arrowFirst();
        rs->store();
        QVERIFY_THROWS_EXCEPTION(RuntimeError, rs->AddNew());
        QVERIFY_THROWS_EXCEPTION(RuntimeError, rs->Delete());
        QVERIFY(rs->hasCurrent());
        // arrowFirst read a from the file again, so the in-memory edit is gone as well.
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("a"));
        QCOMPARE(column(folder, kTypes), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    void moveNextPastTheLastLeavesNoCurrentRecord() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}});
        auto rs = openTypes(folder);
        rs->MoveNext();
        rs->MoveNext();
        // Past the end there is no current record, and another MoveNext throws; MoveFirst still
        // works.
        QVERIFY(!rs->hasCurrent());
        QCOMPARE(rs->value(QStringLiteral("NameType")), QString());
        QVERIFY_THROWS_EXCEPTION(RuntimeError, rs->MoveNext());
        rs->MoveFirst();
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("a"));
    }

    void arrowsStopAtTheEnds() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}});
        auto rs = openTypes(folder);
        // arrowPrevious at the first record stays there, and arrowNext at the last keeps a current
        // record, unlike MoveNext.
        rs->arrowPrevious();
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("a"));
        rs->arrowLast();
        rs->arrowNext();
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("c"));
        QVERIFY(rs->hasCurrent());
        rs->arrowPrevious();
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("b"));
        rs->arrowFirst();
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("a"));
        // An edit on the last record is stored by the arrow that cannot move further.
        rs->arrowLast();
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("c2"));
        rs->arrowNext();
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("c2"));
        QCOMPARE(column(folder, kTypes).last(), QStringLiteral("c2"));
        // After a delete the arrows find the neighbours.
        rs->arrowPrevious();
        rs->Delete();
        rs->arrowNext();
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("c2"));
    }

    void twoConnectionsAddingAtOnceLoseNothing() {
        TestFolder folder;
        // Empty Fixing table. Each source has its own connection, and the two interleave 40 new
        // records each.
        folder.fill(QStringLiteral("Fixing"), {});
        const QStringList fields{QStringLiteral("Name"), QStringLiteral("FixDate"),
                                 QStringLiteral("FixTime")};
        Recordset one(Database::open(folder.dbPath()), QStringLiteral("Fixing"), fields, false);
        Recordset two(Database::open(folder.dbPath()), QStringLiteral("Fixing"), fields, false);
        QSet<QString> expected;
        for (int i = 0; i < 40; ++i) {
            for (Recordset* rs : {&one, &two}) {
                const QString name = QStringLiteral("%1-%2").arg(rs == &one ? "one" : "two").arg(i);
                // Each AddNew stores the source's previous new record, so the two connections
                // write in turns. FixTime is never set.
                rs->AddNew();
                rs->setValue(QStringLiteral("Name"), name);
                rs->setValue(QStringLiteral("FixDate"), QStringLiteral("12-07-2024"));
                expected.insert(name);
            }
        }
        // MoveFirst stores each source's last new record.
        one.MoveFirst();
        two.MoveFirst();
        const QStringList names = column(folder, QStringLiteral("Fixing"));
        // 80 rows with every name exactly once means no insert overwrote or lost another.
        QCOMPARE(names.size(), 80);
        QCOMPARE(QSet<QString>(names.begin(), names.end()), expected);
        // Each source counts only its own 40, because records added by the other connection do not
        // join its list.
        QCOMPARE(one.recordCount(), 40);
        QCOMPARE(two.recordCount(), 40);
    }

    void storeBlockedByAnotherWriterKeepsTheEditAndSucceedsLater() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}});
        auto db = Database::open(folder.dbPath());
        // A busy timeout of 50 ms makes the store give up quickly while the other connection holds
        // the write lock.
        db->setBusyTimeout(50);
        Recordset rs(db, kTypes, kTypeFields, false);
        rs.setValue(QStringLiteral("NameType"), QStringLiteral("a edited"));

        Database& other = folder.db();
        // BEGIN IMMEDIATE takes the write lock and keeps it until COMMIT.
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            rs.MoveNext();
            QFAIL("the store went through a held write lock");
        } catch (const DbError& e) {
            // The error reports a busy database and names the file.
            QVERIFY(e.busy());
            QVERIFY2(e.message().contains(folder.dbPath()), qPrintable(e.message()));
        }
        // The failed store leaves the source on record 0 with the edit still pending.
        QVERIFY(rs.hasCurrent());
        QCOMPARE(rs.position(), 0);
        QVERIFY(rs.isChanged());
        QCOMPARE(rs.value(QStringLiteral("NameType")), QStringLiteral("a edited"));
        // A new record blocked the same way stays new and is stored once.
        QVERIFY_THROWS_EXCEPTION(DbError, rs.AddNew());
        other.exec(QStringLiteral("COMMIT"));

        // With the lock released, the move stores a edited and reaches b.
        rs.MoveNext();
        QCOMPARE(rs.value(QStringLiteral("NameType")), QStringLiteral("b"));
        rs.AddNew();
        rs.setValue(QStringLiteral("NameType"), QStringLiteral("new"));
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // The blocked store of the new record throws. The record stays new with its text, and the
        // later MoveFirst stores it exactly once.
        QVERIFY_THROWS_EXCEPTION(DbError, rs.MoveFirst());
        QVERIFY(rs.isNew());
        QCOMPARE(rs.value(QStringLiteral("NameType")), QStringLiteral("new"));
        other.exec(QStringLiteral("COMMIT"));
        rs.MoveFirst();
        QCOMPARE(column(folder, kTypes),
                 (QStringList{QStringLiteral("a edited"), QStringLiteral("b"), QStringLiteral("new")}));
        QCOMPARE(rs.recordCount(), 3);
    }

    void deleteBlockedByAnotherWriterKeepsTheRecord() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}});
        auto db = Database::open(folder.dbPath());
        db->setBusyTimeout(50);
        Recordset rs(db, kTypes, kTypeFields, false);
        folder.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
        // The blocked Delete throws, and the record stays current, both in the file and in the
        // source's count.
        QVERIFY_THROWS_EXCEPTION(DbError, rs.Delete());
        folder.db().exec(QStringLiteral("COMMIT"));
        QVERIFY(rs.hasCurrent());
        QCOMPARE(rs.value(QStringLiteral("NameType")), QStringLiteral("a"));
        QCOMPARE(rs.recordCount(), 2);
        QCOMPARE(folder.rows(kTypes).size(), 2);
    }

    void aMoveWhoseReadFailsLeavesTheShownRecordCurrent() {
        // Without write-ahead logging a writer's exclusive lock keeps readers out.
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}});
        folder.db().exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        auto db = Database::open(folder.dbPath());
        db->setBusyTimeout(50);
        Recordset rs(db, kTypes, kTypeFields, false);
        // Counts currentChanged, to show that a failed move emits nothing.
        int changes = 0;
        connect(&rs, &Recordset::currentChanged, this, [&] { ++changes; });

        // BEGIN EXCLUSIVE in rollback-journal mode stops this connection from reading, so both
        // moves fail after 50 ms.
        folder.db().exec(QStringLiteral("BEGIN EXCLUSIVE"));
        QVERIFY_THROWS_EXCEPTION(DbError, rs.MoveNext());
        QVERIFY_THROWS_EXCEPTION(DbError, rs.arrowLast());
        folder.db().exec(QStringLiteral("COMMIT"));
        // No signal was emitted, and the source is still on record 0, showing a.
        QCOMPARE(changes, 0);
        QVERIFY(rs.hasCurrent());
        QCOMPARE(rs.position(), 0);
        QCOMPARE(rs.value(QStringLiteral("NameType")), QStringLiteral("a"));

        // An edit of what is shown goes to the record shown.
        rs.setValue(QStringLiteral("NameType"), QStringLiteral("a edited"));
        rs.MoveNext();
        QCOMPARE(rs.value(QStringLiteral("NameType")), QStringLiteral("b"));
        QCOMPARE(column(folder, kTypes),
                 (QStringList{QStringLiteral("a edited"), QStringLiteral("b"), QStringLiteral("c")}));
    }

    // A table or a field removed while a program runs is named as the start-up check names it,
    // whether a move reads the record or a store writes it; the edit stays.
    void aTableOrFieldRemovedMeanwhileIsNamed_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text"); // %1: the database file
        QTest::newRow("table") << QStringLiteral("DROP TABLE Types")
                               << QStringLiteral("В базе данных %1 нет таблицы Types.");
        // This row recreates Types with NameType only, so IconType is the missing field.
        QTest::newRow("field") << QStringLiteral("DROP TABLE Types; CREATE TABLE Types (NameType TEXT)")
                               << QStringLiteral("В таблице Types базы данных %1 нет поля IconType.");
    }
    void aTableOrFieldRemovedMeanwhileIsNamed() {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}});
        auto rs = openTypes(folder);
        folder.db().exec(sql);
        // The first pass has no edit, so the message starts with the text itself. After setValue,
        // the second pass tries to store first, and the message gains the prefix of the second
        // string.
        for (const QString& before : {QString(), QStringLiteral("Изменения не сохранены. ")}) {
            const DbError e = failureOf([&] { rs->MoveNext(); }); // the second time, the edit is stored first
            QVERIFY2(e.message().startsWith(before + text.arg(folder.dbPath())), e.what());
            rs->setValue(QStringLiteral("IconType"), QStringLiteral("edited"));
        }
        // Both failures leave the edit pending.
        QVERIFY(rs->isChanged());
    }

    void storeOnAReadOnlyConnectionFailsAndKeepsTheEdit() {
        // The connection refuses every write, as one to a write-protected file does.
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}});
        auto db = Database::open(folder.dbPath());
        // query_only makes this connection refuse every write while reads still work.
        db->exec(QStringLiteral("PRAGMA query_only = 1"));
        Recordset rs(db, kTypes, kTypeFields, false);
        rs.setValue(QStringLiteral("NameType"), QStringLiteral("a edited"));
        try {
            rs.MoveNext();
            QFAIL("a read-only connection stored a record");
        } catch (const DbError& e) {
            // busy() is false: the write was refused, not blocked by a lock.
            QVERIFY(!e.busy());
        }
        // The edit stays pending on record 0, and the file is unchanged.
        QCOMPARE(rs.position(), 0);
        QCOMPARE(rs.value(QStringLiteral("NameType")), QStringLiteral("a edited"));
        QCOMPARE(column(folder, kTypes), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    void storeToAWriteProtectedFileFailsAndKeepsTheEdit() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}});
        // A TRUNCATE checkpoint copies the log's pages into the database file and empties the log,
        // so the file itself holds the records before it is write-protected.
        folder.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QFile file(folder.dbPath());
        QVERIFY(
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // Root can write whatever the permission bits say. The write bit is given back before
        // QSKIP, which returns at once.
        if (::geteuid() == 0) {
            file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
            QSKIP("running as root: file permissions do not stop writes "
                  "(storeOnAReadOnlyConnectionFailsAndKeepsTheEdit covers the refused write)");
        }
        auto rs = openTypes(folder);
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("edited"));
        // The store fails on the protected file, and the edit stays pending.
        QVERIFY_THROWS_EXCEPTION(DbError, rs->MoveFirst());
        QVERIFY(rs->isChanged());
        QCOMPARE(rs->value(QStringLiteral("NameType")), QStringLiteral("edited"));
        // The write bit is given back before the file is read for the check.
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        QCOMPARE(column(folder, kTypes), QStringList{QStringLiteral("a")});
    }

    void valuesAreStoredVerbatim() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}});
        // Texts with quotes, semicolons, SQL comment marks, parameter markers, a newline, a tab
        // and blanks at both ends must all come back unchanged.
        const QStringList nasty{
            QStringLiteral("O'Brien"),
            QStringLiteral("\"quoted\"; semicolon"),
            QStringLiteral("x'); DROP TABLE Types; --"),
            QStringLiteral("?1 ?2 :name @p $v"),
            QStringLiteral("строка\nс переводом\tи таб"),
            QStringLiteral("  blanks  "),
        };
        auto rs = openTypes(folder);
        // Each AddNew stores the record before it; MoveFirst then stores the last one and returns
        // to a.
        for (const QString& text : nasty) {
            rs->AddNew();
            rs->setValue(QStringLiteral("NameType"), text);
            rs->setValue(QStringLiteral("IconType"), text + text);
        }
        rs->MoveFirst();
        rs->setValue(QStringLiteral("IconType"), QStringLiteral("' OR 1=1 --"));
        rs->MoveNext();
        // There are still five tables, so no stored text was run as SQL.
        QCOMPARE(folder.db().tables().size(), 5);
        const QList<QStringList> rows = folder.rows(kTypes);
        QCOMPARE(rows.size(), nasty.size() + 1);
        QCOMPARE(rows[0], row(QStringLiteral("a"), QStringLiteral("' OR 1=1 --")));
        for (int i = 0; i < nasty.size(); ++i)
            QCOMPARE(rows[i + 1], row(nasty[i], nasty[i] + nasty[i]));
        auto again = openTypes(folder);
        // Counting from a at position 0, position 3 holds nasty[2]; a new source reads it there
        // through readAt.
        QCOMPARE(again->readAt(3, {QStringLiteral("NameType")}),
                 std::optional<QStringList>(QStringList{nasty[2]}));
    }

    void readAtDoesNotMoveTheCurrentRecord() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}});
        auto rs = openTypes(folder);
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("pending"));
        // readAt reads by position in the source's list without moving or storing. Position 1 is b
        // with no picture, while 2 and -1 lie outside the two records.
        QCOMPARE(rs->readAt(1, kTypeFields), std::optional<QStringList>(row(QStringLiteral("b"), QString())));
        QCOMPARE(rs->readAt(2, kTypeFields), std::nullopt);
        QCOMPARE(rs->readAt(-1, kTypeFields), std::nullopt);
        QCOMPARE(rs->position(), 0);
        // The pending edit of record 0 is still unstored.
        QVERIFY(rs->isChanged());
        QCOMPARE(column(folder, kTypes).first(), QStringLiteral("a"));
    }

    // An empty text set into a new record's field is stored as that text; a field never set stays
    // NULL, and a new record with nothing set is not stored at all.
    void anEmptyTextSetIntoANewRecordIsStoredAsText() {
        TestFolder folder;
        folder.fill(kTypes, {});
        auto rs = openTypes(folder);
        rs->AddNew();
        // A null QString set into a field counts as set and is stored as empty text, not left
        // NULL.
        rs->setValue(QStringLiteral("NameType"), QString());
        rs->AddNew();
        rs->setValue(QStringLiteral("NameType"), QStringLiteral(""));
        rs->setValue(QStringLiteral("IconType"), QStringLiteral("pic.bmp"));
        // The third AddNew has nothing typed, so arrowFirst drops it and two rows remain.
        rs->AddNew();
        rs->arrowFirst();
        QCOMPARE(folder.rows(kTypes).size(), 2);
        // What SQLite holds, written where the test can read it.
        folder.db().exec(
            QStringLiteral("UPDATE Types SET IconType = typeof(NameType) || '/' || typeof(IconType)"));
        // In the first row, NameType holds text from the null QString and IconType was never set.
        // In the second row, both were set.
        QCOMPARE(column(folder, kTypes, 1), (QStringList{"text/null", "text/text"}));
        QCOMPARE(column(folder, kTypes, 0), (QStringList{"", ""}));
    }

    // A record deleted elsewhere, before the source reached it or while it was being edited: the
    // edit is not stored, and the source says which fields it dropped, once, as a value.
    void editsOfRecordsDeletedElsewhereAreReportedNotStored() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}});
        const QList<qint64> ids = folder.db().rowids(kTypes);
        auto rs = openTypes(folder);
        QList<QStringList> lost;
        // Each report is appended as one list: the field names followed by the values.
        connect(rs.get(), &Recordset::editLost, this,
                [&](const QStringList& fields, const QStringList& values) { lost << fields + values; });
        QVERIFY(folder.db().remove(kTypes, ids[0]));
        // a was deleted after the source read it, so the move that tries to store the edit reports
        // it.
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("a2"));
        rs->MoveNext();
        QVERIFY(folder.db().remove(kTypes, ids[1]));
        rs->MoveFirst(); // gone before the move: nothing typed, nothing to report
        rs->MoveNext();
        // The source is now on b, which was deleted before this move. The first store() reports
        // b2, and the second finds nothing left to report.
        rs->setValue(QStringLiteral("NameType"), QStringLiteral("b2"));
        rs->store();
        rs->store();
        QCOMPARE(lost, (QList<QStringList>{{QStringLiteral("NameType"), QStringLiteral("a2")},
                                           {QStringLiteral("NameType"), QStringLiteral("b2")}}));
        // No edit brought a deleted record back.
        QCOMPARE(column(folder, kTypes), QStringList{QStringLiteral("c")});
    }
};

QTEST_GUILESS_MAIN(TestRecordset)
#include "test_recordset.moc"

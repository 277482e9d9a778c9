// The database connection: it never creates a file, reports failures as DbError, leaves no
// transaction or reader open between calls, and waits a bounded time for another writer.

#include "Database.h"
#include "Recordset.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// The failure is told in Russian words that name the file and the reason; none of SQLite's English.
void toldInRussian(const DbError& e, const QString& path, const QString& reason) {
    QString text = e.message();
    QVERIFY2(text.contains(path) && text.contains(reason), qPrintable(text));
    QVERIFY2(!text.remove(path).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        Database::setDefaultBusyTimeoutForTests(-1);
        Database::setOpenReadOnlyForTests(false);
    }

    void openingAMissingFileCreatesNothing() {
        QTemporaryDir dir;
        for (const QString& path : {dir.path() + QStringLiteral("/DataProg.mdb"),
                                    dir.path() + QStringLiteral("/no/such/folder/DataProg.mdb")}) {
            try {
                Database::open(path);
                QFAIL("a missing file opened");
            } catch (const DbError& e) {
                toldInRussian(e, path, QStringLiteral("не найден"));
            }
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void aFileThatIsNotADatabaseFailsAtTheFirstQueryAndStaysUntouched() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/DataProg.mdb");
        const QByteArray text = QByteArray("This is a text file, not a database.\n").repeated(200);
        writeFile(path, text);
        {
            auto db = Database::open(path);
            try {
                db->tables();
                QFAIL("a text file was read as a database");
            } catch (const DbError& e) {
                toldInRussian(e, path, QStringLiteral("не является базой данных"));
            }
            QVERIFY_THROWS_EXCEPTION(
                DbError,
                db->insert(QStringLiteral("Types"), {QStringLiteral("NameType")}, {QStringLiteral("x")}));
        }
        QCOMPARE(fileBytes(path), text);
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("DataProg.mdb")});
    }

    void anEmptyFileIsAnEmptyDatabaseAndStaysEmpty() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/DataProg.mdb");
        writeFile(path, {});
        {
            auto db = Database::open(path);
            QCOMPARE(db->tables(), QStringList());
            QCOMPARE(db->columns(QStringLiteral("Types")), QStringList());
            QVERIFY_THROWS_EXCEPTION(DbError, db->rowids(QStringLiteral("Types")));
        }
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    void rowsReadAsTextAndGoneRecordsAreReported() {
        TestFolder folder;
        Database& db = folder.db();
        folder.fill(QStringLiteral("Types"), {});
        const qint64 id =
            db.insert(QStringLiteral("Types"), {QStringLiteral("NameType")}, {QStringLiteral("a")});
        // A field never written reads as empty text.
        QCOMPARE(
            db.row(QStringLiteral("Types"), {QStringLiteral("NameType"), QStringLiteral("IconType")}, id),
            std::optional<QStringList>(QStringList{QStringLiteral("a"), QString()}));
        QCOMPARE(db.count(QStringLiteral("Types")), 1);
        QVERIFY(db.remove(QStringLiteral("Types"), id));
        QCOMPARE(db.row(QStringLiteral("Types"), {QStringLiteral("NameType")}, id), std::nullopt);
        QVERIFY(!db.update(QStringLiteral("Types"), id, {QStringLiteral("NameType")}, {QStringLiteral("b")}));
        QVERIFY(!db.remove(QStringLiteral("Types"), id));
        QCOMPARE(db.count(QStringLiteral("Types")), 0);
    }

    void aFailedWriteLeavesNoTransactionOpen() {
        TestFolder folder;
        auto a = Database::open(folder.dbPath());
        QVERIFY_THROWS_EXCEPTION(DbError, a->insert(QStringLiteral("Types"), {QStringLiteral("NoSuchField")},
                                                    {QStringLiteral("x")}));
        QVERIFY_THROWS_EXCEPTION(DbError, a->update(QStringLiteral("NoSuchTable"), 1,
                                                    {QStringLiteral("NameType")}, {QStringLiteral("x")}));
        // Another connection that does not wait at all can still write.
        auto b = Database::open(folder.dbPath());
        b->setBusyTimeout(0);
        b->insert(QStringLiteral("Types"), {QStringLiteral("NameType")}, {QStringLiteral("b")});
        // And the first connection is usable again.
        a->insert(QStringLiteral("Types"), {QStringLiteral("NameType")}, {QStringLiteral("a")});
        QCOMPARE(folder.rows(QStringLiteral("Types")).size(), 2);
    }

    void noReaderStaysOpenBetweenCalls() {
        TestFolder folder;
        folder.fill(QStringLiteral("Types"),
                    {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}});
        auto reader = Database::open(folder.dbPath());
        Recordset rs(reader, QStringLiteral("Types"), {QStringLiteral("NameType")}, false);
        rs.MoveNext();
        rs.setValue(QStringLiteral("NameType"), QStringLiteral("b2"));
        rs.MoveNext();
        reader->tables();
        reader->columns(QStringLiteral("Types"));
        reader->count(QStringLiteral("Types"));
        (void)rs.readAt(0, {QStringLiteral("NameType")});

        // A full checkpoint by another connection empties the log only when no reader holds a snapshot.
        Database& other = folder.db();
        other.insert(QStringLiteral("Types"), {QStringLiteral("NameType")}, {QStringLiteral("d")});
        const QString wal = folder.dbPath() + QStringLiteral("-wal");
        QVERIFY(QFileInfo(wal).size() > 0);
        other.setBusyTimeout(0);
        other.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QCOMPARE(QFileInfo(wal).size(), 0);
    }

    void aWriterWaitsABoundedTimeForAnotherAndThenReportsBusy() {
        TestFolder folder;
        Database::setDefaultBusyTimeoutForTests(100);
        auto holder = Database::open(folder.dbPath());
        auto writer = Database::open(folder.dbPath());
        holder->exec(QStringLiteral("BEGIN IMMEDIATE"));
        QElapsedTimer t;
        t.start();
        try {
            writer->insert(QStringLiteral("Types"), {QStringLiteral("NameType")}, {QStringLiteral("x")});
            QFAIL("wrote through another connection's write lock");
        } catch (const DbError& e) {
            QVERIFY(e.busy());
            toldInRussian(e, folder.dbPath(), QStringLiteral("держит заблокированным другая программа"));
        }
        QVERIFY(t.elapsed() >= 90);
        QVERIFY2(t.elapsed() < 3000, "the busy timeout was not the one set");
        holder->exec(QStringLiteral("COMMIT"));
        writer->insert(QStringLiteral("Types"), {QStringLiteral("NameType")}, {QStringLiteral("x")});
        QVERIFY(column0(folder).contains(QStringLiteral("x")));
    }

    // A handler that meets another program's lock in several statements, or opens several data
    // sources while the file is being replaced, keeps its window waiting half a second in all.
    void lockWaitsShareHalfASecondPerTurnOfTheEventLoop_data() {
        QTest::addColumn<bool>("opening");
        QTest::newRow("writing while another writes") << false;
        QTest::newRow("opening while the file is replaced") << true;
    }
    void lockWaitsShareHalfASecondPerTurnOfTheEventLoop() {
        QFETCH(bool, opening);
        TestFolder folder;
        std::shared_ptr<Database> holder, store, other;
        const int replacing = opening ? ::open(QFile::encodeName(folder.dbPath()).constData(), O_RDONLY) : -1;
        if (opening) {
            QVERIFY(::flock(replacing, LOCK_EX) == 0); // what the preparation tool holds meanwhile
        } else {
            for (auto* db : {&holder, &store, &other})
                *db = Database::open(folder.dbPath());
            holder->exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        const auto refusedAfter = [&](Database* db) { // ms, or -1 when it was not refused as busy
            QElapsedTimer t;
            t.start();
            const DbError e = failureOf([&] {
                if (opening)
                    Database::open(folder.dbPath());
                else
                    db->insert(QStringLiteral("Types"), {QStringLiteral("NameType")}, {QStringLiteral("x")});
            });
            return e.busy() ? t.elapsed() : -1;
        };
        const qint64 first = refusedAfter(store.get());
        const qint64 sameTurn[] = {refusedAfter(other.get()), refusedAfter(store.get())};
        QCoreApplication::processEvents();
        const qint64 nextTurn = refusedAfter(other.get());
        if (opening)
            ::close(replacing);
        else
            holder->exec(QStringLiteral("COMMIT"));
        QVERIFY2(first >= 450 && first < 2500, qPrintable(QString::number(first)));
        for (qint64 ms : sameTurn)
            QVERIFY2(ms >= 0 && ms < 300, qPrintable(QString::number(ms)));
        QVERIFY2(nextTurn >= 450, qPrintable(QString::number(nextTurn)));
    }

    void aWriterWaitsForAShortLockToEnd() {
        // The real default timeout outlasts a short transaction of the other program.
        TestFolder folder;
        auto writer = Database::open(folder.dbPath());
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {"--hold", folder.dbPath()});
        QVERIFY(other.waitForReadyRead(30000) && other.readLine() == "locked\n");
        QVERIFY_THROWS_NO_EXCEPTION(writer->insert(QStringLiteral("Types"), {QStringLiteral("NameType")},
                                                   {QStringLiteral("waited")}));
        QVERIFY(other.waitForFinished(30000) && other.exitStatus() == QProcess::NormalExit &&
                other.exitCode() == 0);
        QVERIFY(column0(folder).contains(QStringLiteral("waited")));
    }

    // A program that only read a file it cannot write leaves the folder as it found it, also when
    // two of its connections read at once; a write through it fails as a read-only one. (Root can
    // write any file, so the test opens as such a program opens.) A folder it cannot write (a
    // read-only disk, another user's folder) keeps SQLite from making its -wal and -shm: that is told.
    void readingAFileItCannotWriteLeavesNoSideFiles() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/DataProg.mdb");
        Database::create(path)->exec(QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE t(x);"));
        const QStringList alone{QStringLiteral("DataProg.mdb")};
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), alone);
        const QString folderTold =
            QStringLiteral("В папку, где лежит файл базы данных %1, нельзя записывать: диск доступен только "
                           "для чтения или у пользователя нет прав на запись в неё, а обеим программам нужно "
                           "записывать в эту папку. Ничего не изменено.")
                .arg(path);
        if (geteuid() != 0) {
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            QCOMPARE(checkDatabase(path), folderTold);
            QVERIFY(
                QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::WriteOwner));
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        }
        Database::setOpenReadOnlyForTests(true);
        QCOMPARE(DbError::of(path, 14).message(), folderTold);   // what SQLite reports on a read-only disk
        QCOMPARE(DbError::of(path, 1544).message(), folderTold); // and in a folder of another user
        auto first = Database::open(path);
        QCOMPARE(first->tables(), QStringList{QStringLiteral("t")});
        auto second = Database::open(path); // finds the side files the first made
        QCOMPARE(second->count(QStringLiteral("t")), 0);
        try {
            first->insert(QStringLiteral("t"), {QStringLiteral("x")}, {QStringLiteral("1")});
            QFAIL("a read-only connection wrote");
        } catch (const DbError& e) {
            QVERIFY2(e.readOnly(), e.what());
            QCOMPARE(e.message(), folderTold);
        }
        first.reset();
        QVERIFY(QFile::exists(path + QStringLiteral("-shm"))); // the second still reads through it
        second.reset();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), alone);
    }

    // A -wal or -shm made by the program of a user who may only read the file (with that user's mode,
    // 0644) cannot be written here: the failure names it, not the file, which this user may write.
    void aSideFileThatCannotBeWrittenIsNamed_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("shared memory") << "-shm";
        QTest::newRow("log") << "-wal";
    }
    void aSideFileThatCannotBeWrittenIsNamed() {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DataProg.mdb"));
        const QString side = path + suffix;
        Database::create(path)->exec(QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE t(x);"));
        writeFile(side, QByteArray(32768, '\0')); // SQLite would give an empty one the file's mode
        // Root lends the folder and the file to a user, and the side file to another with the mode
        // of that user's files, then runs as the first user; an ordinary user cannot hand a file over.
        constexpr auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const bool root = geteuid() == 0;
        constexpr uid_t user = 54321;
        QVERIFY(QFile::setPermissions(side, root ? readable | QFileDevice::WriteOwner : readable));
        if (root)
            QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), user, gid_t(-1)) == 0 &&
                    ::chown(QFile::encodeName(path).constData(), user, gid_t(-1)) == 0 &&
                    ::chown(QFile::encodeName(side).constData(), user + 1, gid_t(-1)) == 0 &&
                    ::setresuid(user, user, 0) == 0);
        const QString message = failureOf([&] { Database::open(path)->insert("t", {"x"}, {"1"}); }).message();
        if (root && ::setresuid(0, 0, 0) != 0)
            qFatal("cannot run as root again");
        QCOMPARE(message,
                 QStringLiteral("В файл %1 рядом с файлом базы данных %2 нельзя записывать: у пользователя "
                                "нет прав на запись в него, а обеим программам нужно записывать в этот "
                                "файл, пока они работают с базой данных. Ничего не изменено.")
                     .arg(side, path));
        QVERIFY(QFile::setPermissions(side, readable | QFileDevice::WriteOwner));
        QCOMPARE(Database::open(path)->count(QStringLiteral("t")), 0);
    }

    // A write through a connection to a file that another was renamed over (SQLite refuses it
    // without write-ahead logging) is told as what happened, not as a disk that cannot be written.
    void aWriteIntoAFileReplacedMeanwhileIsToldSo() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DataProg.mdb")), other = dir.filePath("other.mdb");
        for (const QString& p : {path, other})
            Database::create(p)->exec(QStringLiteral("CREATE TABLE t(x)"));
        auto old = Database::open(path);
        QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        toldInRussian(failureOf([&] { old->insert("t", {"x"}, {"lost"}); }), path, "заменён другим файлом");
    }

    // A log that the connections could not fold into the file (one only read, and the writer closed
    // while it read) is the only copy of what was written: it stays for the next writer to apply.
    void aLogThatStillHoldsTransactionsStays() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/DataProg.mdb");
        Database::create(path)->exec(QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE t(x);"));
        Database::setOpenReadOnlyForTests(true);
        auto reader = Database::open(path); // makes the side files
        QCOMPARE(reader->count(QStringLiteral("t")), 0);
        Database::create(path)->insert(QStringLiteral("t"), {QStringLiteral("x")}, {QStringLiteral("kept")});
        reader.reset();
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        Database::setOpenReadOnlyForTests(false);
        QCOMPARE(Database::open(path)->count(QStringLiteral("t")), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("DataProg.mdb")});
    }

    // The preparation tool holds the file's lock while it puts a new file in its place: a program
    // that begins to open the file meanwhile waits and then opens the new one.
    void aConnectionOpenedDuringAReplacementUsesTheNewFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DataProg.mdb"));
        const QString fresh = dir.filePath(QStringLiteral("new.mdb"));
        Database::create(path)->exec(QStringLiteral("CREATE TABLE old(x);"));
        Database::create(fresh)->exec(QStringLiteral("CREATE TABLE new(x);"));
        const int tool = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(tool >= 0 && ::flock(tool, LOCK_EX) == 0);
        std::jthread replacer([&] {
            // Once the program has begun to open the old file (a descriptor besides the tool's).
            for (int i = 0; i < 20000 && descriptorsOf(QCoreApplication::applicationPid(), path) < 2; ++i)
                ::usleep(500);
            std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData());
            ::close(tool);
        });
        const auto db = Database::open(path); // the thread is joined before a failure leaves
        replacer.join();
        QCOMPARE(db->tables(), QStringList{QStringLiteral("new")});
    }

private:
    static QStringList column0(TestFolder& folder) {
        QStringList out;
        for (const QStringList& r : folder.rows(QStringLiteral("Types")))
            out << r.value(0);
        return out;
    }
};

int main(int argc, char** argv) {
    // With --hold, another program of this system: keeps a write lock on the file for a tenth of a
    // second once it has said so; a failure ends it abnormally, telling why.
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        auto db = Database::open(QString::fromLocal8Bit(argv[2]));
        db->exec(QStringLiteral("BEGIN IMMEDIATE"));
        std::puts("locked");
        std::fflush(stdout);
        ::usleep(100000);
        db->exec(QStringLiteral("COMMIT"));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestDatabase test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_database.moc"

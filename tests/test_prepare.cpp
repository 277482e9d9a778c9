// The preparation tool's library: the file it makes, what it refuses, and its demo data.

#include "Database.h"
#include "PrepareDatabase.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>

namespace {

// Opens a connection of its own for each call and returns every row of the table in the order
// rowids() gives, with the values in the order of table.fields. The connection is dropped on
// return, so no connection from this helper stays open afterwards.
QList<QStringList> records(const QString& path, const TableDef& table) {
    auto db = Database::open(path);
    const QString name = QString::fromLatin1(table.name);
    QList<QStringList> out;
    for (qint64 id : db->rowids(name))
        out << db->row(name, table.fields, id).value();
    return out;
}

// A missing or unreadable file gives an empty array, so a comparison against it fails instead of
// throwing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open marks the test failed but, as QVERIFY does, returns only from this helper, so the
// caller goes on with its next line.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Looks for journal, log and shared-memory files beside the database and beside its .tmp sibling.
// Any one of them left behind fails the checks that call this.
bool sideFilesLeft(const QString& path) {
    for (const char* suffix : {"-wal", "-shm", "-journal", ".tmp", ".tmp-wal", ".tmp-shm"})
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            return true;
    return false;
}

// Runs the built tool with --force as another process (a process sees no locks of its own): it must
// refuse, saying that the file is open.
void forceIsRefusedAsOpen(const QString& path) {
    // The tool's path comes from ORVANTO_BIN_DIR, so this needs that variable set to the folder of
    // the built programs.
    QProcess tool;
    tool.start(qEnvironmentVariable("ORVANTO_BIN_DIR") + QStringLiteral("/prepare-dataprog"),
               {path, QStringLiteral("--force")});
    // Waits up to a minute. A start that fails, a timeout or a crash all fail here, before the
    // exit code is read.
    QVERIFY(tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit);
    const QString said = QString::fromUtf8(tool.readAllStandardError());
    // The check needs both a positive exit code and a message naming the exact path given. On
    // failure the tool's own error output is printed.
    QVERIFY2(tool.exitCode() > 0 && said.contains(path + QStringLiteral(" открыта")), qPrintable(said));
}

} // namespace

// Each slot gets a new temporary folder from init(), so files made by one test never meet the
// next. m_path is the database file the tool is given.
class TestPrepare : public QObject {
    Q_OBJECT

private:
    // Held by pointer so init() can put in a new folder for each test; replacing it removes the
    // previous test's folder along with its contents.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_path;

    // Gives the path of a name inside this test's temporary folder.
    QString inDir(const QString& name) const { return m_tmp->filePath(name); }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_path = inDir(QStringLiteral("DataProg.mdb"));
    }

    // Clears the hook after every test, including one that failed before clearing it itself, so a
    // later prepareDatabase call does not run it.
    void cleanup() { setBeforeReplacingForTests({}); }

    void freshDatabase() {
        PrepareOptions options;
        options.path = m_path;
        // The three codes land in the single Access row in this order, as checked below.
        options.mainProgCode = QStringLiteral("2");
        options.settingsCode = QStringLiteral("0");
        options.passwordCode = QStringLiteral("1");
        options.progrPassword = QStringLiteral("abc");
        options.settingsPassword = QStringLiteral("Пароль12"); // 8 characters, 15 bytes
        // An empty look password is accepted and stored as an empty field.
        options.lookPassword = QString();
        // With demo left off, no demo folder may appear.
        prepareDatabase(options);

        // checkDatabase reports problems as text; an empty string means the file passed.
        QCOMPARE(checkDatabase(m_path), QString());
        QVERIFY(!sideFilesLeft(m_path));
        QVERIFY(!QFileInfo::exists(inDir(QStringLiteral("demo"))));
        // Write-ahead logging lives in the file header (bytes 18 and 19 are 2), so both programs get it.
        const QByteArray header = readAll(m_path).left(20);
        QCOMPARE(int(header.at(18)), 2);
        QCOMPARE(int(header.at(19)), 2);

        // The database must hold exactly these five tables, compared after sorting.
        auto db = Database::open(m_path);
        QStringList tables = db->tables();
        tables.sort();
        QCOMPARE(tables, QStringList({"Access", "Fixing", "Passwords", "Programs", "Types"}));
        // This connection is dropped before records() opens its own.
        db.reset();
        // There is one row only, holding mainProgCode, settingsCode and passwordCode in that
        // order.
        QCOMPARE(records(m_path, Tables::Access()), QList<QStringList>({{"2", "0", "1"}}));
        QCOMPARE(records(m_path, Tables::Passwords()),
                 QList<QStringList>({{"abc", QStringLiteral("Пароль12"), QString()}}));
        // Without demo data, the other three tables start empty.
        QVERIFY(records(m_path, Tables::Programs()).isEmpty());
        QVERIFY(records(m_path, Tables::Types()).isEmpty());
        QVERIFY(records(m_path, Tables::Fixing()).isEmpty());
    }

    // A file with foreign content must survive the refusal byte for byte, and no journal or log
    // may appear beside it.
    void existingFileKeptWithoutForce() {
        writeFile(m_path, "not ours");
        PrepareOptions options;
        options.path = m_path;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, prepareDatabase(options));
        QCOMPARE(readAll(m_path), QByteArray("not ours"));
        QVERIFY(!sideFilesLeft(m_path));
    }

    void forceReplacesFileAndStaleLog() {
        PrepareOptions options;
        options.path = m_path;
        options.progrPassword = QStringLiteral("first");
        // Default options apart from the program password, so the file exists before the forced
        // runs.
        prepareDatabase(options);
        {
            // A program's idle connection keeps the file, which it would go on writing deleted.
            auto held = Database::open(m_path);
            QVERIFY(held->tables().contains(QStringLiteral("Access")));
            const QByteArray before = readAll(m_path);
            forceIsRefusedAsOpen(m_path);
            options.force = true; // and this very one
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, prepareDatabase(options));
            // Both refusals leave the file byte for byte as it was.
            QCOMPARE(readAll(m_path), before);
            // One that opens it while the new file is being made keeps it too, and no file is left over.
            held.reset();
            // The hook runs between building the new file and replacing the old one. Opening a
            // connection there means the replace step finds the file in use.
            setBeforeReplacingForTests([&] { held = Database::open(m_path); });
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, prepareDatabase(options));
            // held being set shows that the hook ran. The half-built .tmp file is gone after the
            // refusal.
            QVERIFY(held && !QFileInfo::exists(m_path + QStringLiteral(".tmp")));
            setBeforeReplacingForTests({});
        }
        // The first file, with the password first, outlived both refusals.
        QCOMPARE(records(m_path, Tables::Passwords())[0][0], QStringLiteral("first"));
        // These files of 4096 garbage bytes each act as a stale log and shared memory. The forced
        // prepare must remove them, and the new file must still pass the check and hold only the
        // new password.
        writeFile(m_path + QStringLiteral("-wal"), QByteArray(4096, 'x'));
        writeFile(m_path + QStringLiteral("-shm"), QByteArray(4096, 'x'));

        options.force = true;
        options.progrPassword = QStringLiteral("second");
        prepareDatabase(options);
        QVERIFY(!sideFilesLeft(m_path));
        QCOMPARE(checkDatabase(m_path), QString());
        const auto passwords = records(m_path, Tables::Passwords());
        QCOMPARE(passwords.size(), 1);
        QCOMPARE(passwords[0][0], QStringLiteral("second"));
    }

    // Whoever made the file and whatever its journal mode, --force leaves it alone while a program of
    // this system has it open, as it does while another program reads it in write-ahead-log mode;
    // through a link it looks at the file the link leads to.
    void forceRefusesAFileInUse_data() {
        QTest::addColumn<QString>("holder"); // a program of this system, "connection" or "outside"
        QTest::addColumn<bool>("rollbackJournal");
        QTest::addColumn<bool>("throughLink");
        // Orvanto and Settings name programs that are copied from the build folder and started
        // beside the database.
        QTest::newRow("Orvanto, rollback journal") << "Orvanto" << true << false;
        QTest::newRow("Settings, rollback journal") << "Settings" << true << false;
        QTest::newRow("Settings, write-ahead log") << "Settings" << false << false;
        QTest::newRow("connection, rollback journal, link") << "connection" << true << true;
        QTest::newRow("outside reader, write-ahead log, link") << "outside" << false << true;
    }
    void forceRefusesAFileInUse() {
        QFETCH(QString, holder);
        QFETCH(bool, rollbackJournal);
        QFETCH(bool, throughLink);
        // In the link rows, the database is real.mdb and m_path becomes a symbolic link to it;
        // otherwise both names are the same file.
        const QString real = throughLink ? inDir(QStringLiteral("real.mdb")) : m_path;
        PrepareOptions options;
        options.path = real;
        prepareDatabase(options);
        // The journal mode is switched only in the rows that ask for a rollback journal.
        if (rollbackJournal) // as sqlite3, a dump restored or VACUUM INTO leave it
            Database::open(real)->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // Header byte 18 is 1 after the switch to a rollback journal and 2 in write-ahead-log
        // mode, so this checks that each row got the mode it asks for.
        QCOMPARE(int(readAll(real).at(18)), rollbackJournal ? 1 : 2);
        // The link is made only in the rows that ask for one.
        QVERIFY(!throughLink || QFile::link(real, m_path));
        const QByteArray before = readAll(real);
        QProcess program;
        std::shared_ptr<Database> connection;
        // This file is opened only for the outside holder. Its lock lasts while this QFile keeps
        // the descriptor open, until the test returns.
        QFile sharedMemory(real + QStringLiteral("-shm"));
        if (holder == QLatin1String("connection")) {
            connection = Database::open(real);
        } else if (holder == QLatin1String("outside")) {
            // What a connection of another program holds: a read lock on the shared memory's dead-man byte.
            const struct flock lock = {F_RDLCK, SEEK_SET, 128, 1, 0};
            QVERIFY(sharedMemory.open(QIODevice::ReadWrite) && sharedMemory.resize(32768));
            // F_SETLK does not wait, so a lock held elsewhere fails the test at once. The lock
            // belongs to this test process, not to the tool's.
            QVERIFY(::fcntl(sharedMemory.handle(), F_SETLK, &lock) == 0);
        } else {
            // A real program beside its database waits at its gate, whose two data sources have it open.
            QVERIFY(QFile::copy(qEnvironmentVariable("ORVANTO_BIN_DIR") + QLatin1Char('/') + holder,
                                inDir(holder)));
            // The copy runs from the temporary folder. The wait ends when it holds two descriptors
            // on the real file, or after a minute, and its error output is shown if that never
            // happens.
            program.start(inDir(holder), {});
            QVERIFY2(
                QTest::qWaitFor([&] { return descriptorsOf(program.processId(), real, true) == 2; }, 60000),
                program.readAllStandardError().constData());
        }
        // The tool gets m_path, so in the link rows it has to follow the link to find who holds
        // real.mdb.
        forceIsRefusedAsOpen(m_path);
        QCOMPARE(readAll(real), before);
        // A link stays a link and a plain file stays plain; the refusal replaces neither.
        QCOMPARE(QFileInfo(m_path).isSymLink(), throughLink);
        // No half-built file is left beside the given path.
        QVERIFY(!QFileInfo::exists(m_path + QStringLiteral(".tmp")));
        program.close(); // kills it
    }

    void refusedOptionsLeaveNoFile_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("Progr") << "Progr";
        QTest::newRow("Settings") << "Settings";
        QTest::newRow("Look") << "Look";
    }

    // Each row sets one password to nine characters, while freshDatabase shows eight accepted. The
    // error text must name the field that was refused.
    void refusedOptionsLeaveNoFile() {
        QFETCH(QString, field);
        PrepareOptions options;
        options.path = m_path;
        const QString nine = QStringLiteral("123456789");
        if (field == QLatin1String("Progr"))
            options.progrPassword = nine;
        else if (field == QLatin1String("Settings"))
            options.settingsPassword = nine;
        else
            options.lookPassword = nine;
        try {
            prepareDatabase(options);
            // QFAIL returns from the test, so reaching it means no exception was thrown.
            QFAIL("a 9-character password was accepted");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(field), e.what());
        }
        // The refusal comes before any file is made, so neither the database nor a journal exists.
        QVERIFY(!QFileInfo::exists(m_path));
        QVERIFY(!sideFilesLeft(m_path));
    }

    void missingFolderAndFailedDemoLeaveNoFile() {
        PrepareOptions options;
        // The tool does not create a missing folder: the call fails and the folder is still
        // absent.
        options.path = inDir(QStringLiteral("no such folder/DataProg.mdb"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, prepareDatabase(options));
        QVERIFY(!QFileInfo::exists(inDir(QStringLiteral("no such folder"))));

        // A file where the demo folder should go makes the demo fail after the work has begun.
        writeFile(inDir(QStringLiteral("demo")), "in the way");
        options.path = m_path;
        options.demo = true;
        // Here the demo step fails after the database was already being built, and the partly made
        // database must not remain.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, prepareDatabase(options));
        QVERIFY(!QFileInfo::exists(m_path));
        QVERIFY(!sideFilesLeft(m_path));
        // The file that blocked the demo folder is left as it was.
        QCOMPARE(readAll(inDir(QStringLiteral("demo"))), QByteArray("in the way"));
    }

    // Whatever this machine has installed: every listed program can start here, every listed
    // category has one, and the pictures and launch records fit them.
    void demoData_data() {
        QTest::addColumn<bool>("withSettings");
        QTest::newRow("programs folder with Settings") << true;
        QTest::newRow("no programs folder") << false;
    }
    void demoData() {
        QFETCH(bool, withSettings);
        PrepareOptions options;
        options.path = m_path;
        options.demo = true;
        QString settings;
        if (withSettings) {
            // A folder holding an executable shell script named Settings acts as an installed
            // program folder given through programFolder.
            const QString folder = inDir(QStringLiteral("bin"));
            QVERIFY(QDir().mkpath(folder));
            settings = folder + QStringLiteral("/Settings");
            writeFile(settings, "#!/bin/sh\n");
            QVERIFY(QFile::setPermissions(settings, QFile::permissions(settings) | QFile::ExeOwner));
            options.programFolder = folder;
        }
        // The report counts what was put in, and each count must match the rows in the file.
        const PrepareReport report = prepareDatabaseWithReport(options);
        QCOMPARE(checkDatabase(m_path), QString());
        QCOMPARE(report.demoFolder, inDir(QStringLiteral("demo")));
        QVERIFY(!sideFilesLeft(m_path));

        const auto types = records(m_path, Tables::Types());
        // There are at most five categories, and each row names an absolute path to its picture.
        QVERIFY(types.size() <= 5);
        QCOMPARE(report.categories, int(types.size()));
        QStringList typeNames;
        for (const QStringList& t : types) {
            typeNames << t[0];
            QVERIFY2(QFileInfo(t[1]).isAbsolute(), qPrintable(t[1]));
            QImageReader reader(t[1]);
            // QImageReader takes the format from the file's content, so the picture must truly be
            // a BMP, 400 by 400.
            QCOMPARE(reader.format(), QByteArray("bmp"));
            const QImage picture = reader.read();
            QVERIFY2(!picture.isNull(), qPrintable(t[1]));
            QCOMPARE(picture.size(), QSize(400, 400));
            // Offset 28 of a BMP file is the little-endian bit-count field of its info header; 24
            // means three bytes per pixel.
            QCOMPARE(qFromLittleEndian<quint16>(readAll(t[1]).constData() + 28),
                     quint16(24)); // bits per pixel
        }
        // A set of the names as large as the list means no name repeats.
        QCOMPARE(QSet<QString>(typeNames.begin(), typeNames.end()).size(), typeNames.size());

        const auto programs = records(m_path, Tables::Programs());
        QCOMPARE(report.programs, int(programs.size()));
        QStringList programNames, paths;
        QSet<QString> usedTypes;
        // In each program row, index 0 (name) and 1 (company) must be non-empty, 2 must be a
        // listed category, 3 an absolute path to an executable file, and 4 a 48 by 48 icon.
        for (const QStringList& p : programs) {
            programNames << p[0];
            paths << p[3];
            QVERIFY(!p[0].isEmpty() && !p[1].isEmpty());
            QVERIFY2(typeNames.contains(p[2]), qPrintable(p[2]));
            usedTypes << p[2];
            const QFileInfo program(p[3]);
            QVERIFY2(program.isAbsolute() && program.isFile() && program.isExecutable(), qPrintable(p[3]));
            const QImage icon(p[4]);
            QVERIFY2(!icon.isNull(), qPrintable(p[4]));
            QCOMPARE(icon.size(), QSize(48, 48));
        }
        // Every used category is listed, so equal sizes mean each category has at least one
        // program.
        QCOMPARE(usedTypes.size(), typeNames.size());
        // The Settings script is listed exactly when a program folder was given, and it goes in
        // the category named on the next line.
        QCOMPARE(paths.contains(settings), withSettings);
        if (withSettings)
            QCOMPARE(programs[paths.indexOf(settings)][2], QStringLiteral("Утилиты"));

        const auto launches = records(m_path, Tables::Fixing());
        // There are three launch records, or as many as there are programs when there are fewer
        // than three.
        QCOMPARE(launches.size(), std::min<qsizetype>(3, programs.size()));
        QCOMPARE(report.launches, int(launches.size()));
        // Times are on a 24-hour clock with two digits for each part, from 00:00:00 to 23:59:59.
        const QRegularExpression time(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
        for (const QStringList& f : launches) {
            QVERIFY(programNames.contains(f[0]));
            // The date must parse as month-day-year, and the length of 10 (2+1+2+1+4) requires
            // every part at full width.
            QVERIFY2(QDate::fromString(f[1], QStringLiteral("MM-dd-yyyy")).isValid(), qPrintable(f[1]));
            QCOMPARE(f[1].size(), 10);
            QVERIFY2(time.match(f[2]).hasMatch(), qPrintable(f[2]));
        }
    }
};

QTEST_MAIN(TestPrepare)
#include "test_prepare.moc"

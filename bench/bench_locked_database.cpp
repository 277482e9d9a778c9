// How long a window stops answering while another program holds a lock on the database. A second
// process holds the lock: a write lock on a write-ahead-log file, or an EXCLUSIVE lock on a
// rollback-journal file, which keeps readers out as well. Meanwhile the chooser's "Запуск" is
// clicked three times, then "Назад" (answered "Да", to stay), and the launcher's gate takes
// "Принять". A watcher timer ticking every millisecond records the longest stretch in which the
// event loop did not turn. When the lock ends, "Назад" must store every launch that was kept back.
// Usage: bench_locked_database        (the holder runs as: bench_locked_database --hold DB MODE)

#include "BenchSupport.h"
#include "Controls.h"
#include "Database.h"
#include "FrmMain.h"
#include "FrmStart.h"
#include "MessageBoxes.h"
#include "PasswordGate.h"
#include "Platform.h"
#include "PrepareDatabase.h"
#include "Runtime.h"
#include "Schema.h"
#include "frmPassMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// The other program: takes the lock, says so, and keeps it until its input ends.
int runHolder(const QByteArray& path, const QByteArray& mode) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 2;
    const char* begin = mode == "exclusive" ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    if (sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK)
        return 3;
    std::puts("locked");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// The longest time between two turns of the event loop since the last reset.
class Watcher {
public:
    Watcher() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_timer.start();
    }
    void reset() {
        spin(20);
        m_longest = 0;
        m_sinceTick.restart();
    }
    // The longest stretch while `action` runs from the event loop and the loop settles after it.
    qint64 around(const std::function<void()>& action, int settleMs = 700) {
        reset();
        QTimer::singleShot(0, action);
        spin(settleMs);
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

class Holder {
public:
    Holder(const QString& path, const char* mode) {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--hold"), path, QString::fromLatin1(mode)});
        m_locked = m_process.waitForStarted() && m_process.waitForReadyRead(10000) &&
                   m_process.readLine().trimmed() == "locked";
    }
    ~Holder() { release(); }
    bool locked() const { return m_locked; }
    void release() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    bool m_locked = false;
};

QString database(const QTemporaryDir& dir, bool rollbackJournal) {
    const QString path = benchDatabase(dir);
    auto db = Database::open(path);
    db->insert(QStringLiteral("Types"), Tables::Types().fields, {QStringLiteral("Утилиты"), QString()});
    db->insert(QStringLiteral("Programs"), Tables::Programs().fields,
               {QStringLiteral("true"), QString(), QStringLiteral("Утилиты"), QStringLiteral("/bin/true"),
                QString()});
    db->exec(QStringLiteral("UPDATE Access SET MainProg = '1'; UPDATE Passwords SET Progr = 'pw'"));
    if (rollbackJournal)
        db->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    return path;
}

// The chooser and the gate of one database file, the lock taken in `mode` by another process.
void measure(QTextStream& out, const QString& title, bool rollbackJournal, const char* mode) {
    QTemporaryDir dir;
    const QString path = database(dir, rollbackJournal);
    setProgramFolderForTests(dir.path());
    MessageBoxes::reset();
    Watcher watcher;

    FrmMain& menu = rt::form<FrmMain>();
    rt::Show(menu);
    spin(100);
    QList<qint64> starts;
    qint64 back = -1;
    int stored = -1;
    bool locked = false;
    QTimer::singleShot(0, [&] {
        FrmStart& w = *rt::loaded<FrmStart>();
        spin(300); // the search finds the one program
        {
            Holder holder(path, mode);
            locked = holder.locked();
            for (int i = 0; i < 3; ++i)
                starts << watcher.around([&] { w.cmdOpen->click(); });
            MessageBoxes::setNextAnswer(rt::vbYes); // stay: the launches are kept
            back = watcher.around([&] { w.cmdBack->click(); });
        }
        w.cmdBack->click(); // the lock has ended: everything kept back is stored
        stored = int(Database::open(path)->count(QStringLiteral("Fixing")));
    });
    menu.cmdOpen->click(); // modal: returns when the chooser is closed
    rt::resetForTests();
    MessageBoxes::reset();

    PasswordGate& gate = frmPassMain();
    rt::Show(gate);
    spin(100);
    qint64 accept = -1;
    {
        Holder holder(path, mode);
        locked = locked && holder.locked();
        gate.txtPassword->insert(QStringLiteral("pw"));
        accept = watcher.around([&] { gate.cmdOk->click(); });
    }
    const QString outcome = rt::loaded<FrmMain>() ? QStringLiteral("admitted")
                            : MessageBoxes::asked().isEmpty()
                                ? QStringLiteral("NOTHING TOLD")
                                : QStringLiteral("told: ") + MessageBoxes::asked().first().prompt;
    rt::resetForTests();

    out << title << (locked ? "" : " (THE LOCK WAS NOT TAKEN)") << ":\n  \"Запуск\" x3: longest unanswered "
        << "stretch " << *std::max_element(starts.begin(), starts.end()) << " ms (";
    for (int i = 0; i < starts.size(); ++i)
        out << (i ? ", " : "") << starts[i];
    out << " ms); \"Назад\" before its question: " << back
        << " ms; launches stored once the lock ended: " << stored << " of 3\n  gate's \"Принять\": " << accept
        << " ms, " << outcome << "\n";
    out.flush();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && QByteArray(argv[1]) == "--hold")
        return runHolder(argv[2], argv[3]);
    QApplication app(argc, argv);
    rt::setQuitHandler([] {});
    MessageBoxes::setScripted(true);
    QTextStream out(stdout);
    measure(out, QStringLiteral("write-ahead-log file, another process holds a write lock"), false,
            "immediate");
    measure(out, QStringLiteral("rollback-journal file, another process holds an EXCLUSIVE lock"), true,
            "exclusive");
    return 0;
}

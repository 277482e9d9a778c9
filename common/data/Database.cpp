#include "Database.h"

#include "Schema.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each write of either program is one short transaction, over in a few milliseconds: this outlasts
// it by far, yet a window that meets a lock held for long answers again after half a second.
constexpr int kDefaultBusyTimeoutMs = 500;
int defaultBusyTimeoutMs = kDefaultBusyTimeoutMs;
bool openReadOnlyForTests = false;

// The program's allowance for waiting on other programs' locks, SQLite's and the file's own alike.
// It is drawn from by the first wait after the event loop turned and renewed when it turns again (a
// posted call runs then, in whichever loop runs). Without an application object no loop turns: each
// wait has it all. Only the program's one thread uses the database.
struct LockWaitAllowance {
    QDeadlineTimer until;
    bool drawn = false;

    qint64 left() {
        if (!QCoreApplication::instance())
            return defaultBusyTimeoutMs;
        if (!drawn) {
            drawn = true;
            until.setRemainingTime(defaultBusyTimeoutMs);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this] { renew(); }, Qt::QueuedConnection);
        }
        return until.remainingTime();
    }
    void renew() { drawn = false; }
};

LockWaitAllowance& lockWaitAllowance() {
    static LockWaitAllowance allowance;
    return allowance;
}

bool canWrite(const QString& path) {
    return !openReadOnlyForTests && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The preparation tool holds its exclusive lock for no longer than a rename takes.
constexpr qint64 kReplacementWaitMs = 500;

// SQLite keeps the -wal and -shm beside the file that a link leads to.
QString sideFileBase(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// The file itself, whatever link or name leads to it; SQLite tells files apart the same way.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

size_t qHash(const FileId& id, size_t seed = 0) noexcept {
    return qHashMulti(seed, quint64(id.device), quint64(id.inode));
}

std::optional<FileId> fileAt(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> fileOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int d) : fd(d) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int release() { return std::exchange(fd, -1); }
};

int openForLock(const QByteArray& path) {
    // Non-blocking: a pipe put in the file's place must not hang the program.
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// The last writer to close removes the -wal and -shm; a connection that could only read, whose
// first read failed (on a full disk) or whose file was renamed over leaves them behind. When this
// process made them or its file was replaced, the log is empty and no connection has the file open
// any more, they go.
void removeSideFilesLeftBehind(const QString& path) {
    const QString base = sideFileBase(path);
    const QByteArray wal = QFile::encodeName(base + QStringLiteral("-wal"));
    const QByteArray shm = QFile::encodeName(base + QStringLiteral("-shm"));
    if (!QFile::exists(QString::fromLocal8Bit(shm)))
        return;
    Database::whileUnused(path, [&] {
        // A log that still holds transactions is the only copy of them.
        if (QFileInfo(QString::fromLocal8Bit(wal)).size() != 0)
            return;
        ::unlink(wal.constData());
        ::unlink(shm.constData());
    });
}

// A failure that left everything as it was: the message says so, the reason alone does not.
DbError nothingChanged(const QString& reason, int code) {
    return DbError(reason + QStringLiteral(" Ничего не изменено."), code, reason);
}

// The file or its folder cannot be written, which both programs need.
DbError notWritable(const QString& path, int code) {
    // SQLite keeps its -wal and -shm beside the file, so the folder must be writable as well.
    if (code == SQLITE_READONLY_DIRECTORY || !canWrite(QFileInfo(sideFileBase(path)).absolutePath()))
        return nothingChanged(
            QStringLiteral(
                "В папку, где лежит файл базы данных %1, нельзя записывать: диск доступен только для "
                "чтения или у пользователя нет прав на запись в неё, а обеим программам нужно "
                "записывать в эту папку.")
                .arg(path),
            code);
    if (canWrite(path)) {
        // The -wal and -shm are made by whichever program opens the file first, with the mode of
        // that user's files: another user's may be read here, not written.
        const QString base = sideFileBase(path);
        for (const QString& side : {base + QStringLiteral("-wal"), base + QStringLiteral("-shm")})
            if (QFileInfo::exists(side) && !canWrite(side))
                return nothingChanged(
                    QStringLiteral("В файл %1 рядом с файлом базы данных %2 нельзя записывать: у "
                                   "пользователя нет прав на запись в него, а обеим программам нужно "
                                   "записывать в этот файл, пока они работают с базой данных.")
                        .arg(side, path),
                    code);
    }
    return nothingChanged(
        QStringLiteral("В файл базы данных %1 нельзя записывать: у пользователя нет прав на "
                       "запись в него, а обеим программам нужно записывать в этот файл.")
            .arg(path),
        code);
}

QString quoted(const QString& identifier) {
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

DbError::DbError(const QString& message, int code, const QString& reason)
    : std::runtime_error(message.toStdString()), m_code(code), m_reason(reason.isEmpty() ? message : reason) {
}

bool DbError::busy() const {
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool DbError::readOnly() const {
    return (m_code & 0xff) == SQLITE_READONLY;
}

DbError DbError::of(const QString& path, int code, int systemError) {
    // SQLite tells a full disk met while sizing the shared memory as a mere I/O error.
    if ((code & 0xff) == SQLITE_IOERR && (systemError == ENOSPC || systemError == EDQUOT))
        code = SQLITE_FULL;
    // SQLite's own texts are English and speak of its internals: the person is told of the file.
    QString sentence;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        sentence = QStringLiteral("Файл %1 держит заблокированным другая программа.");
        break;
    case SQLITE_READONLY:
        if (code == SQLITE_READONLY_DBMOVED)
            return nothingChanged(
                QStringLiteral("Файл базы данных %1 заменён другим файлом, пока программа работала с ним.")
                    .arg(path),
                code);
        return notWritable(path, code);
    case SQLITE_CANTOPEN: {
        const QFileInfo file(path);
        if (!file.exists() && !file.isSymLink())
            sentence = QStringLiteral("Файл базы данных %1 не найден.");
        else if (file.isDir())
            sentence = QStringLiteral("На месте файла базы данных %1 стоит папка.");
        else if (!file.isFile())
            sentence = QStringLiteral("Файл базы данных %1 не открывается.");
        else if (!file.isReadable())
            sentence = QStringLiteral("Нет прав на чтение файла базы данных %1.");
        else if (!canWrite(QFileInfo(sideFileBase(path)).absolutePath()))
            return notWritable(path, code); // SQLite cannot make its side files there
        else
            sentence = QStringLiteral("Файл базы данных %1 не открывается.");
        break;
    }
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        sentence = QStringLiteral("Файл %1 повреждён или не является базой данных.");
        break;
    case SQLITE_FULL:
        sentence = QStringLiteral("На диске с файлом %1 нет места.");
        break;
    case SQLITE_IOERR:
        sentence = QStringLiteral("Файл %1 не читается или не записывается: ошибка диска.");
        break;
    case SQLITE_CONSTRAINT:
        sentence = QStringLiteral("База данных %1 отказалась принять изменение.");
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        sentence = QStringLiteral("Нет прав на доступ к файлу %1.");
        break;
    default:
        return DbError(QStringLiteral("Ошибка базы данных в файле %1 (код %2).").arg(path).arg(code), code);
    }
    return DbError(sentence.arg(path), code);
}

// Each connection of this system holds a shared flock on its database file for as long as it is
// open, so that the preparation tool's exclusive attempt sees it whatever the journal mode. SQLite
// locks with fcntl, which on Linux does not meet flock. But closing any descriptor of a file drops
// all of the process's fcntl locks on it, SQLite's included: so a process keeps one descriptor per
// file, opened before its first connection to it and closed after its last one has closed.
class Database::FileLock {
public:
    enum class Attempt { Locked, OwnConnection, Busy, NoFile, Failed };
    // Locks the file now at `path` (flock `operation`, without waiting) through `fd`, a descriptor of
    // its own, and tells which file that is. A file this process has a connection to is not locked:
    // a descriptor of it must not be closed while the connection is open.
    static Attempt attempt(const QByteArray& path, int operation, Descriptor& fd, FileId& file);
    // The lock on the file at `path`, shared with this process's other connections to it; none when
    // there is no file there or it cannot be locked. Throws when the file is being replaced for longer
    // than a replacement takes, or than the program's allowance for waiting lets it wait.
    static std::shared_ptr<FileLock> take(const QString& path);

    FileLock(const FileId& file, int fd, bool madeSideFiles)
        : madeSideFiles(madeSideFiles), m_file(file), m_fd(fd) {}
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        locks().remove(m_file);
        ::close(m_fd);
        for (int fd : m_kept)
            ::close(fd);
    }

    // The file locked, which this process's connections to it have open.
    const FileId& file() const { return m_file; }
    // The -wal and -shm did not exist when this process first opened the file.
    const bool madeSideFiles;

private:
    static QHash<FileId, std::weak_ptr<FileLock>>& locks() {
        static QHash<FileId, std::weak_ptr<FileLock>> all;
        return all;
    }

    FileId m_file;
    int m_fd;
    QList<int> m_kept; // descriptors opened by chance while the file was held; closed with m_fd
};

Database::FileLock::Attempt Database::FileLock::attempt(const QByteArray& path, int operation, Descriptor& fd,
                                                        FileId& file) {
    for (int tries = 0; tries < 4; ++tries) {
        const std::optional<FileId> there = fileAt(path);
        if (!there)
            return errno == ENOENT ? Attempt::NoFile : Attempt::Failed;
        file = *there;
        if (!locks().value(file).expired())
            return Attempt::OwnConnection;
        fd.reset(); // of a file no connection of this process has open
        fd.fd = openForLock(path);
        if (fd.fd < 0) {
            if (errno == ENOENT)
                continue; // gone meanwhile
            return Attempt::Failed;
        }
        const std::optional<FileId> opened = fileOf(fd.fd);
        if (!opened)
            return Attempt::Failed;
        file = *opened;
        if (auto shared = locks().value(file).lock()) {
            shared->m_kept << fd.release(); // the path led to another file a moment ago
            return Attempt::OwnConnection;
        }
        if (::flock(fd.fd, operation | LOCK_NB) != 0)
            return errno == EWOULDBLOCK || errno == EINTR ? Attempt::Busy : Attempt::Failed;
        // The tool may have put a new file in place before this lock was taken.
        if (fileAt(path) == opened)
            return Attempt::Locked;
    }
    return Attempt::Busy; // the file keeps changing under the path
}

std::shared_ptr<Database::FileLock> Database::FileLock::take(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        Descriptor fd;
        FileId file;
        switch (attempt(name, LOCK_SH, fd, file)) {
        case Attempt::Locked: {
            auto lock = std::make_shared<FileLock>(file, fd.release(), !sideFilesBeside(path));
            locks().insert(file, lock);
            return lock;
        }
        case Attempt::OwnConnection:
            return locks().value(file).lock();
        case Attempt::Busy:
            break;
        case Attempt::NoFile:
        case Attempt::Failed:
            return nullptr; // SQLite tells what is wrong with the file; a disk without such locks goes on
        }
        const qint64 left = std::min(kReplacementWaitMs - waited.elapsed(), lockWaitAllowance().left());
        if (left <= 0)
            throw DbError::of(path, SQLITE_BUSY);
        QThread::msleep(ulong(std::min<qint64>(left, 2)));
    }
}

Database::Database(const QString& path) : m_path(path) {}

Database::~Database() {
    if (!m_db)
        return;
    const bool last = m_lock && m_lock.use_count() == 1;
    // SQLite's last close of a file that another was renamed over leaves its log beside the path,
    // where a connection to the new file would read it as its own. The process's last connection
    // folds the log into the old file first, so that the emptied log and shared memory go once
    // nobody uses them; another program still reading the old file keeps it (the checkpoint fails).
    const bool replaced = last && !fileStillAtPath();
    if (replaced) {
        sqlite3_busy_handler(m_db, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(m_db);
    if (!m_lock)
        return;
    const bool madeSideFiles = m_lock->madeSideFiles;
    m_lock.reset();
    if (last && (madeSideFiles || replaced))
        removeSideFilesLeftBehind(m_path);
}

void Database::openWith(int flags) {
    const QByteArray name = m_path.toUtf8();
    if (flags & SQLITE_OPEN_CREATE) {
        // Made here so that it is locked before SQLite opens it, as an existing file is.
        const int made =
            ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made >= 0)
            ::close(made);
    }
    m_lock = FileLock::take(m_path);
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const int err = m_db ? sqlite3_extended_errcode(m_db) : rc;
        const int systemError = m_db ? sqlite3_system_errno(m_db) : 0;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_lock.reset();
        throw DbError::of(m_path, err ? err : rc, systemError);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A field named in double quotes that is gone must fail, not read as its own name in quotes.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    setBusyTimeout(defaultBusyTimeoutMs);
}

std::shared_ptr<Database> Database::open(const QString& path) {
    // A folder, a pipe or a device in the file's place is no database; a pipe would even block the
    // first read. A link to a file is followed.
    const QFileInfo file(path);
    if ((file.exists() || file.isSymLink()) && !file.isFile())
        throw DbError::of(path, SQLITE_CANTOPEN);
    std::shared_ptr<Database> db(new Database(path));
    // A file this program cannot write is opened for reading, as SQLite would do by itself.
    db->openWith(canWrite(path) ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    return db;
}

std::shared_ptr<Database> Database::create(const QString& path) {
    std::shared_ptr<Database> db(new Database(path));
    db->openWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    return db;
}

void Database::setDefaultBusyTimeoutForTests(int ms) {
    defaultBusyTimeoutMs = ms < 0 ? kDefaultBusyTimeoutMs : ms;
    lockWaitAllowance().renew();
}

void Database::setOpenReadOnlyForTests(bool readOnly) {
    openReadOnlyForTests = readOnly;
}

void Database::setBusyTimeout(int ms) {
    m_busyTimeoutMs = ms;
    sqlite3_busy_handler(m_db, &Database::waitForLock, this);
}

int Database::waitForLock(void* self, int attempt) {
    auto* db = static_cast<Database*>(self);
    if (attempt == 0)
        db->m_waitingSince.start();
    const qint64 own = db->m_busyTimeoutMs - db->m_waitingSince.elapsed();
    if (own <= 0)
        return 0;
    const qint64 left = std::min(own, lockWaitAllowance().left());
    if (left <= 0)
        return 0;
    // Short naps at first: the other program's own writes are over in a few milliseconds.
    sqlite3_sleep(int(std::min<qint64>({left, attempt + 1, 10})));
    return 1;
}

// The lock is taken on the file at the path before SQLite opens it, and SQLite opens the file the
// lock holds: the one put in place meanwhile, if any, is then taken for a replacement.
bool Database::fileStillAtPath() const {
    return !m_lock || fileAt(QFile::encodeName(m_path)) == m_lock->file();
}

bool Database::sideFilesBeside(const QString& path) {
    const QString base = sideFileBase(path);
    return QFile::exists(base + QStringLiteral("-wal")) || QFile::exists(base + QStringLiteral("-shm"));
}

void Database::fail(int rc) const {
    const int err = m_db ? sqlite3_extended_errcode(m_db) : rc;
    throw DbError::of(m_path, err ? err : rc, m_db ? sqlite3_system_errno(m_db) : 0);
}

void Database::failOn(int rc, const QString& table, const QStringList& fields) {
    const int code = m_db && sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : rc;
    // SQLite tells a table or a field that is gone only as an error of the statement, in English.
    if (table.isEmpty() || (code & 0xff) != SQLITE_ERROR)
        fail(rc);
    QString missing;
    try {
        missing = Missing::partOf(*this, table, fields);
    } catch (const DbError&) {
    }
    throw missing.isEmpty() ? DbError::of(m_path, code) : DbError(missing, code);
}

Database::Statement Database::prepare(const QString& sql) {
    return prepareOn(QString(), {}, sql);
}

Database::Statement Database::prepareOn(const QString& table, const QStringList& fields, const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        failOn(rc, table, fields);
    return Statement(*this, stmt, table, fields);
}

Database::Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_table(std::move(other.m_table)),
      m_fields(std::move(other.m_fields)) {
    other.m_stmt = nullptr;
}

Database::Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void Database::Statement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const int rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        m_db->fail(rc);
}

void Database::Statement::bind(int index, qint64 value) {
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        m_db->fail(rc);
}

bool Database::Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // A table or field removed by another connection since the statement was made shows here.
    m_db->failOn(rc, m_table, m_fields);
}

QString Database::Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

qint64 Database::Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QStringList Database::tables() {
    Statement st = prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_'"));
    QStringList names;
    while (st.step())
        names << st.text(0);
    return names;
}

QStringList Database::columns(const QString& table) {
    Statement st = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    st.bind(1, table);
    QStringList names;
    while (st.step())
        names << st.text(0);
    return names;
}

QList<qint64> Database::rowids(const QString& table) {
    Statement st =
        prepareOn(table, {}, QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoted(table)));
    QList<qint64> ids;
    while (st.step())
        ids << st.integer(0);
    return ids;
}

qint64 Database::count(const QString& table) {
    Statement st = prepareOn(table, {}, QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table)));
    st.step();
    return st.integer(0);
}

std::optional<QStringList> Database::row(const QString& table, const QStringList& fields, qint64 rowid) {
    QStringList cols;
    for (const QString& f : fields)
        cols << quoted(f);
    const QString list = cols.isEmpty() ? QStringLiteral("rowid") : cols.join(QLatin1Char(','));
    Statement st = prepareOn(table, fields,
                             QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(list, quoted(table)));
    st.bind(1, rowid);
    if (!st.step())
        return std::nullopt;
    QStringList values;
    for (int i = 0; i < fields.size(); ++i)
        values << st.text(i);
    return values;
}

template <class F> auto Database::writeTransaction(F&& body) {
    int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    try {
        auto result = body();
        rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        return result;
    } catch (...) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

qint64 Database::insert(const QString& table, const QStringList& fields, const QStringList& values) {
    return writeTransaction([&] {
        QString sql;
        if (fields.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table));
        } else {
            QStringList cols, marks;
            for (int i = 0; i < fields.size(); ++i) {
                cols << quoted(fields[i]);
                marks << QStringLiteral("?%1").arg(i + 1);
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        }
        Statement st = prepareOn(table, fields, sql);
        for (int i = 0; i < fields.size(); ++i)
            st.bind(i + 1, values.value(i));
        st.step();
        return qint64(sqlite3_last_insert_rowid(m_db));
    });
}

bool Database::update(const QString& table, qint64 rowid, const QStringList& fields,
                      const QStringList& values) {
    if (fields.isEmpty())
        return true;
    return writeTransaction([&] {
        QStringList sets;
        for (int i = 0; i < fields.size(); ++i)
            sets << QStringLiteral("%1 = ?%2").arg(quoted(fields[i])).arg(i + 1);
        Statement st = prepareOn(table, fields,
                                 QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                     .arg(quoted(table), sets.join(QLatin1Char(',')))
                                     .arg(fields.size() + 1));
        for (int i = 0; i < fields.size(); ++i)
            st.bind(i + 1, values.value(i));
        st.bind(int(fields.size()) + 1, rowid);
        st.step();
        return sqlite3_changes(m_db) > 0;
    });
}

bool Database::remove(const QString& table, qint64 rowid) {
    return writeTransaction([&] {
        Statement st =
            prepareOn(table, {}, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoted(table)));
        st.bind(1, rowid);
        st.step();
        return sqlite3_changes(m_db) > 0;
    });
}

void Database::exec(const QString& sql) {
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

bool Database::inUse(const QString& path) {
    return !whileUnused(path, [] {});
}

bool Database::whileUnused(const QString& path, const std::function<void()>& action) {
    // The lock that every connection of this system holds on the file; this process's own
    // connections are known without it.
    Descriptor file;
    FileId id;
    const FileLock::Attempt attempt = FileLock::attempt(QFile::encodeName(path), LOCK_EX, file, id);
    if (attempt != FileLock::Attempt::Locked && attempt != FileLock::Attempt::NoFile)
        return false;
    // A connection of another program in write-ahead-log mode keeps a read lock on the dead-man byte
    // of the shared memory; one that begins meanwhile waits for this write lock.
    const QByteArray shm = QFile::encodeName(sideFileBase(path) + QStringLiteral("-shm"));
    Descriptor memory(::open(shm.constData(), O_RDWR | O_CLOEXEC));
    bool canHold = true;
    if (memory.fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // Made with the mode of a file this user may only read: the lock can be looked at, not taken.
        memory.fd = ::open(shm.constData(), O_RDONLY | O_CLOEXEC);
        canHold = false;
    }
    if (memory.fd < 0) {
        // Without shared memory no connection has the file open in write-ahead-log mode.
        if (errno != ENOENT)
            return false;
    } else {
        constexpr off_t deadManByte = 128;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = deadManByte;
        lock.l_len = 1;
        if (canHold ? ::fcntl(memory.fd, F_SETLK, &lock) != 0
                    : ::fcntl(memory.fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK)
            return false;
    }
    action();
    return true;
}

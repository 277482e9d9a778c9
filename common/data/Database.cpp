#include "Database.h"

#include "Schema.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each write of either program is one short transaction, over in a few milliseconds: this outlasts
// it by far, yet a window that meets a lock held for long answers again after half a second.
constexpr int kDefaultBusyTimeoutMs = 500;
int defaultBusyTimeoutMs = kDefaultBusyTimeoutMs;
bool openReadOnlyForTests = false;

// The program's allowance for waiting on other programs' locks. It is drawn from by the first wait
// after the event loop turned and renewed when it turns again (a posted call runs then, in whichever
// loop runs). Without an application object no loop turns: each wait has it all.
struct LockWaitAllowance {
    std::mutex mutex;
    QDeadlineTimer until;
    bool drawn = false;

    qint64 left() {
        if (!QCoreApplication::instance())
            return defaultBusyTimeoutMs;
        const std::lock_guard lock(mutex);
        if (!drawn) {
            drawn = true;
            until.setRemainingTime(defaultBusyTimeoutMs);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this] { renew(); }, Qt::QueuedConnection);
        }
        return until.remainingTime();
    }
    void renew() {
        const std::lock_guard lock(mutex);
        drawn = false;
    }
};

LockWaitAllowance& lockWaitAllowance() {
    static LockWaitAllowance allowance;
    return allowance;
}

bool canWrite(const QString& path) {
    return !openReadOnlyForTests && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// Connections of this process per file: the side files are looked at only when the last one closes.
QHash<QString, int>& openConnections() {
    static QHash<QString, int> counts;
    return counts;
}

// SQLite keeps the -wal and -shm beside the file that a link leads to.
QString sideFileBase(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// The last writer to close removes the -wal and -shm; a connection that could only read, or whose
// first read failed (on a full disk), leaves them behind. When this process made them, the log is
// empty and no connection has the file open any more, they go.
void removeSideFilesLeftBehind(const QString& path) {
    const QString base = sideFileBase(path);
    const QByteArray wal = QFile::encodeName(base + QStringLiteral("-wal"));
    const QByteArray shm = QFile::encodeName(base + QStringLiteral("-shm"));
    if (!QFile::exists(QString::fromLocal8Bit(shm)))
        return;
    Database::whileUnused(path, [&] {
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

Database::Database(const QString& path) : m_path(path) {}

Database::~Database() {
    if (!m_db)
        return;
    sqlite3_close_v2(m_db);
    if (--openConnections()[m_path] > 0)
        return;
    openConnections().remove(m_path);
    if (m_madeSideFiles)
        removeSideFilesLeftBehind(m_path);
}

void Database::openWith(int flags) {
    const QByteArray name = m_path.toUtf8();
    const QString base = sideFileBase(m_path);
    m_madeSideFiles =
        !QFile::exists(base + QStringLiteral("-wal")) && !QFile::exists(base + QStringLiteral("-shm"));
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const int err = m_db ? sqlite3_extended_errcode(m_db) : rc;
        const int systemError = m_db ? sqlite3_system_errno(m_db) : 0;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DbError::of(m_path, err ? err : rc, systemError);
    }
    ++openConnections()[m_path];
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
    db->noteFile();
    // A file this program cannot write is opened for reading, as SQLite would do by itself.
    db->openWith(canWrite(path) ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    return db;
}

std::shared_ptr<Database> Database::create(const QString& path) {
    std::shared_ptr<Database> db(new Database(path));
    db->noteFile();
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

// Before SQLite opens the file: a file put in place meanwhile is then taken for a replacement,
// never a replacement for the file open.
void Database::noteFile() {
    struct stat st {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
}

bool Database::fileStillAtPath() const {
    struct stat st {};
    return m_inode != 0 && ::stat(QFile::encodeName(m_path).constData(), &st) == 0 && st.st_dev == m_device &&
           st.st_ino == m_inode;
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
    // Locks are the process's own: they do not show this program's connections, and closing the
    // descriptor below would drop the locks those hold. So they are counted instead.
    const QFileInfo file(path);
    for (auto it = openConnections().cbegin(); it != openConnections().cend(); ++it)
        if (QFileInfo(it.key()) == file)
            return false;
    const QByteArray shm = QFile::encodeName(sideFileBase(path) + QStringLiteral("-shm"));
    const int fd = ::open(shm.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // Without shared memory no connection has the file open in write-ahead-log mode.
        if (errno != ENOENT)
            return false;
        action();
        return true;
    }
    // Each open connection keeps a read lock on the dead-man byte of the shared memory; one that
    // begins meanwhile waits for this write lock.
    constexpr off_t deadManByte = 128;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = deadManByte;
    lock.l_len = 1;
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        ::close(fd);
        return false;
    }
    try {
        action();
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return true;
}

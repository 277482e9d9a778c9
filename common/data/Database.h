#pragma once
// The one owner of an SQLite connection. Nothing else in the project includes sqlite3.h.
// Every value is bound as a parameter; table and field names come from code, never from data.

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A failure of the database layer: the message is meant for a person, in Russian.
class DbError : public std::runtime_error {
public:
    // `reason` is the sentence that says why; empty: the message is all of it.
    DbError(const QString& message, int code = 0, const QString& reason = QString());
    // The failure with SQLite's result code `code` on the file at `path`, told by its reason;
    // `systemError` is the errno behind it, which tells a full disk from other disk errors.
    static DbError of(const QString& path, int code, int systemError = 0);
    int code() const { return m_code; }
    QString message() const { return QString::fromUtf8(what()); }
    // Why it failed, without what it was doing: "Файл … держит заблокированным другая программа."
    const QString& reason() const { return m_reason; }
    bool busy() const;
    bool readOnly() const; // the file or its folder cannot be written

private:
    int m_code;
    QString m_reason;
};

class Database {
public:
    // Opens an existing file for reading and writing; never creates one.
    static std::shared_ptr<Database> open(const QString& path);
    // Creates a new file (the preparation tool only).
    static std::shared_ptr<Database> create(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return m_path; }
    // The longest this connection waits for another program's lock in one statement. All
    // connections of the program also share one allowance for such waits, renewed each time the
    // event loop turns: a handler that meets the lock twice does not keep its window waiting twice.
    void setBusyTimeout(int ms);
    // Whether the file now at the path is the one this connection opened (true when that cannot be
    // told). A file renamed over it (a restored copy put in place by hand) is read only by a new
    // connection, and only once none of this program is left on the old file: SQLite keeps a file's
    // -wal and -shm beside the path, where a connection to the new file would read them as its own.
    bool fileStillAtPath() const;
    // Whether a -wal or -shm lies beside the file at `path` (beside the file a link there leads to).
    static bool sideFilesBeside(const QString& path);

    QStringList tables();
    QStringList columns(const QString& table);
    QList<qint64> rowids(const QString& table);
    qint64 count(const QString& table);
    // The fields of one record as text (NULL as empty); nothing when the record is gone.
    std::optional<QStringList> row(const QString& table, const QStringList& fields, qint64 rowid);

    // Each write is one short transaction started with BEGIN IMMEDIATE.
    qint64 insert(const QString& table, const QStringList& fields, const QStringList& values);
    // Returns false when the record no longer exists (nothing is written then).
    bool update(const QString& table, qint64 rowid, const QStringList& fields, const QStringList& values);
    bool remove(const QString& table, qint64 rowid);

    // Runs a script of statements that take no parameters (schema set-up).
    void exec(const QString& sql);

    // Whether a connection, of this program or another, has the file at `path` (or the file a link
    // there leads to) open. Each connection of this system holds a shared lock on the file for as
    // long as it is open, whatever the journal mode; a connection of any other program shows only
    // in write-ahead-log mode, by the read lock it holds on the file's shared memory.
    static bool inUse(const QString& path);
    // Runs `action` unless such a connection has the file open now, holding off any of this system
    // that would begin to use it meanwhile (they then open the file found at `path` afterwards);
    // returns whether it ran. `action` may throw; it must not open the file itself.
    static bool whileUnused(const QString& path, const std::function<void()>& action);

    class Statement;

private:
    explicit Database(const QString& path);
    void openWith(int flags);
    [[noreturn]] void fail(int rc) const;
    // The same for a statement on `table` that uses `fields`: one that fails for want of the table or
    // a field is told as the start-up check tells it.
    [[noreturn]] void failOn(int rc, const QString& table, const QStringList& fields);
    Statement prepare(const QString& sql);
    Statement prepareOn(const QString& table, const QStringList& fields, const QString& sql);
    template <class F> auto writeTransaction(F&& body);
    static int waitForLock(void* self, int attempt);

    class FileLock;

    sqlite3* m_db = nullptr;
    QString m_path;
    std::shared_ptr<FileLock> m_lock; // shared by this process's connections to the same file
    int m_busyTimeoutMs = 0;
    QElapsedTimer m_waitingSince;

public:
    // Test seams
    // The busy timeout of connections opened from now on, and the program's allowance for waiting
    // in one turn of the event loop; a negative value restores the default.
    static void setDefaultBusyTimeoutForTests(int ms);
    // Opens as a program opens a file in a folder it cannot write (root can write any).
    static void setOpenReadOnlyForTests(bool readOnly);
};

// An RAII prepared statement; finalized when it goes out of scope.
class Database::Statement {
public:
    // `table` and `fields`: what it works on, to name a table or field that is gone.
    Statement(Database& db, sqlite3_stmt* stmt, const QString& table, const QStringList& fields)
        : m_db(&db), m_stmt(stmt), m_table(table), m_fields(fields) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();
    void bind(int index, const QString& text);
    void bind(int index, qint64 value);
    bool step(); // true while a row is ready
    QString text(int column) const;
    qint64 integer(int column) const;

private:
    Database* m_db;
    sqlite3_stmt* m_stmt;
    QString m_table; // empty for queries of the schema
    QStringList m_fields;
};

/*
 * Implements the helpers the window and data tests share. TestFolder builds a temporary folder
 * whose database comes from prepareDatabase. It points the program folder at it for its lifetime
 * and opens its own connection lazily for seeding and reading rows. resetRuntime returns the
 * global seams to scripted defaults. The widget helpers send real mouse and key events. later,
 * when, waitUntil, spin and settle post calls and run event loops, so steps reach nested modal
 * windows. descriptorsOf, failureOf and fileBytes let tests inspect open files, thrown errors and
 * written files.
 */
#include "TestSupport.h"

#include "Controls.h"
#include "Database.h"
#include "FileDialog.h"
#include "MessageBoxes.h"
#include "Platform.h"
#include "Runtime.h"
#include "Schema.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>

TestFolder::TestFolder(PrepareOptions options) {
    // Any path passed in the options is overridden, so the database always lands in this folder as
    // DataProg.mdb.
    options.path = dbPath();
    prepareDatabase(options);
    setProgramFolderForTests(path());
}

TestFolder::~TestFolder() {
    // The test's connection closes before the program folder is cleared. The temporary directory
    // is removed only afterwards, as members are destroyed after this body.
    m_db.reset();
    setProgramFolderForTests(QString());
}

QString TestFolder::dbPath() const {
    return m_dir.path() + QStringLiteral("/DataProg.mdb");
}

Database& TestFolder::db() {
    // The connection opens on first use and is reused. replaceDatabase resets it, so the next call
    // opens the new file.
    if (!m_db)
        m_db = Database::open(dbPath());
    return *m_db;
}

namespace {
// The fields the programs use, in table order (not the record number the schema adds).
QStringList fieldsOf(Database& d, const QString& table) {
    const QStringList fields = Tables::fieldsOf(table);
    // The schema's field list is preferred. A table the schema does not list falls back to the
    // database's own columns.
    return fields.isEmpty() ? d.columns(table) : fields;
}
} // namespace

void TestFolder::fill(const QString& table, const QList<QStringList>& rows) {
    Database& d = db();
    // Every row is removed by rowid first, so an empty rows list leaves the table empty.
    for (qint64 id : d.rowids(table))
        d.remove(table, id);
    const QStringList fields = fieldsOf(d, table);
    for (const QStringList& r : rows)
        d.insert(table, fields.mid(0, r.size()), r);
}

QList<QStringList> TestFolder::rows(const QString& table) {
    Database& d = db();
    const QStringList fields = fieldsOf(d, table);
    QList<QStringList> out;
    for (qint64 id : d.rowids(table))
        out << d.row(table, fields, id).value_or(QStringList());
    return out;
}

void TestFolder::setAccess(const QString& mainProg, const QString& settings, const QString& password) {
    fill(QStringLiteral("Access"), {{mainProg, settings, password}});
}

void TestFolder::setPasswords(const QString& progr, const QString& settings, const QString& look) {
    fill(QStringLiteral("Passwords"), {{progr, settings, look}});
}

void TestFolder::replaceDatabase(const QString& code, const QString& password) {
    // The connection is closed before the file it uses is replaced.
    m_db.reset();
    PrepareOptions o;
    o.path = path() + QStringLiteral("/new.mdb");
    o.mainProgCode = o.settingsCode = o.passwordCode = code;
    o.progrPassword = o.settingsPassword = o.lookPassword = password;
    prepareDatabase(o);
    // The new file is prepared inside the same folder, so std::rename stays within one filesystem.
    // On failure, QVERIFY records it and returns from this function.
    QVERIFY(std::rename(QFile::encodeName(o.path).constData(), QFile::encodeName(dbPath()).constData()) == 0);
}

QString TestFolder::markerScript(const QString& name, const QString& marker) {
    const QString file = path() + QLatin1Char('/') + name;
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    // Each run of the script appends one "started" line to the marker file. The marker path sits
    // in single quotes for the shell.
    f.write(QStringLiteral("#!/bin/sh\necho started >> '%1'\n").arg(marker).toUtf8());
    f.close();
    // The execute bit is added for the owner so the script can be launched directly.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return file;
}

void resetRuntime() {
    rt::resetForTests();
    // Quitting runs a do-nothing handler, so a program ending under test leaves the test process
    // running.
    rt::setQuitHandler([] {});
    MessageBoxes::reset();
    MessageBoxes::setScripted(true);
    FileDialog::reset();
    FileDialog::setScripted(true);
    Database::setDefaultBusyTimeoutForTests(-1);
    setClockForTests({});
    resetPictureCacheForTests();
}

void stopTimers(Form& form) {
    for (Timer* t : form.findChildren<Timer*>())
        t->stop();
}

Form* shownOnTop(const QString& name) {
    Form* f = rt::loadedForm(name);
    // All three conditions must hold: the form is loaded, visible, and the last one activated.
    return f && f->isVisible() && rt::lastActivated() == name ? f : nullptr;
}

bool waitForRealTicks(Timer& timer, std::function<void()> handler, int count) {
    // The counter sits in a shared_ptr because the tick handler outlives this call.
    auto ticks = std::make_shared<int>(0);
    timer.onTick([ticks, handler = std::move(handler)] {
        ++*ticks;
        handler();
    });
    timer.setInterval(timer.interval());
    // This returns false when the ticks do not reach count within waitUntil's default 10 s.
    return waitUntil([&] { return *ticks >= count; });
}

QStringList prompts() {
    QStringList out;
    for (const auto& a : MessageBoxes::asked())
        out << a.prompt;
    return out;
}

bool askedToStay(const QStringList& parts) {
    const QList<MessageBoxes::Asked>& asked = MessageBoxes::asked();
    // When no box was asked, the size check fails first, so asked[0] is never read below.
    bool ok = asked.size() == 1 && asked[0].buttons == rt::vbYesNo && asked[0].title == rt::programTitle();
    for (const QString& part : parts)
        ok = ok && asked[0].prompt.contains(part);
    if (!ok)
        qWarning("asked: %s", qPrintable(prompts().join(QStringLiteral("\n---\n"))));
    return ok;
}

void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void clickArrow(DataControl* navigator, DataControl::Arrow arrow) {
    // With None the click lands in the middle of the whole navigator rather than on an arrow.
    const QPoint at =
        arrow == DataControl::None ? navigator->rect().center() : navigator->arrowRect(arrow).center();
    QTest::mouseClick(navigator, Qt::LeftButton, {}, at);
}

QString writePicture(const QString& folder, const QString& name, QColor colour, QSize size,
                     const char* format) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    const QString path = folder + QLatin1Char('/') + name;
    // The image's save result is not checked; the path is returned either way.
    image.save(path, format);
    return path;
}

QColor centre(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

QWidget* nextTabStop(QWidget* widget) {
    QWidget* w = widget->nextInFocusChain();
    // The walk stops at the first control that takes Tab focus and is shown within its window and
    // enabled. When none qualifies, it comes round to the widget itself and returns it.
    while (w != widget &&
           !((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(widget->window()) && w->isEnabled()))
        w = w->nextInFocusChain();
    return w;
}

void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void later(std::function<void()> step) {
    // The queued call runs whenever any event loop next handles posted events, including a modal
    // dialog's own loop.
    QMetaObject::invokeMethod(qApp, std::move(step), Qt::QueuedConnection);
}

void when(std::function<bool()> ready, std::function<void()> step) {
    // The timer and the function live in shared_ptrs that every posted copy shares. Clearing *poll
    // therefore makes any copy still queued do nothing.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        if (ready()) {
            step();
            *poll = nullptr;
        } else if (started->elapsed() > 10000) {
            qWarning("step never became ready; ending the program");
            rt::End();
            *poll = nullptr;
        } else {
            // A 1 ms sleep between polls keeps the loop from spinning at full speed.
            QThread::msleep(1);
            later([poll] {
                if (*poll)
                    (*poll)();
            });
        }
    };
    later([poll] { (*poll)(); });
}

void dismissNextQuestion(Dismiss how) {
    if (how == Dismiss::Scripted)
        return MessageBoxes::setNextAnswer(MessageBoxes::Dismissed);
    // Turning scripting off lets the next box be shown for real. Scripting is turned back on
    // before the box is dismissed, so later boxes are scripted again.
    MessageBoxes::setScripted(false);
    const auto box = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
    when([box] { return box() && box()->isVisible(); },
         [box, how] {
             MessageBoxes::setScripted(true);
             if (how == Dismiss::CloseBox)
                 box()->close();
             else
                 QTest::keyClick(box()->focusWidget() ? box()->focusWidget() : box(), Qt::Key_Escape);
         });
}

bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    // Time is checked before each 5 ms spin, so the wait can run about one spin past ms.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        spin(5);
    }
    return true;
}

void spin(int ms) {
    // A real event loop: processEvents() called from inside a posted call does not deliver the
    // calls posted after it, an event loop does.
    QEventLoop loop;
    // With ms 0 the loop quits after handling what is already posted.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void settle() {
    spin(0);
    // Calls posted during the first pass are delivered in the second.
    spin(0);
}

int descriptorsOf(qint64 pid, const QString& path, bool readWrite) {
    // The count relies on Linux /proc. Each fd entry is a link to its file, and fdinfo holds its
    // open flags.
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    // The last octal digit of the flags holds the access mode. A 2 or a 6 both carry O_RDWR.
    const QRegularExpression readWriteFlags(QStringLiteral("flags:\\s*[0-7]*[26]\n")); // O_RDWR
    int count = 0;
    for (const QString& fd : QDir(proc + QStringLiteral("fd"))
                                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        QFile info(proc + QStringLiteral("fdinfo/") + fd);
        count +=
            QFile::symLinkTarget(proc + QStringLiteral("fd/") + fd) == QFileInfo(path).canonicalFilePath() &&
            (!readWrite || (info.open(QIODevice::ReadOnly) &&
                            readWriteFlags.match(QString::fromLatin1(info.readAll())).hasMatch()));
    }
    return count;
}

DbError failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DbError& e) {
        // Only a DbError is caught; any other exception passes through to the caller.
        return e;
    }
    return DbError(QStringLiteral("nothing failed"));
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // An empty file gives the same empty result as one that cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

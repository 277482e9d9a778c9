// The program chooser: its window, the search step and its four states, the icon reload, the
// program start and the launch log, also when the log cannot be stored at once.

#include "BuiltinPictures.h"
#include "Database.h"
#include "FrmMain.h"
#include "FrmStart.h"
#include "MessageBoxes.h"
#include "Platform.h"
#include "Runtime.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QtTest>
#include <cstdlib>
#include <ctime>

namespace {

// The three status texts the chooser's status label can show: ready, searching, and given up. The
// ready text stands both for a found program and for a table with nothing to search. The verify
// helpers compare against these texts exactly.
const QString Ready = QStringLiteral("Статус: Готово.");
const QString Searching = QStringLiteral("Статус: Идет поиск.");
const QString GivenUp = QStringLiteral("Статус: Поиск не дал результатов.");

// Builds one Programs row in the order the rows are filled: name, company, type, directory, icon.
// Index 4 is the icon path, which the icon tests overwrite. The directory is the command a start
// runs. The parameters put type before directory so most calls need only a name and a type.
QStringList prog(const QString& name, const QString& type, const QString& dir = QString(),
                 const QString& icon = QString(), const QString& company = QString()) {
    return {name, company, type, dir, icon};
}

// Filler rows named p0 to p(n-1), all of one type that no test searches for. Each one therefore
// costs the search exactly one mismatching step, which lets the tests count steps by record
// position.
QList<QStringList> others(int n, const QString& type = QStringLiteral("Другое")) {
    QList<QStringList> rows;
    for (int i = 0; i < n; ++i)
        rows << prog(QStringLiteral("p%1").arg(i), type);
    return rows;
}

// A plain 48×48 PNG of one colour. Tests read a pixel back to tell which file the icon timer last
// loaded.
QString writeIcon(const QString& folder, const QString& name, QColor colour) {
    return writePicture(folder, name, colour, {48, 48}, "PNG");
}

// The menu with one category, then the chooser shown over it and activated, its timers stopped so
// that each test runs the steps itself.
FrmStart& openChooser(TestFolder& folder, const QString& category) {
    // The category becomes the only Types row, with its second field left empty.
    folder.fill(QStringLiteral("Types"), {{category, QString()}});
    // The menu must exist before the chooser is shown, because the chooser takes its category and
    // picture from the menu when activated. Its timers are stopped so nothing on it runs during
    // the test.
    stopTimers(rt::form<FrmMain>());
    return openForm<FrmStart>();
}

// The chooser on the one program of its category, a script that leaves `marker` when started.
FrmStart& openChooserOnAStartableProgram(TestFolder& folder, const QString& marker) {
    // The marker script is stored as the program's directory, the field a start runs, so a start
    // can be detected by the marker file appearing.
    const QString script = folder.markerScript(QStringLiteral("prog.sh"), marker);
    folder.fill(QStringLiteral("Programs"), {prog(QStringLiteral("Сапёр"), QStringLiteral("Игры"), script)});
    return openChooser(folder, QStringLiteral("Игры"));
}

// Each tick of Timer1 is one search step, run at once on this thread. The number of ticks is
// therefore the exact number of steps the assertions count.
void steps(FrmStart& w, int n) {
    for (int i = 0; i < n; ++i)
        w.Timer1->tick();
}

// DataControl::None clicks the navigator's caption. That moves no record but still counts as a
// press, which resets FindCount to zero.
void pressNavigator(FrmStart& w, DataControl::Arrow arrow) {
    clickArrow(w.DatChange, arrow);
}

// shown needs all three widgets visible and hidden needs none. A half-visible mix fails both, so
// the verify helpers catch partial states.
bool shown(FrmStart& w) {
    return w.lblName->isVisibleTo(&w) && w.lblComp->isVisibleTo(&w) && w.ImgIcon->isVisibleTo(&w);
}
bool hidden(FrmStart& w) {
    return !w.lblName->isVisibleTo(&w) && !w.lblComp->isVisibleTo(&w) && !w.ImgIcon->isVisibleTo(&w);
}

// The state after a match, and also when the table is empty: pointer value 0, start enabled, ready
// text, name, company and icon visible, navigator enabled, step timer still at 10 ms.
void verifyOpened(FrmStart& w) {
    QCOMPARE(w.MousePointer(), 0);
    QVERIFY(w.cmdOpen->isEnabled());
    QCOMPARE(w.LblStatus->text(), Ready);
    QVERIFY(shown(w));
    QVERIFY(w.DatChange->isEnabled());
    QCOMPARE(w.Timer1->interval(), 10);
}
// While a step has just mismatched: pointer value 11, start disabled, labels hidden. The navigator
// stays usable so a press can reset the count.
void verifySearching(FrmStart& w) {
    QCOMPARE(w.MousePointer(), 11);
    QVERIFY(!w.cmdOpen->isEnabled());
    QCOMPARE(w.LblStatus->text(), Searching);
    QVERIFY(hidden(w));
    QVERIFY(w.DatChange->isEnabled());
    QCOMPARE(w.Timer1->interval(), 10);
}
void verifyFound(FrmStart& w, const QString& name) {
    QCOMPARE(w.lblName->text(), name);
    verifyOpened(w);
}
// Unlike searching, giving up returns the pointer to 0 but also disables the navigator. It sets
// the step timer's interval to 0 and stops it, so no further step runs.
void verifyGivenUp(FrmStart& w) {
    QCOMPARE(w.MousePointer(), 0);
    QVERIFY(!w.cmdOpen->isEnabled());
    QCOMPARE(w.LblStatus->text(), GivenUp);
    QVERIFY(hidden(w));
    QVERIFY(!w.DatChange->isEnabled());
    QCOMPARE(w.Timer1->interval(), 0);
    QVERIFY(!w.Timer1->isActive());
}

// The clock, stepping one second at each reading.
void steppingClock(QDateTime from) {
    // The time sits behind a shared_ptr so every copy of the stored lambda advances the same
    // value. Example: reads return from, then from+1 s, then from+2 s. A date read followed by a
    // time read across midnight therefore gets the old day and 00:00:00.
    auto t = std::make_shared<QDateTime>(from);
    setClockForTests([t] {
        const QDateTime now = *t;
        *t = t->addSecs(1);
        return now;
    });
}

} // namespace

// Each private slot is one test; QtTest runs init before it and cleanup after it.
class TestFrmStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Neither the log's forms nor the count's text may follow the regional settings.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        qputenv("TZ", "Asia/Kathmandu");
        // tzset makes the C runtime reread TZ after qputenv changed it.
        tzset();
    }
    // Resetting on both sides means forms, answers and test clocks left by one test, or by a
    // mid-test reset, do not reach the next.
    void init() { resetRuntime(); }
    void cleanup() { resetRuntime(); }

    void windowAsDesigned() {
        TestFolder folder;
        // rt::form gives the chooser without showing it, so the checks see its designed state
        // before any activation or step.
        FrmStart& w = rt::form<FrmStart>();
        QCOMPARE(w.windowTitle(), QStringLiteral("Выбор программы"));
        // Designed sizes are in twips; twips() converts them to the pixels the widgets use.
        QCOMPARE(w.size(), QSize(twips(6840), twips(4125)));
        QVERIFY(w.hasCloseBox());

        // Looking each child up by object name and comparing it to the member proves the member
        // points at the named widget.
        QCOMPARE(child<DataControl>(&w, "Data1"), w.Data1);
        QCOMPARE(w.Data1->RecordSource(), QStringLiteral("Fixing"));
        QVERIFY(!w.Data1->ReadOnly());
        QVERIFY(!w.Data1->isVisibleTo(&w));
        QCOMPARE(w.Data1->DatabaseName, DatabasePath());
        QCOMPARE(child<DataControl>(&w, "DatChange"), w.DatChange);
        QCOMPARE(w.DatChange->RecordSource(), QStringLiteral("Programs"));
        QVERIFY(w.DatChange->ReadOnly());
        QVERIFY(w.DatChange->isVisibleTo(&w));
        // The navigator's caption is the title padded on the left with 15 spaces.
        QCOMPARE(w.DatChange->caption(), QString(15, QLatin1Char(' ')) + QStringLiteral("Выбор программы"));
        QCOMPARE(w.DatChange->toolTip(), QStringLiteral("Выбор программы"));
        QCOMPARE(w.DatChange->DatabaseName, DatabasePath());
        QCOMPARE(w.DatChange->geometry(), QRect(twips(120), twips(2640), twips(6660), twips(465)));

        QCOMPARE(child<Timer>(&w, "Timer1")->interval(), 10);
        QCOMPARE(child<Timer>(&w, "Timer2")->interval(), 50);

        QCOMPARE(child<CommandButton>(&w, "cmdOpen")->text(), QStringLiteral("Запуск"));
        QCOMPARE(w.cmdOpen->toolTip(), QStringLiteral("Запустить программу"));
        QCOMPARE(w.cmdOpen->geometry(), QRect(twips(3360), twips(3120), twips(3375), twips(495)));
        QCOMPARE(child<CommandButton>(&w, "cmdBack")->text(), QStringLiteral("Назад"));
        QCOMPARE(w.cmdBack->toolTip(), QStringLiteral("В главное меню"));
        QCOMPARE(w.cmdBack->geometry(), QRect(twips(120), twips(3120), twips(3255), twips(495)));
        // Focus starts on the back button, not on start.
        QCOMPARE(w.initialFocus(), w.cmdBack);

        // One label's designed binding: its data source, its field, and whether it is visible.
        struct Bound {
            const char* name;
            DataControl* source;
            const char* field;
            bool visible;
        };
        // Only company and name are visible. The three log fields bound to Data1, and the other
        // DatChange fields, are hidden labels that the code reads.
        for (const Bound& b :
             {Bound{"lblfixTime", w.Data1, "FixTime", false}, Bound{"lblFixDate", w.Data1, "FixDate", false},
              Bound{"lblFixName", w.Data1, "Name", false}, Bound{"lblIconCat", w.DatChange, "IconDir", false},
              Bound{"LblType", w.DatChange, "Type", false}, Bound{"lblComp", w.DatChange, "Company", true},
              Bound{"lblDir", w.DatChange, "Directory", false},
              Bound{"lblName", w.DatChange, "Name", true}}) {
            Label* l = child<Label>(&w, b.name);
            QVERIFY2(l, b.name);
            QCOMPARE(l->dataSource(), b.source);
            QCOMPARE(l->dataField(), QString::fromLatin1(b.field));
            QCOMPARE(l->isVisibleTo(&w), b.visible);
        }
        // lblFind is unbound and hidden: the search step writes the count into it as text.
        QVERIFY(!child<Label>(&w, "lblFind")->isVisibleTo(&w));
        QVERIFY(!w.lblFind->dataSource());
        QVERIFY(!w.lblCategories->dataSource());
        QVERIFY(!w.LblStatus->dataSource());
        QCOMPARE(w.LblStatus->text(), Ready);
        QVERIFY(w.LblStatus->alignment() & Qt::AlignHCenter);

        QCOMPARE(w.lblComp->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(w.lblComp->font().pointSizeF(), 24.0);
        QVERIFY(w.lblComp->font().bold());
        QCOMPARE(w.lblComp->palette().color(QPalette::WindowText), QColor(0, 0, 192));
        QVERIFY(w.lblComp->alignment() & Qt::AlignHCenter);
        QCOMPARE(w.lblComp->geometry(), QRect(twips(1200), twips(720), twips(5535), twips(495)));
        QCOMPARE(w.lblName->font().family(), QStringLiteral("Courier"));
        QCOMPARE(w.lblName->font().pointSizeF(), 15.0);
        QVERIFY(w.lblName->alignment() & Qt::AlignHCenter);
        QCOMPARE(w.lblName->geometry(), QRect(twips(960), twips(1560), twips(5775), twips(975)));
        QCOMPARE(w.LblStatus->font().pointSizeF(), 9.75);
        QCOMPARE(w.lblCategories->geometry(), QRect(twips(120), twips(120), twips(3015), twips(255)));

        // Before the first icon reload the images show the built-in pictures.
        QCOMPARE(child<Image>(&w, "ImgIcon")->picture(), BuiltinPictures::genericProgramIcon());
        QCOMPARE(w.ImgIcon->geometry(), QRect(twips(120), twips(1800), twips(720), twips(720)));
        QCOMPARE(child<Image>(&w, "ImgCatName")->picture(), BuiltinPictures::categoryPlaceholder());
        QCOMPARE(w.ImgCatName->geometry(), QRect(twips(120), twips(480), twips(1005), twips(1005)));
        // A chooser that was never shown already passes the opened checks.
        verifyOpened(w);
    }

    void activationTakesTheMenusCategory() {
        TestFolder folder;
        folder.fill(QStringLiteral("Types"), {{QStringLiteral("Игры"), QString()}});
        FrmMain& menu = rt::form<FrmMain>();
        stopTimers(menu);
        QImage picture(400, 400, QImage::Format_RGB32);
        picture.fill(Qt::green);
        menu.ImgPicture->setPicture(picture);
        FrmStart& w = rt::form<FrmStart>();
        stopTimers(w);
        // A nonzero count set before showing proves that activation resets it to zero.
        w.FindCount = 7;
        rt::Show(w);
        settle();
        QCOMPARE(w.lblCategories->text(), QStringLiteral("Игры"));
        // Comparing cacheKey checks that the chooser holds the menu's picture itself, not another
        // image that merely looks the same.
        QCOMPARE(w.ImgCatName->picture().cacheKey(), picture.cacheKey());
        QCOMPARE(w.FindCount, quint64(0));

        // Without the menu: no category and no picture.
        resetRuntime();
        FrmStart& alone = openForm<FrmStart>();
        QCOMPARE(alone.lblCategories->text(), QString());
        QVERIFY(alone.ImgCatName->picture().isNull());
    }

    // Three steps all land on a matching first record. A match never moves or counts, so FindCount
    // stays 0 and lblFind is never written.
    void firstRecordOfTheCategoryIsFoundWithoutCounting() {
        TestFolder folder;
        folder.fill(QStringLiteral("Programs"),
                    QList<QStringList>{prog(QStringLiteral("Сапёр"), QStringLiteral("Игры"))} + others(2));
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        steps(w, 3);
        verifyFound(w, QStringLiteral("Сапёр"));
        QCOMPARE(w.FindCount, quint64(0));
        QCOMPARE(w.lblFind->text(), QString());
    }

    // Trace over p0, p1, Сапёр: step 1 mismatches at p0, writes the count before adding one ("0"),
    // makes it 1 and moves to p1. Step 2 writes "1", makes the count 2 and moves onto Сапёр. Later
    // steps match and change nothing.
    void searchStepsForwardThenHolds() {
        TestFolder folder;
        folder.fill(QStringLiteral("Programs"),
                    others(2) + QList<QStringList>{prog(QStringLiteral("Сапёр"), QStringLiteral("Игры"))});
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        steps(w, 1);
        verifySearching(w);
        QCOMPARE(w.lblFind->text(), QStringLiteral("0"));
        QCOMPARE(w.FindCount, quint64(1));
        QCOMPARE(w.lblName->text(), QStringLiteral("p1"));
        steps(w, 1);
        verifySearching(w);
        QCOMPARE(w.lblFind->text(), QStringLiteral("1"));
        QCOMPARE(w.lblName->text(), QStringLiteral("Сапёр"));
        steps(w, 5);
        verifyFound(w, QStringLiteral("Сапёр"));
        QCOMPARE(w.FindCount, quint64(2));
        // The comparison is exact: another letter case is another category.
        resetRuntime();
        // The menu is gone after the reset, so openChooser creates it again with this category.
        FrmStart& other = openChooser(folder, QStringLiteral("игры"));
        steps(other, 3);
        verifySearching(other);
    }

    void categoryWithoutProgramsGivesUpInThe101stMismatch() {
        TestFolder folder;
        const QString icon = writeIcon(folder.path(), QStringLiteral("p.png"), Qt::red);
        QList<QStringList> rows = others(3);
        // Only p2, the record current at give-up, has an icon. A red pixel after give-up therefore
        // proves the reload still ran.
        rows[2][4] = icon;
        folder.fill(QStringLiteral("Programs"), rows);
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        // After 100 mismatches the count is 100 and the search still goes on.
        steps(w, 100);
        verifySearching(w);
        QCOMPARE(w.FindCount, quint64(100));
        steps(w, 1);
        verifyGivenUp(w);
        // The label shows the count before the increment, so the 101st step writes "100" and makes
        // the count 101.
        QCOMPARE(w.lblFind->text(), QStringLiteral("100"));
        QCOMPARE(w.FindCount, quint64(101));
        // One record per step, back to the first after the last: 101 steps over 3 records.
        QCOMPARE(w.lblName->text(), QStringLiteral("p2"));
        // No step runs any more, the disabled navigator takes no press, the icon still reloads.
        w.Timer1->setInterval(0);
        pressNavigator(w, DataControl::None);
        QCOMPARE(w.FindCount, quint64(101));
        QCOMPARE(w.Timer2->interval(), 50);
        w.Timer2->tick();
        QCOMPARE(w.ImgIcon->picture().pixelColor(0, 0), QColor(Qt::red));
        QVERIFY(!w.ImgIcon->isVisibleTo(&w));
    }

    void realTimersGiveUpAndKeepReloadingTheIcon() {
        TestFolder folder;
        const QString icon = writeIcon(folder.path(), QStringLiteral("p.png"), Qt::red);
        QList<QStringList> rows = others(3);
        // Every row has the icon, so whichever record the real timers stop on, the reload turns it
        // red.
        for (QStringList& r : rows)
            r[4] = icon;
        folder.fill(QStringLiteral("Programs"), rows);
        folder.fill(QStringLiteral("Types"), {{QStringLiteral("Игры"), QString()}});
        stopTimers(rt::form<FrmMain>()); // the chooser's own timers run for real
        FrmStart& w = rt::form<FrmStart>();
        rt::Show(w);
        // waitUntil polls while the real 10 ms timer steps; giving up takes at least 101 ticks.
        QVERIFY(waitUntil([&] { return w.LblStatus->text() == GivenUp; }));
        verifyGivenUp(w);
        QCOMPARE(w.FindCount, quint64(101));
        QVERIFY(w.Timer2->isActive());
        QVERIFY(waitUntil([&] { return w.ImgIcon->picture().pixelColor(0, 0) == QColor(Qt::red); }));
        // The icon timer runs on; no search step does.
        QVERIFY(waitForRealTicks(
            *w.Timer2, [chooser = &w] { chooser->Timer2_Timer(); }, 3));
        QCOMPARE(w.FindCount, quint64(101));
    }

    // Positions are p0–p119, then Сапёр at 120, x, Косынка and y. The search reaches Сапёр within
    // 100 mismatches only because the press at p60 restarts the count.
    void navigatorPressResetsTheCount() {
        TestFolder folder;
        // 120 mismatching records before the program: found only when the count is reset on the way.
        folder.fill(QStringLiteral("Programs"),
                    others(120) + QList<QStringList>{prog(QStringLiteral("Сапёр"), QStringLiteral("Игры")),
                                                     prog(QStringLiteral("x"), QStringLiteral("Другое")),
                                                     prog(QStringLiteral("Косынка"), QStringLiteral("Игры")),
                                                     prog(QStringLiteral("y"), QStringLiteral("Другое"))});
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        steps(w, 60);
        pressNavigator(w, DataControl::None); // on the caption: no move
        QCOMPARE(w.FindCount, quint64(0));
        QCOMPARE(w.lblName->text(), QStringLiteral("p60"));
        verifySearching(w); // the state changes only with the next step
        // Sixty mismatches from p60 to p119 bring the count to 60. The 61st step lands on Сапёр
        // and matches without counting.
        steps(w, 61);
        verifyFound(w, QStringLiteral("Сапёр"));
        QCOMPARE(w.FindCount, quint64(60));

        // The next arrow from a found program: the search goes on to the next of the category.
        pressNavigator(w, DataControl::Next);
        QCOMPARE(w.FindCount, quint64(0));
        QCOMPARE(w.lblName->text(), QStringLiteral("x"));
        steps(w, 2);
        verifyFound(w, QStringLiteral("Косынка"));
        QCOMPARE(w.FindCount, quint64(1));
        // From the last record past the end and round from the first: given up before "Сапёр".
        pressNavigator(w, DataControl::Next);
        // From y, the first step mismatches and wraps to p0 with the count at 1. Then p0 to p99
        // bring it to 101, giving up on p100.
        QCOMPARE(w.lblName->text(), QStringLiteral("y"));
        steps(w, 1);
        QCOMPARE(w.lblName->text(), QStringLiteral("p0"));
        steps(w, 100);
        verifyGivenUp(w);
        QCOMPARE(w.lblName->text(), QStringLiteral("p100"));

        // Without the reset the same search gives up before it reaches the program.
        resetRuntime();
        // Without a press the count reaches 101 at p100, and the last step moves on to p101.
        FrmStart& again = openChooser(folder, QStringLiteral("Игры"));
        steps(again, 101);
        verifyGivenUp(again);
        QCOMPARE(again.lblName->text(), QStringLiteral("p101"));
    }

    // Focus on "Запуск" stays while the search disables it: keys close nothing, and once found Space
    // starts it; focus moved meanwhile stays put; on the navigator, it stays in the chooser at give-up.
    void focusOnStartOutlivesTheSearch() {
        // Records: Сапёр, x, Косынка (with the marker script), y. Only Косынка can actually start.
        TestFolder folder;
        const QString marker = folder.path() + QStringLiteral("/started");
        const QString script = folder.markerScript(QStringLiteral("prog.sh"), marker);
        folder.fill(QStringLiteral("Programs"), {prog("Сапёр", "Игры"), prog("x", "Другое"),
                                                 prog("Косынка", "Игры", script), prog("y", "Другое")});
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        steps(w, 1);
        // Tab from the back button puts focus on start while Сапёр is found.
        QTest::keyClick(w.cmdBack, Qt::Key_Tab);
        // Moving to x makes the next step mismatch, so start becomes disabled while it still has
        // focus.
        pressNavigator(w, DataControl::Next);
        steps(w, 1);
        verifySearching(w);
        // Presses Space, then Return, on whatever has focus. It returns false as soon as the
        // chooser is no longer the loaded form.
        const auto keysCloseNothing = [](FrmStart& chooser) {
            for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
                QTest::keyClick(chooser.focusWidget(), key);
                settle();
                if (rt::loaded<FrmStart>() != &chooser)
                    return false;
            }
            return true;
        };
        QVERIFY2(keysCloseNothing(w), "the chooser closed");
        steps(w, 1);
        // The step lands on Косынка, and focus is still on start, now enabled again.
        QCOMPARE(w.focusWidget(), w.cmdOpen);
        QTest::keyClick(w.focusWidget(), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return QFile::exists(marker); }));

        pressNavigator(w, DataControl::Next);
        steps(w, 1);
        // Tab during the search moves focus off start, and the match after it does not pull focus
        // back.
        QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
        steps(w, 1);
        verifyFound(w, QStringLiteral("Сапёр"));
        QCOMPARE(w.focusWidget(), w.cmdBack);

        resetRuntime();
        // No record has this type, so 101 steps give up. The focused navigator is then disabled
        // and focus falls to the form itself.
        FrmStart& none = openChooser(folder, QStringLiteral("Пусто"));
        none.DatChange->setFocus(Qt::TabFocusReason);
        steps(none, 101);
        verifyGivenUp(none);
        QVERIFY2(keysCloseNothing(none), "the chooser closed");
        QCOMPARE(none.focusWidget(), &none);
    }

    void emptyNameSendsTheSearchBackToTheFirstRecord() {
        TestFolder folder;
        // Records: a, a nameless one, then Сапёр. The nameless record sits between the search and
        // the only match.
        folder.fill(QStringLiteral("Programs"), {prog(QStringLiteral("a"), QStringLiteral("Другое")),
                                                 prog(QString(), QStringLiteral("Другое")),
                                                 prog(QStringLiteral("Сапёр"), QStringLiteral("Игры"))});
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        steps(w, 1);
        // The step mismatches at a and moves onto the nameless record. The empty name sends it
        // back to the first, so Сапёр is never reached.
        QCOMPARE(w.lblName->text(), QStringLiteral("a")); // moved onto the nameless one and back
        steps(w, 100);
        verifyGivenUp(w);

        // Moved by hand onto the nameless program, the search passes it.
        resetRuntime();
        FrmStart& byHand = openChooser(folder, QStringLiteral("Игры"));
        // With the nameless record current when a step begins, that step moves past it onto Сапёр,
        // and the next step matches.
        pressNavigator(byHand, DataControl::Next);
        QCOMPARE(byHand.lblName->text(), QString());
        steps(byHand, 2);
        verifyFound(byHand, QStringLiteral("Сапёр"));

        // A nameless first program of the category stays found.
        resetRuntime();
        folder.fill(QStringLiteral("Programs"), {prog(QString(), QStringLiteral("Игры"))});
        FrmStart& nameless = openChooser(folder, QStringLiteral("Игры"));
        // A nameless record that matches stays found: nothing counts and the empty name moves
        // nothing.
        steps(nameless, 3);
        verifyFound(nameless, QString());
        QCOMPARE(nameless.FindCount, quint64(0));
    }

    void emptyCategoryNameMatchesProgramsWithoutType() {
        TestFolder folder;
        folder.fill(QStringLiteral("Programs"), {prog(QStringLiteral("a"), QStringLiteral("Другое")),
                                                 prog(QStringLiteral("b"), QString())});
        // An empty category is compared as text too: a mismatches (count 1) and b, whose type is
        // empty, matches.
        FrmStart& w = openChooser(folder, QString());
        steps(w, 3);
        verifyFound(w, QStringLiteral("b"));
        QCOMPARE(w.FindCount, quint64(1));
    }

    void emptyProgramsTableNeverGivesUpAndTheCountNeverWraps() {
        TestFolder folder;
        folder.fill(QStringLiteral("Programs"), {});
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        // With no record the search never gives up or leaves the opened state, and the count keeps
        // climbing. After 250 steps the label shows 249, the value before the last increment.
        steps(w, 250);
        verifyOpened(w);
        QCOMPARE(w.FindCount, quint64(250));
        QCOMPARE(w.lblFind->text(), QStringLiteral("249"));
        QCOMPARE(w.lblName->text(), QString());
        // With no current record, the icon reload leaves a null picture.
        w.Timer2->tick();
        QVERIFY(w.ImgIcon->picture().isNull());

        // The count stops at FindCountMax. Step 1 writes Max−1 and reaches Max; steps 2 and 3
        // write Max and keep it, so it never wraps to zero.
        w.FindCount = FrmStart::FindCountMax - 1;
        steps(w, 3);
        QCOMPARE(w.FindCount, FrmStart::FindCountMax);
        QCOMPARE(w.lblFind->text(), QString::number(FrmStart::FindCountMax));
        verifyOpened(w);

        // "Запуск" starts nothing and logs nothing, silently.
        click(w.cmdOpen);
        click(w.cmdBack);
        settle();
        QVERIFY(!rt::loaded<FrmStart>());
        QVERIFY(folder.rows(QStringLiteral("Fixing")).isEmpty());
        QVERIFY(prompts().isEmpty());
    }

    void iconReloadKeepsTheLastPictureThatLoaded() {
        TestFolder folder;
        const QString blue = writeIcon(folder.path(), QStringLiteral("b.png"), Qt::blue);
        // A file with a picture's extension but no picture data in it.
        QFile junk(folder.path() + QStringLiteral("/junk.ico"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        // a: blue icon; b: path to a file that does not exist; c: the unreadable file; d: no icon
        // path.
        folder.fill(
            QStringLiteral("Programs"),
            {prog(QStringLiteral("a"), QStringLiteral("Игры"), QString(), blue),
             prog(QStringLiteral("b"), QStringLiteral("Игры"), QString(), folder.path() + "/missing.ico"),
             prog(QStringLiteral("c"), QStringLiteral("Игры"), QString(), junk.fileName()),
             prog(QStringLiteral("d"), QStringLiteral("Игры"), QString(), QString())});
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        // Before any reload, the built-in program icon is shown.
        QCOMPARE(w.ImgIcon->picture(), BuiltinPictures::genericProgramIcon());
        w.Timer2->tick();
        QCOMPARE(w.ImgIcon->picture().pixelColor(1, 1), QColor(Qt::blue));
        pressNavigator(w, DataControl::Next);
        w.Timer2->tick();
        // A missing file or one that does not load keeps the last picture that did, so blue stays
        // for both b and c.
        QCOMPARE(w.ImgIcon->picture().pixelColor(1, 1), QColor(Qt::blue));
        pressNavigator(w, DataControl::Next);
        w.Timer2->tick();
        QCOMPARE(w.ImgIcon->picture().pixelColor(1, 1), QColor(Qt::blue));
        pressNavigator(w, DataControl::Next);
        w.Timer2->tick();
        // An empty icon path clears the picture. No load failure asks or tells anything.
        QVERIFY(w.ImgIcon->picture().isNull());
        QVERIFY(prompts().isEmpty());
    }

    void eachStartLogsOneRecordStoredAtOnce() {
        TestFolder folder;
        const QString marker = folder.path() + QStringLiteral("/started");
        FrmStart& w = openChooserOnAStartableProgram(folder, marker);
        // One step confirms the match before the start.
        steps(w, 1);
        // The date is read before the time: across midnight the date is the old day's.
        const QDateTime beforeMidnight(QDate(2024, 12, 31), QTime(23, 59, 59));
        // The clock is set one second before midnight on a year's last day. The start reads the
        // date first, then the time, one second later.
        steppingClock(beforeMidnight);
        click(w.cmdOpen);
        QVERIFY(waitUntil([&] { return QFile::exists(marker); }));
        QCOMPARE(folder.rows(QStringLiteral("Fixing")),
                 (QList<QStringList>{
                     {QStringLiteral("Сапёр"), QStringLiteral("12-31-2024"), QStringLiteral("00:00:00")}}));
        setClockForTests([] { return QDateTime(QDate(2025, 12, 7), QTime(21, 5, 3)); });
        click(w.cmdOpen);
        QCOMPARE(folder.rows(QStringLiteral("Fixing")).size(), 2);
        // The third start's date is earlier in the year than the second's. The log keeps start
        // order, not date order.
        setClockForTests([] { return QDateTime(QDate(2025, 1, 2), QTime(9, 5, 0)); });
        click(w.cmdOpen);
        // Starting a program leaves the chooser loaded and still searching.
        QVERIFY(w.isLoaded());
        verifyFound(w, QStringLiteral("Сапёр")); // the chooser stays and searches on
        click(w.cmdBack);
        settle();
        QVERIFY(!rt::loaded<FrmStart>());
        QCOMPARE(folder.rows(QStringLiteral("Fixing")),
                 (QList<QStringList>{
                     {QStringLiteral("Сапёр"), QStringLiteral("12-31-2024"), QStringLiteral("00:00:00")},
                     {QStringLiteral("Сапёр"), QStringLiteral("12-07-2025"), QStringLiteral("21:05:03")},
                     {QStringLiteral("Сапёр"), QStringLiteral("01-02-2025"), QStringLiteral("09:05:00")}}));
        // The marker ends up with three newlines, one for each run of the script.
        QVERIFY(waitUntil([&] {
            QFile f(marker);
            return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') == 3;
        }));
        QVERIFY(prompts().isEmpty());
    }

    void realClockUnderAnotherLocaleAndZone() {
        TestFolder folder;
        folder.fill(QStringLiteral("Programs"),
                    {prog(QStringLiteral("true"), QStringLiteral("Игры"), QStringLiteral("/bin/true"))});
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        // The day is read before the start so the log's date can be checked against it.
        const QDate today = QDate::currentDate();
        click(w.cmdOpen);
        click(w.cmdBack);
        settle();
        const auto rows = folder.rows(QStringLiteral("Fixing"));
        QCOMPARE(rows.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}$")).match(rows[0][1]).hasMatch(),
                 qPrintable(rows[0][1]));
        QVERIFY2(QRegularExpression(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"))
                     .match(rows[0][2])
                     .hasMatch(),
                 qPrintable(rows[0][2]));
        // Every character must be ASCII, so no locale digits slipped into the date or time.
        for (const QChar c : rows[0][1] + rows[0][2])
            QVERIFY(c.unicode() < 128);
        const QString expected =
            QString::asprintf("%02d-%02d-%04d", today.month(), today.day(), today.year());
        // The date is compared only when the day has not changed since it was read, so a run
        // across midnight still passes.
        if (QDate::currentDate() == today)
            QCOMPARE(rows[0][1], expected);
    }

    void startThatFailsLeavesNothing_data() {
        QTest::addColumn<QString>("directory");
        // Each row's directory text names nothing that can start: empty, blank, a missing path, or
        // a bare name.
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/prog.exe");
        QTest::newRow("bare name not found") << QStringLiteral("NoSuchProgram.exe");
    }
    void startThatFailsLeavesNothing() {
        QFETCH(QString, directory);
        TestFolder folder;
        folder.fill(QStringLiteral("Programs"),
                    {prog(QStringLiteral("Сапёр"), QStringLiteral("Игры"), directory)});
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        steps(w, 1);
        click(w.cmdOpen);
        verifyFound(w, QStringLiteral("Сапёр"));
        // A failed start leaves no new log record open in Data1.
        QVERIFY(!w.Data1->records().isNew());
        click(w.cmdBack);
        settle();
        // Nothing is logged and nothing is asked, even at closing.
        QVERIFY(folder.rows(QStringLiteral("Fixing")).isEmpty());
        QVERIFY(prompts().isEmpty());
    }

    void commandTextStartsOnlyWhatItNames_data() {
        QTest::addColumn<QString>("tail"); // what follows the script's path
        QTest::addColumn<bool>("starts");
        // The text after the quoted path is split into arguments, not given to a shell. Each
        // separator, substitution or pipe reaches the script as plain words, so the script starts
        // but no second command runs.
        QTest::newRow("semicolon") << QStringLiteral(" ; touch EVIL") << true;
        // Without a space, the semicolon joins the quoted path into one word that names no file.
        // Nothing starts and nothing is logged.
        QTest::newRow("glued semicolon") << QStringLiteral("; touch EVIL") << false;
        QTest::newRow("command substitution") << QStringLiteral(" $(touch EVIL)") << true;
        QTest::newRow("backticks") << QStringLiteral(" `touch EVIL`") << true;
        QTest::newRow("and") << QStringLiteral(" && touch EVIL") << true;
        QTest::newRow("pipe") << QStringLiteral(" | touch EVIL") << true;
        QTest::newRow("quoted path") << QString() << true;
    }
    void commandTextStartsOnlyWhatItNames() {
        QFETCH(QString, tail);
        QFETCH(bool, starts);
        TestFolder folder;
        const QString marker = folder.path() + QStringLiteral("/started");
        const QString evil = folder.path() + QStringLiteral("/EVIL");
        const QString script = folder.markerScript(QStringLiteral("prog.sh"), marker);
        // The script's path is quoted, and every EVIL in the tail is replaced with a path inside
        // the test folder.
        const QString dir = QLatin1Char('"') + script + QLatin1Char('"') +
                            QString(tail).replace(QStringLiteral("EVIL"), evil);
        folder.fill(QStringLiteral("Programs"), {prog(QStringLiteral("Сапёр"), QStringLiteral("Игры"), dir)});
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        click(w.cmdOpen);
        if (starts)
            QVERIFY(waitUntil([&] { return QFile::exists(marker); }));
        // The pause gives any second command time to create its file before the check.
        spin(300);
        QVERIFY(!QFile::exists(evil));
        click(w.cmdBack);
        settle();
        // A row is logged only when the start succeeded.
        QCOMPARE(folder.rows(QStringLiteral("Fixing")).size(), starts ? 1 : 0);
    }

    // Launches kept back while the log is locked are written once each, in start order, at their start times.
    void recordKeptWhileTheLogIsLocked() {
        // Each refused store waits the whole busy timeout; the clock moves on well before that, and
        // well after a busy machine starts the program.
        Database::setDefaultBusyTimeoutForTests(2000);
        TestFolder folder;
        folder.fill(QStringLiteral("Programs"),
                    {prog(QStringLiteral("true"), QStringLiteral("Игры"), QStringLiteral("/bin/true"))});
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        QList<QStringList> expected;
        const auto start = [&](int minute) { // read after a wait on the lock, the clock is an hour on
            // Each start gets its own minute, so the expected times also show the order the
            // records were written in.
            const QDateTime at(QDate(2025, 3, 4), QTime(10, minute));
            const QDeadlineTimer soon(1500);
            setClockForTests([=] { return soon.hasExpired() ? at.addSecs(3600) : at; });
            click(w.cmdOpen);
            // The expected time is the one at the moment of the click, not after any wait.
            expected << QStringList{"true", "03-04-2025", at.toString(QStringLiteral("hh:mm:ss"))};
        };
        // A second connection to the same database file.
        auto settings = Database::open(folder.dbPath());
        // BEGIN IMMEDIATE takes SQLite's write lock, so every store the chooser tries waits out
        // the busy timeout and fails.
        settings->exec(QStringLiteral("BEGIN IMMEDIATE"));
        start(0);           // cannot be stored: stays pending in the data source
        // The comma operator runs start(1) before start(2).
        start(1), start(2); // neither can store the one before: kept in the window
        QCOMPARE(w.unsavedLaunches().size(), 2);
        // The first launch is still a pending change in Data1, while the later two sit in the
        // window's list.
        QVERIFY(w.Data1->records().isChanged());
        QVERIFY(prompts().isEmpty());
        // COMMIT releases the lock.
        settings->exec(QStringLiteral("COMMIT"));
        // After this, four rows are stored, in start order, with no question asked.
        start(3); // stores the three before it, in order, then itself
        QVERIFY(w.unsavedLaunches().isEmpty());
        QCOMPARE(folder.rows(QStringLiteral("Fixing")).size(), 4);
        click(w.cmdBack);
        settle();
        QVERIFY(prompts().isEmpty());
        QCOMPARE(folder.rows(QStringLiteral("Fixing")), expected);
    }

    // Launches still unstorable at "Назад" or the close box are named; "Да" stays with them kept, and
    // so does the question dismissed (Escape, its close box); "Нет" leaves without them.
    void recordsThatCannotBeStoredAtCloseAreTold_data() {
        // How the question is answered or dismissed.
        QTest::addColumn<Dismiss>("how"); // "Назад" asks, or the close box where the box's is used too
        // Whether the scripted answer is yes; otherwise the question is dismissed.
        QTest::addColumn<bool>("yes");    // else dismissed
        QTest::newRow("Да") << Dismiss::Scripted << true;
        QTest::newRow("dismissed") << Dismiss::Scripted << false;
        QTest::newRow("Escape") << Dismiss::Escape << false;
        QTest::newRow("close box") << Dismiss::CloseBox << false;
    }
    void recordsThatCannotBeStoredAtCloseAreTold() {
        QFETCH(Dismiss, how);
        QFETCH(bool, yes);
        // A short timeout keeps each refused store quick.
        Database::setDefaultBusyTimeoutForTests(50);
        TestFolder folder;
        folder.fill(QStringLiteral("Programs"),
                    {prog(QStringLiteral("true"), QStringLiteral("Игры"), QStringLiteral("/bin/true"))});
        FrmStart& w = openChooser(folder, QStringLiteral("Игры"));
        setClockForTests([] { return QDateTime(QDate(2025, 3, 4), QTime(10, 0, 0)); });
        // This first launch is stored at once, before the lock is taken.
        click(w.cmdOpen);
        auto settings = Database::open(folder.dbPath());
        settings->exec(QStringLiteral("BEGIN IMMEDIATE"));
        setClockForTests([] { return QDateTime(QDate(2025, 3, 4), QTime(11, 0, 0)); });
        click(w.cmdOpen);
        click(w.cmdOpen);
        // void(...) gives both branches of the conditional operator the same type.
        yes ? MessageBoxes::setNextAnswer(rt::vbYes) : dismissNextQuestion(how);
        how == Dismiss::CloseBox ? void(w.close()) : click(w.cmdBack);
        settle();
        // In every row the chooser stays loaded after the question.
        QVERIFY(rt::loaded<FrmStart>() == &w);
        // The question names the database path, the lock and both kept launches, one
        // name-date-time line each.
        QVERIFY(askedToStay({folder.dbPath(), QStringLiteral("держит заблокированным другая программа"),
                             QStringLiteral("true 03-04-2025 11:00:00\ntrue 03-04-2025 11:00:00")}));
        QVERIFY(!prompts()[0].contains(QStringLiteral("10:00:00"))); // stored at its start
        settings->exec(QStringLiteral("COMMIT"));
        // Once the lock is released, closing stores both kept launches and closes with no second
        // question.
        w.close(); // the lock gone, both kept are stored and the window closes
        settle();
        QVERIFY(!rt::loaded<FrmStart>());
        QCOMPARE(prompts().size(), 1);
        QCOMPARE(folder.rows(QStringLiteral("Fixing")).size(), 3);

        // Locked at the start and at the close box: "Нет" leaves without the launch.
        resetRuntime();
        // The timeout is set again after the reset.
        Database::setDefaultBusyTimeoutForTests(50);
        setClockForTests([] { return QDateTime(QDate(2025, 3, 4), QTime(11, 0, 0)); });
        FrmStart& again = openChooser(folder, QStringLiteral("Игры"));
        settings->exec(QStringLiteral("BEGIN IMMEDIATE"));
        // The lock is already held when this start happens, so its record cannot be stored at all.
        click(again.cmdOpen);
        again.close();
        settle();
        QVERIFY(!rt::loaded<FrmStart>());
        // This time the window closes, and the question named only the one launch.
        QVERIFY(askedToStay({QStringLiteral("true 03-04-2025 11:00:00")}));
        // The lock is released so the connection holds nothing afterwards.
        settings->exec(QStringLiteral("COMMIT"));
    }

    // A launcher killed while the chooser is open must not lose the starts it made: each record
    // is on disk when the start's handler returns, and nothing is left pending for "Назад".
    void startIsOnDiskWhenItsHandlerReturns() {
        TestFolder folder;
        const QString marker = folder.path() + QStringLiteral("/started");
        FrmStart& w = openChooserOnAStartableProgram(folder, marker);
        setClockForTests([] { return QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9)); });
        // The handler is called directly. The assertions right after it return see what a killed
        // process would leave on disk.
        w.cmdOpen_Click();
        const QList<QStringList> one{
            {QStringLiteral("Сапёр"), QStringLiteral("05-06-2025"), QStringLiteral("07:08:09")}};
        QCOMPARE(folder.rows(QStringLiteral("Fixing")), one);
        // Data1 holds no pending change, so closing has nothing left to store.
        QVERIFY(!w.Data1->records().isChanged());
        QVERIFY(waitUntil([&] { return QFile::exists(marker); }));
        click(w.cmdBack);
        settle();
        // Closing adds no second copy of the row.
        QCOMPARE(folder.rows(QStringLiteral("Fixing")), one);
        QVERIFY(prompts().isEmpty());
    }
};

// QTEST_MAIN creates the application and runs the class's tests. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestFrmStart)
#include "test_frmstart.moc"

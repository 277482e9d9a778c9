// The category menu and the exit question.

#include "BuiltinPictures.h"
#include "FrmExit.h"
#include "FrmMain.h"
#include "FrmStart.h"
#include "MessageBoxes.h"
#include "PasswordGate.h"
#include "Runtime.h"
#include "TestSupport.h"
#include "frmPassMain.h"

#include <QtTest>

namespace {
// Reduces the image's current picture to one colour through centre(), which is what every
// comparison below checks against red, green or blue.
QColor shown(Image* img) {
    return centre(img->picture());
}
} // namespace

// Each slot makes its own TestFolder, so its database and picture files exist only for that test;
// init and cleanup both reset the runtime, so forms left loaded or a program left ended by one
// test cannot carry into the next.
class TestFrmMain : public QObject {
    Q_OBJECT
private slots:
    void init() { resetRuntime(); }
    void cleanup() { resetRuntime(); }

    // Checks the menu as built, before it is shown: title, size in twips, a navigator caption of
    // 31 characters (ten leading blanks plus the 21 of the words), a 1 ms picture timer already
    // running, and a tab ring that leads from DatCategories back to cmdEnd.
    void designValues() {
        TestFolder folder;
        FrmMain& m = rt::form<FrmMain>();
        QCOMPARE(m.windowTitle(), QStringLiteral("Запуск программ"));
        QCOMPARE(m.size(), QSize(twips(7695), twips(5385)));
        QCOMPARE(m.DatCategories->caption(), QStringLiteral("          Переход по категориям"));
        QCOMPARE(m.DatCategories->caption().size(), 31);
        QCOMPARE(m.tmrPic->interval(), 1);
        QVERIFY(m.tmrPic->isActive());
        QCOMPARE(m.initialFocus(), m.cmdEnd);
        QCOMPARE(nextTabStop(m.cmdEnd), m.cmdOpen);
        QCOMPARE(nextTabStop(m.cmdOpen), m.CmdHelp);
        QCOMPARE(nextTabStop(m.CmdHelp), m.DatCategories);
        QCOMPARE(nextTabStop(m.DatCategories), m.cmdEnd);
        QCOMPARE(m.CmdHelp->toolTip(), QStringLiteral("Помощь"));
        QCOMPARE(m.ImgPicture->toolTip(), QStringLiteral("Рисунок категории"));
        // Freshly made, the image holds the built-in category placeholder rather than any record's
        // picture.
        QCOMPARE(m.ImgPicture->picture(), BuiltinPictures::categoryPlaceholder());
        QCOMPARE(m.lblCategories->font().pointSizeF(), 15.0);
        // isVisibleTo is used because the form is not shown yet, and Qt reports every child of a
        // hidden window as not visible.
        QVERIFY(!m.LblIcon->isVisibleTo(&m));
        QVERIFY(m.hasCloseBox());
    }

    // The timer is driven by hand so each step is deterministic: moving the record changes the
    // label at once, but the picture only changes on the next tmrPic_Timer call. The four rows
    // cover a good file, a missing file, a 40x10 file and an empty path.
    void pictureFollowsTheRecordAtTheNextTick() {
        TestFolder folder;
        const QString red = writePicture(folder.path(), QStringLiteral("red.bmp"), Qt::red);
        const QString wide = writePicture(folder.path(), QStringLiteral("wide.bmp"), Qt::green, {40, 10});
        folder.fill(QStringLiteral("Types"), {{"Офис", red},
                                              {"Пропал", folder.path() + QStringLiteral("/missing.bmp")},
                                              {"Широкая", wide},
                                              {"Пустая", ""}});
        FrmMain& m = openForm<FrmMain>();
        QCOMPARE(m.lblCategories->text(), QStringLiteral("Офис"));
        m.tmrPic_Timer();
        QCOMPARE(shown(m.ImgPicture), QColor(Qt::red));

        clickArrow(m.DatCategories, DataControl::Next);
        QCOMPARE(m.lblCategories->text(), QStringLiteral("Пропал")); // the name at once
        m.tmrPic_Timer();
        QCOMPARE(shown(m.ImgPicture), QColor(Qt::red)); // a missing file keeps the last picture
        QVERIFY(prompts().isEmpty());

        clickArrow(m.DatCategories, DataControl::Next);
        m.tmrPic_Timer();
        QCOMPARE(shown(m.ImgPicture), QColor(Qt::green));
        // The bottom-right pixel of the grabbed widget is green only if the 40x10 picture fills
        // the whole image area instead of keeping its own shape.
        const QImage grabbed = m.ImgPicture->grab().toImage();
        QCOMPARE(QColor(grabbed.pixel(grabbed.width() - 1, grabbed.height() - 1)),
                 QColor(Qt::green)); // stretched

        clickArrow(m.DatCategories, DataControl::Last);
        m.tmrPic_Timer();
        QVERIFY(m.ImgPicture->picture().isNull()); // an empty path clears it
    }

    // Uses the running timer instead of manual ticks: after Show, the image turns red; rewriting
    // the same file name in blue must then show blue, so the picture is read from disk again on
    // later ticks rather than kept for an unchanged path.
    void realTimerShowsAChangedFileWithinATick() {
        TestFolder folder;
        const QString path = writePicture(folder.path(), QStringLiteral("cat.bmp"), Qt::red);
        folder.fill(QStringLiteral("Types"), {{"Офис", path}});
        FrmMain& m = rt::form<FrmMain>();
        rt::Show(m);
        QVERIFY(waitUntil([&] { return shown(m.ImgPicture) == QColor(Qt::red); }));
        writePicture(folder.path(), QStringLiteral("cat.bmp"), Qt::blue);
        QVERIFY(waitUntil([&] { return shown(m.ImgPicture) == QColor(Qt::blue); }));
    }

    // With no Types rows the label is empty and a tick clears the image. The handler is queued
    // before the click on cmdOpen and closes FrmStart with its cmdBack; afterwards FrmStart is
    // unloaded and FrmMain is again the last form activated.
    void emptyTypesTable() {
        TestFolder folder;
        FrmMain& m = openForm<FrmMain>();
        QCOMPARE(m.lblCategories->text(), QString());
        m.tmrPic_Timer();
        QVERIFY(m.ImgPicture->picture().isNull());
        later([] {
            QVERIFY(waitUntil([] { return rt::lastActivated() == FrmStart::Name; }));
            click(child<QAbstractButton>(rt::loaded<FrmStart>(), "cmdBack"));
        });
        click(m.cmdOpen);
        settle();
        QVERIFY(!rt::loaded<FrmStart>());
        QCOMPARE(rt::lastActivated(), FrmMain::Name);
    }

    // With these access values the menu is reached through frmPassMain; once FrmMain is up the
    // gate form is unloaded and focus sits on cmdEnd, the initial focus checked in designValues.
    void activationClosesTheGate() {
        TestFolder folder;
        folder.setAccess(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"));
        throughOpenGate<FrmMain>(frmPassMain());
        QVERIFY(rt::loaded<FrmMain>());
        QVERIFY(!rt::loadedForm(QStringLiteral("frmPassMain")));
        QCOMPARE(rt::loaded<FrmMain>()->focusWidget(), rt::loaded<FrmMain>()->cmdEnd);
    }

    // Moving to the second record first lets the No answer be seen to leave the navigator where it
    // was. The question opens with focus on cmdNo at a fixed place in twips; Yes then ends the
    // program, and neither answer raises a message box.
    void exitQuestionNoKeepsTheRecordYesEnds() {
        TestFolder folder;
        folder.fill(QStringLiteral("Types"), {{"Первая", ""}, {"Вторая", ""}});
        FrmMain& m = openForm<FrmMain>();
        clickArrow(m.DatCategories, DataControl::Next);
        later([] {
            QVERIFY(waitUntil([] { return rt::lastActivated() == FrmExit::Name; }));
            FrmExit* e = rt::loaded<FrmExit>();
            QCOMPARE(e->focusWidget(), e->cmdNo);
            QCOMPARE(e->geometry().topLeft(), QPoint(twips(5310), twips(5295)));
            QCOMPARE(e->lblEnd->text(), QStringLiteral("Выйти?"));
            QCOMPARE(e->windowTitle(), QStringLiteral("Выход"));
            click(e->cmdNo);
        });
        click(m.cmdEnd);
        settle();
        QVERIFY(!rt::loaded<FrmExit>());
        QCOMPARE(m.lblCategories->text(), QStringLiteral("Вторая"));
        QVERIFY(!rt::programFinished());

        later([] {
            QVERIFY(waitUntil([] { return rt::lastActivated() == FrmExit::Name; }));
            click(rt::loaded<FrmExit>()->cmdYes);
        });
        click(m.cmdEnd);
        QVERIFY(rt::ended());
        QVERIFY(prompts().isEmpty());
    }

    // Closing the window directly bypasses FrmExit altogether and still finishes the program.
    void closeBoxEndsWithoutTheQuestion() {
        TestFolder folder;
        FrmMain& m = openForm<FrmMain>();
        m.close();
        settle();
        QVERIFY(!rt::loaded<FrmMain>());
        QVERIFY(!rt::loaded<FrmExit>());
        QVERIFY(rt::programFinished());
    }

    // A single click must not start Settings: after 200 ms the marker file set up by markerScript
    // is still absent. A double click makes it appear, and the menu stays loaded.
    void settingsImageStartsSettingsOnDoubleClickOnly() {
        TestFolder folder;
        const QString marker = folder.path() + QStringLiteral("/settings-ran");
        folder.markerScript(QStringLiteral("Settings"), marker);
        FrmMain& m = openForm<FrmMain>();
        QTest::mouseClick(m.imgSet, Qt::LeftButton);
        spin(200);
        QVERIFY(!QFile::exists(marker));
        QTest::mouseDClick(m.imgSet, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return QFile::exists(marker); }));
        QVERIFY(rt::loaded<FrmMain>());
    }

    // With the title set to Orvanto, the help button and the double click on imgSet each give one
    // box; the first carries the program title and names Helping.exe, and the menu is still loaded
    // after both.
    void failedStartsAreToldAndTheMenuStays() {
        TestFolder folder;
        rt::setProgramTitle(QStringLiteral("Orvanto"));
        FrmMain& m = openForm<FrmMain>();
        click(m.CmdHelp); // no Helping program anywhere
        QTest::mouseDClick(m.imgSet, Qt::LeftButton);
        QCOMPARE(prompts().size(), 2);
        QCOMPARE(MessageBoxes::asked().first().title, QStringLiteral("Orvanto"));
        QVERIFY(prompts().first().contains(QStringLiteral("Helping.exe")));
        QVERIFY(rt::loaded<FrmMain>());
    }

    // The database moved away while the menu is open: "Открыть" names the file and says it is
    // missing, in Russian; the chooser does not open and the menu stays.
    void aMissingDatabaseIsToldWhenTheChooserOpens() {
        TestFolder folder;
        FrmMain& m = openForm<FrmMain>();
        // The file is renamed after the menu has opened, so the missing database is only found at
        // the click on cmdOpen.
        QVERIFY(QFile::rename(folder.dbPath(), folder.dbPath() + QStringLiteral(".moved")));
        click(m.cmdOpen);
        settle();
        QCOMPARE(prompts(),
                 QStringList{QStringLiteral("Файл базы данных %1 не найден.").arg(folder.dbPath())});
        QVERIFY(!rt::loaded<FrmStart>());
        QVERIFY(rt::loaded<FrmMain>());
    }

    // The exit question opens with the focus on "Нет": Enter answers no; Enter on "Да" ends.
    void enterAnswersTheExitQuestionWithTheFocusedButton() {
        TestFolder folder;
        FrmMain& m = rt::form<FrmMain>();
        rt::Show(m);
        settle();
        bool answered = false;
        later([&] {
            QVERIFY(waitUntil([] { return rt::lastActivated() == FrmExit::Name; }));
            FrmExit* e = rt::loaded<FrmExit>();
            QCOMPARE(e->focusWidget(), e->cmdNo);
            // Return on the focused cmdNo must close the question without ending the program.
            QTest::keyClick(e->focusWidget(), Qt::Key_Return);
            answered = !rt::loaded<FrmExit>();
            if (!answered)
                click(e->cmdNo); // lets the test go on to report
        });
        click(m.cmdEnd);
        settle();
        QVERIFY(answered);
        QVERIFY(!rt::loaded<FrmExit>());
        QVERIFY(!rt::ended());

        answered = false;
        later([&] {
            QVERIFY(waitUntil([] { return rt::lastActivated() == FrmExit::Name; }));
            FrmExit* e = rt::loaded<FrmExit>();
            // Focus is moved to cmdYes and keypad Enter is sent, so the answer follows the focused
            // button rather than a fixed default.
            e->cmdYes->setFocus();
            QTest::keyClick(e->focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
            answered = rt::ended();
            if (!answered)
                click(e->cmdYes);
        });
        click(m.cmdEnd);
        QVERIFY(answered);
    }
};

QTEST_MAIN(TestFrmMain)
#include "test_frmmain.moc"

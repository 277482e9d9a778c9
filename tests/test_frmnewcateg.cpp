// The category editor through its real widgets: the preview timer, adding, deleting, choosing a
// picture, the navigator's release and the rule of "Назад".

#include "BuiltinPictures.h"
#include "FileDialog.h"
#include "MessageBoxes.h"
#include "Runtime.h"
#include "Schema.h"
#include "TestSupport.h"
#include "frmNewCateg.h"

#include <QtTest>

namespace {

// DeleteQuestion is the exact text the delete asks; tests count its copies in prompts() to know
// how often the question was put.
const QString Types = QStringLiteral("Types");
const QString DeleteQuestion = QStringLiteral("Вы уверены, что хотите удалить запись?");

// Writes a square bitmap of one colour, 400 pixels a side by default to match what Label3 asks
// for; 64 and 32 are used where the size does not matter.
QString bitmap(const TestFolder& folder, const QString& name, QColor colour, int size = 400) {
    return writePicture(folder.path(), name, colour, {size, size});
}

} // namespace

// init also sets the program title to Settings, which the name prompt and the lost-record message
// show as their box title.
class TestFrmNewCateg : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetRuntime();
        rt::setProgramTitle(QStringLiteral("Settings"));
    }
    void cleanup() { resetRuntime(); }

    // Before Show the image holds the placeholder; after Show the 10 ms timer runs, focus is on
    // cmdBack and the fields show the first record. The test then waits for a real tick to replace
    // the placeholder with the 400x400 red picture.
    void opensOnTheFirstCategoryWithThePlaceholderUntilTheFirstTick() {
        TestFolder folder;
        const QString red = bitmap(folder, QStringLiteral("red.bmp"), Qt::red);
        folder.fill(Types, {{QStringLiteral("Офис"), red}, {QStringLiteral("Игры"), QString()}});
        frmNewCateg& f = rt::form<frmNewCateg>();
        QCOMPARE(f.ImgPic->picture(), BuiltinPictures::categoryPlaceholder());
        rt::Show(f);
        QCOMPARE(f.windowTitle(), QStringLiteral("Создать новую категорию"));
        QVERIFY(f.hasCloseBox());
        QCOMPARE(f.Timer1->interval(), 10);
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(f.focusWidget(), f.cmdBack);
        QCOMPARE(f.cmdBrowser->toolTip(), QStringLiteral("Обзор"));
        QCOMPARE(f.cmdBrowser->font().pointSizeF(), 12.0);
        QCOMPARE(f.Label3->text(),
                 QStringLiteral(
                     "Размеры картинки должны быть 400х400 пикселей. Иначе изображение будет искажаться"));
        QCOMPARE(f.lblPic->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(f.lblPic->frameShape(), QFrame::Box);
        QCOMPARE(f.txtName->text(), QStringLiteral("Офис"));
        QCOMPARE(f.lblPic->text(), red);
        // The real timer replaces the placeholder with the record's picture.
        QVERIFY(waitUntil([&] {
            return f.ImgPic->picture().size() == QSize(400, 400) &&
                   centre(f.ImgPic->picture()) == QColor(Qt::red);
        }));
        QVERIFY(prompts().isEmpty());
    }

    void previewFollowsThePathAndKeepsItsPictureWhenTheFileIsMissing() {
        TestFolder folder;
        const QString red = bitmap(folder, QStringLiteral("red.bmp"), Qt::red);
        const QString blue = bitmap(folder, QStringLiteral("Blue.BMP"), Qt::blue, 64);
        folder.fill(Types, {{QStringLiteral("Офис"), red},
                            {QStringLiteral("Игры"), QString()},
                            {QStringLiteral("Сеть"), folder.path() + QStringLiteral("/gone.bmp")},
                            {QStringLiteral("Звук"), blue}});
        frmNewCateg& f = openForm<frmNewCateg>();
        // One tick follows each navigation, so the preview is compared only after the timer has
        // had a chance to load it. The rows run red, empty path, missing gone.bmp, then a 64-pixel
        // blue file whose name is in capitals.
        f.Timer1->tick();
        QCOMPARE(centre(f.ImgPic->picture()), QColor(Qt::red));
        clickArrow(f.Data1, DataControl::Next);
        // The release wrote the default path into the empty one; the missing file keeps the picture.
        QCOMPARE(f.lblPic->text(), ErrorPicturePath);
        f.Timer1->tick();
        QCOMPARE(centre(f.ImgPic->picture()), QColor(Qt::red));
        clickArrow(f.Data1, DataControl::Next);
        f.Timer1->tick();
        QCOMPARE(centre(f.ImgPic->picture()), QColor(Qt::red));
        clickArrow(f.Data1, DataControl::Next);
        f.Timer1->tick();
        QCOMPARE(centre(f.ImgPic->picture()), QColor(Qt::blue));
        // An empty path clears the preview.
        f.lblPic->storeText(QString());
        f.Timer1->tick();
        QVERIFY(f.ImgPic->picture().isNull());
        QVERIFY(prompts().isEmpty());
    }

    // In an empty folder cmdAdd writes the default path, whose picture cannot be loaded; 200
    // manual ticks and ten real ones must raise no box, leave the form loaded and keep the
    // placeholder.
    void theMissingDefaultPictureFailsSilentlyTickAfterTick() {
        TestFolder folder;
        frmNewCateg& f = openForm<frmNewCateg>();
        click(f.cmdAdd);
        QCOMPARE(f.lblPic->text(), ErrorPicturePath);
        for (int i = 0; i < 200; ++i)
            f.Timer1->tick();
        // and the real timer for a while
        QVERIFY(waitForRealTicks(
            *f.Timer1, [editor = &f] { editor->Timer1_Timer(); }, 10));
        QVERIFY(prompts().isEmpty());
        QVERIFY(f.isLoaded());
        QCOMPARE(f.ImgPic->picture(), BuiltinPictures::categoryPlaceholder());
    }

    // typeText appends, so the first row becomes Офис!; cmdAdd stores it and leaves a new blank
    // record with the default path. Each press of Back on the blank name gives the name prompt
    // under the Settings title and keeps the form, until a name is typed.
    void addStoresTheRecordLeftAndBackWantsAName() {
        TestFolder folder;
        folder.fill(Types, {{QStringLiteral("Офис"), QStringLiteral("/p/office.bmp")}});
        frmNewCateg& f = openForm<frmNewCateg>();
        typeText(f.txtName, QStringLiteral("!"));
        click(f.cmdAdd);
        QCOMPARE(folder.rows(Types)[0][0], QStringLiteral("Офис!"));
        QCOMPARE(f.txtName->text(), QString());
        QCOMPARE(f.lblPic->text(), ErrorPicturePath);
        click(f.cmdBack);
        click(f.cmdBack);
        QCOMPARE(prompts(), QStringList(2, QStringLiteral("Введите имя категории")));
        QCOMPARE(MessageBoxes::asked().last().title, QStringLiteral("Settings"));
        QVERIFY(f.isLoaded());
        typeText(f.txtName, QStringLiteral("Новая"));
        click(f.cmdBack);
        QVERIFY(!rt::loaded<frmNewCateg>());
        QCOMPARE(folder.rows(Types),
                 (QList<QStringList>{{QStringLiteral("Офис!"), QStringLiteral("/p/office.bmp")},
                                     {QStringLiteral("Новая"), ErrorPicturePath}}));
        // Opened again, it starts at the first category.
        settle();
        frmNewCateg& again = openForm<frmNewCateg>();
        QCOMPARE(again.txtName->text(), QStringLiteral("Офис!"));
    }

    // Back's rule is checked row by row: no name and no path closes and stores the default path, a
    // single blank counts as a name, and a path with no name keeps the form. Each case opens a
    // fresh editor, which starts on row 0, so Next and Last reach rows 1 and 2.
    void backClosesOnANameOrOnNothingAndFillsTheDefaultPath() {
        TestFolder folder;
        folder.fill(
            Types,
            {{QString(), QString()}, {QStringLiteral(" "), QString()}, {QString(), QStringLiteral("/p")}});
        frmNewCateg& f = openForm<frmNewCateg>();
        click(f.cmdBack); // neither name nor path: closes, the record gets the default path
        QVERIFY(!rt::loaded<frmNewCateg>());
        QCOMPARE(folder.rows(Types)[0], (QStringList{QString(), ErrorPicturePath}));
        settle();
        frmNewCateg& second = openForm<frmNewCateg>();
        clickArrow(second.Data1, DataControl::Next); // its release already fills the blank name's path
        // Clearing the path the release just filled means Back itself must fill it again for row 1
        // to end with ErrorPicturePath.
        second.lblPic->storeText(QString());
        click(second.cmdBack); // a name of one blank is a name
        QVERIFY(!rt::loaded<frmNewCateg>());
        QCOMPARE(folder.rows(Types)[1], (QStringList{QStringLiteral(" "), ErrorPicturePath}));
        settle();
        frmNewCateg& third = openForm<frmNewCateg>();
        clickArrow(third.Data1, DataControl::Last);
        click(third.cmdBack); // a path but no name: stays
        QCOMPARE(prompts(), QStringList{QStringLiteral("Введите имя категории")});
        QVERIFY(third.isLoaded());
        QCOMPARE(folder.rows(Types)[2], (QStringList{QString(), QStringLiteral("/p")}));
    }

    // On an empty table Delete still asks, and a Yes removes nothing; Back with no record closes
    // without writing any row.
    void anEmptyTableOpensEmptyAndClosesWithoutWriting() {
        TestFolder folder;
        frmNewCateg& f = openForm<frmNewCateg>();
        f.Timer1->tick();
        QVERIFY(f.ImgPic->picture().isNull());
        QCOMPARE(f.txtName->text(), QString());
        MessageBoxes::setNextAnswer(rt::vbYes);
        click(f.cmdDelete);
        QCOMPARE(prompts(), QStringList{DeleteQuestion});
        click(f.cmdBack);
        QVERIFY(!rt::loaded<frmNewCateg>());
        QVERIFY(folder.rows(Types).isEmpty());
    }

    // From the last row, two refusals keep both rows: the first without a queued answer, the
    // second on the real box closed by its close box. Two Yes answers then remove Игры, landing on
    // Офис, and Офис, leaving no current record and empty fields; all four questions use the
    // delete text.
    void deleteAsksAndLeavesNoRecordAfterTheLast() {
        TestFolder folder;
        folder.fill(Types, {{QStringLiteral("Офис"), QString()}, {QStringLiteral("Игры"), QString()}});
        frmNewCateg& f = openForm<frmNewCateg>();
        clickArrow(f.Data1, DataControl::Last);
        click(f.cmdDelete); // No
        QCOMPARE(MessageBoxes::asked().last().title, QStringLiteral("Удаление"));
        QCOMPARE(MessageBoxes::asked().last().buttons, 4);
        dismissNextQuestion(Dismiss::CloseBox); // the real box dismissed: "Нет"
        click(f.cmdDelete);
        QCOMPARE(folder.rows(Types).size(), 2);
        MessageBoxes::setNextAnswer(rt::vbYes);
        click(f.cmdDelete);
        QCOMPARE(f.txtName->text(), QStringLiteral("Офис"));
        MessageBoxes::setNextAnswer(rt::vbYes);
        click(f.cmdDelete);
        QVERIFY(folder.rows(Types).isEmpty());
        QVERIFY(!f.Data1->records().hasCurrent());
        QCOMPARE(f.txtName->text(), QString());
        QCOMPARE(f.lblPic->text(), QString());
        QCOMPARE(prompts(), QStringList(4, DeleteQuestion));
        // Still usable: a new category is added and stored on the way out.
        click(f.cmdAdd);
        typeText(f.txtName, QStringLiteral("Снова"));
        click(f.cmdBack);
        QCOMPARE(folder.rows(Types), (QList<QStringList>{{QStringLiteral("Снова"), ErrorPicturePath}}));
    }

    // A BEFORE DELETE trigger aborts the delete; the editor shows nothing beyond the question and
    // keeps both the row and the name in txtName.
    void aRefusedDeleteEndsSilentlyAndKeepsTheRecord() {
        TestFolder folder;
        folder.fill(Types, {{QStringLiteral("Офис"), QString()}});
        folder.db().exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON Types "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        frmNewCateg& f = openForm<frmNewCateg>();
        MessageBoxes::setNextAnswer(rt::vbYes);
        click(f.cmdDelete);
        QCOMPARE(prompts().size(), 1); // the question only
        QCOMPARE(folder.rows(Types).size(), 1);
        QCOMPARE(f.txtName->text(), QStringLiteral("Офис"));
    }

    // A cancelled dialog leaves lblPic as it was; a chosen file lands in lblPic. Both calls pass
    // the same bitmap filter, and Back then stores the chosen path in the row.
    void browseWritesTheChosenBitmapAndCancelLeavesThePath() {
        TestFolder folder;
        const QString green = bitmap(folder, QStringLiteral("green.bmp"), Qt::green, 32);
        folder.fill(Types, {{QStringLiteral("Офис"), QStringLiteral("/p/office.bmp")}});
        frmNewCateg& f = openForm<frmNewCateg>();
        FileDialog::setNextCancel();
        click(f.cmdBrowser);
        QCOMPARE(f.lblPic->text(), QStringLiteral("/p/office.bmp"));
        FileDialog::setNextFileName(green);
        click(f.cmdBrowser);
        QCOMPARE(FileDialog::asked(), QStringList(2, QStringLiteral("Точечные рисунки (*.bmp)|*.bmp|")));
        QCOMPARE(f.lblPic->text(), green);
        // The real timer shows it, stretched over the square.
        f.Timer1->setInterval(f.Timer1->interval());
        QVERIFY(waitUntil([&] { return centre(f.ImgPic->picture()) == QColor(Qt::green); }));
        QCOMPARE(f.ImgPic->size().width(), f.ImgPic->size().height());
        click(f.cmdBack);
        QCOMPARE(folder.rows(Types)[0][1], green);
        QVERIFY(prompts().isEmpty());
    }

    // The close box stores what "Назад" accepts; a category it refuses (a picture, no name) the
    // user completes ("Да") or leaves without it ("Нет").
    void theCloseBoxStoresOnlyWhatBackAccepts() {
        // After cmdAdd the new record has no name; with Yes queued the close box asks and the form
        // stays. Once named, closing stores it with the default path. A second editor clears the
        // first row's name: Escape keeps it open, a second close leaves without storing, so Офис
        // survives.
        TestFolder folder;
        folder.fill(Types, {{QStringLiteral("Офис"), QStringLiteral("/p/office.bmp")}});
        frmNewCateg& f = openForm<frmNewCateg>();
        click(f.cmdAdd);
        MessageBoxes::setNextAnswer(rt::vbYes);
        f.close();
        settle();
        QVERIFY(f.isLoaded() && askedToStay({QStringLiteral("Введите имя категории")}));
        typeText(f.txtName, QStringLiteral("Новая"));
        f.close();
        settle();
        QVERIFY(!rt::loaded<frmNewCateg>());
        QCOMPARE(folder.rows(Types).size(), 2);
        QCOMPARE(folder.rows(Types)[1], (QStringList{QStringLiteral("Новая"), ErrorPicturePath}));
        frmNewCateg& g = openForm<frmNewCateg>();
        g.txtName->clear();
        dismissNextQuestion(Dismiss::Escape); // dismissed on the real box: stays with the edit
        g.close();
        settle();
        QVERIFY(g.isLoaded() && g.txtName->text().isEmpty() && prompts().size() == 2);
        g.close(); // "Нет"
        settle();
        QVERIFY(!rt::loaded<frmNewCateg>() && prompts().size() == 3);
        QCOMPARE(folder.rows(Types)[0][0], QStringLiteral("Офис"));
    }
    // A second Settings deleted the category being edited: "Назад" still closes, and says which
    // record could not be stored and what was typed into it.
    void anEditOfACategoryDeletedElsewhereIsToldAtTheClose() {
        // The row being edited is deleted directly in the database before Back. The form still
        // unloads, and the single message names the Types table and the NameType field, with the
        // typed text appended to the name the row had, ОфисРабота; only Игры remains.
        TestFolder folder;
        folder.fill(Types, {{QStringLiteral("Офис"), QString()}, {QStringLiteral("Игры"), QString()}});
        frmNewCateg& f = openForm<frmNewCateg>();
        typeText(f.txtName, QStringLiteral("Работа"));
        folder.db().exec(QStringLiteral("DELETE FROM Types WHERE NameType = 'Офис'"));
        click(f.cmdBack);
        settle();
        QVERIFY(!rt::loaded<frmNewCateg>());
        QCOMPARE(prompts().size(), 1);
        QVERIFY(prompts()[0].contains(Types));
        QVERIFY(prompts()[0].contains(QStringLiteral("NameType (название категории): ОфисРабота")));
        QCOMPARE(MessageBoxes::asked().first().title, QStringLiteral("Settings"));
        QCOMPARE(folder.rows(Types), (QList<QStringList>{{QStringLiteral("Игры"), QString()}}));
    }
};

QTEST_MAIN(TestFrmNewCateg)
#include "test_frmnewcateg.moc"

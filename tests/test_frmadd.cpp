// The program-records editor through its real widgets: its controls, each handler's steps, the
// enabled states of the four edit controls, and the cases where no record is left.

#include "Database.h"
#include "FileDialog.h"
#include "MessageBoxes.h"
#include "Runtime.h"
#include "Schema.h"
#include "TestSupport.h"
#include "frmAdd.h"
#include "frmNewCateg.h"

#include <QtTest>

namespace {

// Five-column rows are compared against this table: name, company, category, launch path and icon
// path, in that order. The tests index them as 0 to 4, with 2 for the category, 3 for the launch
// path and 4 for the icon.
const QString Programs = QStringLiteral("Programs");
const QString Types = QStringLiteral("Types");
// The exe browse button must hand this exact filter to the file dialog. It is a list of
// description and pattern pairs separated by "|", with a trailing "|", and is compared as a whole
// against FileDialog::asked().
const QString ExeFilter = QStringLiteral("Исполняемые EXE-файлы (*.exe)|*.exe|Исполняемые BAT-файлы "
                                         "(*.bat)|*.bat|Исполняемые COM-файлы (*.com)|*.com|Файлы Pif "
                                         "(*.pif)|*.pif|");
// Every press of cmdDelete shows this question, even on an empty table or an unstored new record.
const QString DeleteQuestion = QStringLiteral("Вы уверены, что хотите удалить запись?");

// Enabled flags of txtName, Text1, cmdExeBrowser, cmdIcoBrowser.
QString editState(const frmAdd& f) {
    // Builds one character per control, '1' for enabled and '0' for disabled. For example, "0011"
    // means both text boxes are disabled while both browse buttons are enabled.
    QString s;
    // The casts give the initializer list a single element type, since the four members are of
    // different widget classes.
    for (const QWidget* w :
         {static_cast<const QWidget*>(f.txtName), static_cast<const QWidget*>(f.Text1),
          static_cast<const QWidget*>(f.cmdExeBrowser), static_cast<const QWidget*>(f.cmdIcoBrowser)})
        s += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// The first row has every field filled. The second has an empty company and an empty icon, which
// the icon-filling test relies on. The categories "Офис" and "Игры" match the two rows of
// twoTypes.
QList<QStringList> twoPrograms() {
    return {
        {QStringLiteral("Блокнот"), QStringLiteral("Фирма"), QStringLiteral("Офис"),
         QStringLiteral("/bin/true"), QStringLiteral("/icons/n.ico")},
        {QStringLiteral("Игра"), QString(), QStringLiteral("Игры"), QStringLiteral("/bin/false"), QString()}};
}

// Data1 starts on "Офис", so a single Next on its arrows moves the chooser to "Игры".
QList<QStringList> twoTypes() {
    return {{QStringLiteral("Офис"), QString()}, {QStringLiteral("Игры"), QString()}};
}

} // namespace

// Each slot makes its own TestFolder and opens the form through openForm, so no records or answers
// carry over from one test to the next.
class TestFrmAdd : public QObject {
    Q_OBJECT
private slots:
    // The title is set after every reset because several tests check that messages carry
    // "Settings" as their title.
    void init() {
        resetRuntime();
        rt::setProgramTitle(QStringLiteral("Settings"));
    }
    void cleanup() { resetRuntime(); }

    // On open the form shows the first Programs record and the first category. Its four edit
    // controls are disabled and the focus is on cmdAdd.
    void opensWithItsControlsAndFirstRecords() {
        TestFolder folder;
        folder.fill(Programs, twoPrograms());
        folder.fill(Types, twoTypes());
        frmAdd& f = openForm<frmAdd>();
        QCOMPARE(f.windowTitle(), QStringLiteral("Добавление/удаление записи"));
        QVERIFY(!f.windowIcon().isNull());
        QCOMPARE(f.txtName->text(), QStringLiteral("Блокнот"));
        QCOMPARE(f.Text1->text(), QStringLiteral("Фирма"));
        QCOMPARE(f.lblType->text(), QStringLiteral("Офис"));
        QCOMPARE(f.lblDir->text(), QStringLiteral("/bin/true"));
        QCOMPARE(f.lblIcon->text(), QStringLiteral("/icons/n.ico"));
        // txtCopy already holds "Офис" even though it is neither visible nor enabled.
        QCOMPARE(f.txtCopy->text(), QStringLiteral("Офис"));
        QVERIFY(!f.txtCopy->isVisibleTo(&f));
        QVERIFY(!f.txtCopy->isEnabled());
        QVERIFY(f.Data1->ReadOnly());
        QCOMPARE(f.Data1->RecordSource(), Types);
        QVERIFY(!f.DatEdit->ReadOnly());
        QCOMPARE(f.DatEdit->RecordSource(), Programs);
        // None of the four edit controls is enabled until "Добавить" or the edit button is
        // pressed.
        QCOMPARE(editState(f), QStringLiteral("0000"));
        QCOMPARE(f.focusWidget(), f.cmdAdd);
        for (CommandButton* b : {f.cmdExeBrowser, f.cmdIcoBrowser}) {
            QCOMPARE(b->text(), QStringLiteral("..."));
            QCOMPARE(b->toolTip(), QStringLiteral("Обзор"));
            QCOMPARE(b->font().pointSizeF(), 12.0);
        }
        for (Label* l : {f.lblType, f.lblIcon, f.lblDir}) {
            QVERIFY(l->autoFillBackground());
            QCOMPARE(l->palette().color(QPalette::Window), QColor(Qt::white));
            QCOMPARE(l->frameShape(), QFrame::Box);
        }
        QCOMPARE(f.Label6->text(),
                 QStringLiteral("Если отсутствует картинка, то здесь ничего не указываийте."));
        QVERIFY(prompts().isEmpty());
    }

    // Walks every event that touches the enabled states. "Добавить" and the edit button give
    // "1111", a declined delete and a chosen exe give "0011", and the new-category window gives
    // "0000". Navigator steps, a cancelled browse and a chooser release leave the state as it was.
    void enabledStatesFollowTheTableAfterEveryEvent() {
        TestFolder folder;
        folder.fill(Programs, twoPrograms());
        folder.fill(Types, twoTypes());
        frmAdd& f = openForm<frmAdd>();
        click(f.cmdAdd);
        QCOMPARE(editState(f), QStringLiteral("1111"));
        clickArrow(f.DatEdit, DataControl::First); // stepping changes nothing
        QCOMPARE(editState(f), QStringLiteral("1111"));
        click(f.cmdDelete); // answered No
        QCOMPARE(editState(f), QStringLiteral("0011"));
        click(f.cmdEdit);
        QCOMPARE(editState(f), QStringLiteral("1111"));
        QVERIFY(f.cmdEdit->isEnabled());
        // The next file dialog returns as cancelled, with no file name.
        FileDialog::setNextCancel();
        click(f.cmdExeBrowser); // a cancel changes nothing
        QCOMPARE(editState(f), QStringLiteral("1111"));
        FileDialog::setNextFileName(QStringLiteral("/usr/bin/env"));
        click(f.cmdExeBrowser);
        // A chosen launch path disables the two text boxes but leaves both browse buttons enabled.
        QCOMPARE(editState(f), QStringLiteral("0011"));
        clickArrow(f.Data1, DataControl::Next); // the chooser's release changes no state either
        QCOMPARE(editState(f), QStringLiteral("0011"));
        click(f.cmdEdit);
        // This is queued before the click because the click on cmdNewCat does not return while
        // frmNewCateg is loaded. The assertion right after the click expects that window to be
        // gone already.
        later([] {
            waitUntil([] { return rt::loaded<frmNewCateg>() != nullptr; });
            click(rt::loaded<frmNewCateg>()->cmdBack);
        });
        click(f.cmdNewCat);
        QVERIFY(!rt::loaded<frmNewCateg>());
        QCOMPARE(editState(f), QStringLiteral("0000"));
        // Only the four edit controls are switched off. The command buttons and both data controls
        // stay enabled after the category window.
        for (QWidget* w : std::initializer_list<QWidget*>{f.cmdAdd, f.cmdEdit, f.cmdDelete, f.cmdBack,
                                                          f.cmdNewCat, f.DatEdit, f.Data1})
            QVERIFY(w->isEnabled());
    }

    // "Добавить" first stores the record being edited, so "Блокнот!" reaches row 0. It then starts
    // a blank record whose icon label holds ErrorIconPath.
    void addStoresTheRecordLeftAndStartsWithTheDefaultIcon() {
        TestFolder folder;
        folder.fill(Programs, twoPrograms());
        frmAdd& f = openForm<frmAdd>();
        click(f.cmdEdit);
        typeText(f.txtName, QStringLiteral("!"));
        click(f.cmdAdd);
        QCOMPARE(folder.rows(Programs)[0][0], QStringLiteral("Блокнот!"));
        QCOMPARE(f.txtName->text(), QString());
        QCOMPARE(f.lblIcon->text(), ErrorIconPath);
        // Left untouched by another "Добавить", the new record is stored with its icon path only.
        click(f.cmdAdd);
        // Three rows: the two filled ones plus the untouched new record, which holds nothing but
        // the default icon path.
        QCOMPARE(folder.rows(Programs).size(), 3);
        QCOMPARE(folder.rows(Programs)[2],
                 (QStringList{QString(), QString(), QString(), QString(), ErrorIconPath}));
        QVERIFY(prompts().isEmpty());
    }

    // The cancelled icon browse still counts as a dialog shown, which is why the recorded filters
    // are ico, exe, ico. The chosen paths reach the table only when the navigator steps.
    void browseButtonsWriteTheChosenPathsAndCancelChangesNothing() {
        TestFolder folder;
        folder.fill(Programs, twoPrograms());
        frmAdd& f = openForm<frmAdd>();
        click(f.cmdEdit);
        FileDialog::setNextCancel();
        click(f.cmdIcoBrowser);
        QCOMPARE(f.lblIcon->text(), QStringLiteral("/icons/n.ico"));
        FileDialog::setNextFileName(QStringLiteral("/opt/game/run"));
        click(f.cmdExeBrowser);
        FileDialog::setNextFileName(QStringLiteral("/opt/game/Game.ICO"));
        click(f.cmdIcoBrowser);
        QCOMPARE(FileDialog::asked(),
                 (QStringList{QStringLiteral("Файлы со значками (*.ico)|*.ico|"), ExeFilter,
                              QStringLiteral("Файлы со значками (*.ico)|*.ico|")}));
        QCOMPARE(f.lblDir->text(), QStringLiteral("/opt/game/run"));
        QCOMPARE(f.lblIcon->text(), QStringLiteral("/opt/game/Game.ICO"));
        // Moving off the record writes both chosen paths into row 0.
        clickArrow(f.DatEdit, DataControl::Next);
        QCOMPARE(folder.rows(Programs)[0][3], QStringLiteral("/opt/game/run"));
        QCOMPARE(folder.rows(Programs)[0][4], QStringLiteral("/opt/game/Game.ICO"));
        QVERIFY(prompts().isEmpty());
    }

    // Releasing an arrow of Data1 copies the chooser's category into lblType and shows the notice
    // with the program title and a buttons value of 0. The Types table itself is left unchanged.
    void chooserReleaseSetsTheCategoryOnAnyRecord() {
        TestFolder folder;
        folder.fill(Programs, twoPrograms());
        folder.fill(Types, twoTypes());
        frmAdd& f = openForm<frmAdd>();
        clickArrow(f.Data1, DataControl::Next);
        QCOMPARE(f.lblType->text(), QStringLiteral("Игры"));
        QCOMPARE(prompts(), QStringList{QStringLiteral("Изменен тип программы")});
        QCOMPARE(MessageBoxes::asked().last().title, QStringLiteral("Settings"));
        QCOMPARE(MessageBoxes::asked().last().buttons, 0);
        // A release without a move still copies and tells; the chooser itself writes nothing.
        clickArrow(f.Data1, DataControl::Last);
        QCOMPARE(prompts().size(), 2);
        // The category copied by the release is stored in the record only when the navigator
        // leaves it.
        clickArrow(f.DatEdit, DataControl::Next);
        QCOMPARE(folder.rows(Programs)[0][2], QStringLiteral("Игры"));
        QCOMPARE(folder.rows(Types), twoTypes());
    }

    // An empty icon is filled with ErrorIconPath on a navigator press, not when a record is
    // reached. The first record's own icon stays untouched.
    void navigatorPressFillsAnEmptyIcon() {
        TestFolder folder;
        folder.fill(Programs, twoPrograms());
        frmAdd& f = openForm<frmAdd>();
        // Arriving on the second record leaves its empty icon empty. Only the following press
        // fills it.
        clickArrow(f.DatEdit, DataControl::Last);
        QCOMPARE(f.lblIcon->text(), QString());
        // The press fills it even where the navigator cannot move further; the next step stores it.
        clickArrow(f.DatEdit, DataControl::Last);
        QCOMPARE(f.lblIcon->text(), ErrorIconPath);
        clickArrow(f.DatEdit, DataControl::First);
        QCOMPARE(folder.rows(Programs)[1][4], ErrorIconPath);
        QCOMPARE(folder.rows(Programs)[0][4], QStringLiteral("/icons/n.ico"));
    }

    void deleteAsksAndMovesToTheFirstRecord() {
        TestFolder folder;
        folder.fill(Programs, twoPrograms());
        frmAdd& f = openForm<frmAdd>();
        clickArrow(f.DatEdit, DataControl::Last);
        // No answer is scripted here, so the question is declined. Both rows stay and the form
        // stays on "Игра".
        click(f.cmdDelete);
        QCOMPARE(MessageBoxes::asked().last().prompt, DeleteQuestion);
        // The question is asked with a buttons value of 4, the same value that marks a Yes/No box
        // elsewhere.
        QCOMPARE(MessageBoxes::asked().last().buttons, 4);
        QCOMPARE(MessageBoxes::asked().last().title, QStringLiteral("Удаление"));
        QCOMPARE(folder.rows(Programs).size(), 2);
        QCOMPARE(f.txtName->text(), QStringLiteral("Игра"));
        dismissNextQuestion(Dismiss::Escape); // the real box dismissed: "Нет"
        click(f.cmdDelete);
        MessageBoxes::setNextAnswer(rt::vbYes);
        // Only this third press is answered Yes, which deletes "Игра" and moves to the first
        // record. All three presses asked the question, giving three prompts.
        click(f.cmdDelete);
        QCOMPARE(folder.rows(Programs).size(), 1);
        QCOMPARE(f.txtName->text(), QStringLiteral("Блокнот"));
        QCOMPARE(prompts().size(), 3);
    }

    // With the only record deleted there is no current record and the fields are empty. Delete,
    // the navigator and "Добавить" must still work without errors.
    void deletingTheLastRecordLeavesAUsableWindowWithNoRecord() {
        TestFolder folder;
        folder.fill(Programs, {twoPrograms().first()});
        frmAdd& f = openForm<frmAdd>();
        MessageBoxes::setNextAnswer(rt::vbYes);
        click(f.cmdDelete);
        QVERIFY(folder.rows(Programs).isEmpty());
        QCOMPARE(prompts(), QStringList{DeleteQuestion});
        QVERIFY(!f.DatEdit->records().hasCurrent());
        QCOMPARE(f.txtName->text(), QString());
        QCOMPARE(f.lblDir->text(), QString());
        // Yes again on the empty table: nothing to delete, no message.
        MessageBoxes::setNextAnswer(rt::vbYes);
        click(f.cmdDelete);
        // Only the question was added. An empty table produces no further message after Yes.
        QCOMPARE(prompts().size(), 2);
        // The navigator and "Добавить" still work, and a new record is stored at the unload.
        clickArrow(f.DatEdit, DataControl::Next);
        click(f.cmdAdd);
        typeText(f.txtName, QStringLiteral("Новая"));
        MessageBoxes::setNextAnswer(rt::vbYes);
        // The new record was never stored, so Yes simply drops it. The table stays empty and only
        // the question is added to the prompts.
        click(f.cmdDelete); // a new, unstored record: dropped, nothing shown
        QCOMPARE(prompts().size(), 3);
        QVERIFY(folder.rows(Programs).isEmpty());
        click(f.cmdAdd);
        click(f.cmdEdit);
        typeText(f.txtName, QStringLiteral("Новая"));
        FileDialog::setNextFileName(QStringLiteral("/bin/true"));
        click(f.cmdExeBrowser);
        // Types is empty in this test, so the chooser cannot supply a category. storeText writes
        // it into the label directly as the record's field.
        f.lblType->storeText(QStringLiteral("Офис"));
        click(f.cmdBack);
        QVERIFY(!rt::loaded<frmAdd>());
        QCOMPARE(folder.rows(Programs),
                 (QList<QStringList>{{QStringLiteral("Новая"), QString(), QStringLiteral("Офис"),
                                      QStringLiteral("/bin/true"), ErrorIconPath}}));
    }

    // The trigger aborts every DELETE on Programs. The answer Yes is followed by a second message,
    // under the program title, telling that the database refused the change. Both rows survive and
    // the form stays on "Блокнот".
    void aRefusedDeleteIsToldWithTheProgramsTitle() {
        TestFolder folder;
        folder.fill(Programs, twoPrograms());
        folder.db().exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON Programs "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        frmAdd& f = openForm<frmAdd>();
        MessageBoxes::setNextAnswer(rt::vbYes);
        click(f.cmdDelete);
        QCOMPARE(prompts().size(), 2);
        QVERIFY2(prompts().last().contains(QStringLiteral("отказалась принять изменение")),
                 qPrintable(prompts().last()));
        QCOMPARE(MessageBoxes::asked().last().title, QStringLiteral("Settings"));
        QCOMPARE(folder.rows(Programs).size(), 2);
        QVERIFY(f.isLoaded());
        QCOMPARE(f.txtName->text(), QStringLiteral("Блокнот"));
    }

    // "Назад" checks the fields in a fixed order: name, then category, then launch path. Each gap
    // shows its own prompt and keeps the window open. The first press also fills the empty icon
    // with ErrorIconPath.
    void backTellsTheFirstMissingFieldAndKeepsTheWindow() {
        TestFolder folder;
        folder.fill(Programs, {{QString(), QString(), QString(), QString(), QString()}});
        folder.fill(Types, twoTypes());
        frmAdd& f = openForm<frmAdd>();
        click(f.cmdBack);
        QCOMPARE(prompts(), QStringList{QStringLiteral("Введите имя")});
        QCOMPARE(f.lblIcon->text(), ErrorIconPath);
        QVERIFY(f.isLoaded());
        click(f.cmdEdit);
        typeText(f.txtName, QStringLiteral(" ")); // blanks are a name
        click(f.cmdBack);
        QCOMPARE(prompts().last(), QStringLiteral("Введите тип программы"));
        // Releasing the chooser's arrow supplies "Офис". Its notice comes before the next "Назад",
        // so the last prompt afterwards is the launch-path one.
        clickArrow(f.Data1, DataControl::First);
        click(f.cmdBack);
        QCOMPARE(prompts().last(), QStringLiteral("Укажите директорию запуска"));
        QVERIFY(f.isLoaded());
        QCOMPARE(MessageBoxes::asked().last().title, QStringLiteral("Settings"));
        FileDialog::setNextFileName(QStringLiteral("/bin/true"));
        click(f.cmdExeBrowser);
        click(f.cmdBack);
        // The form is unloaded as soon as the click returns, and it is still unloaded once pending
        // events are processed.
        QVERIFY(!rt::loaded<frmAdd>());
        settle();
        QVERIFY(!rt::loaded<frmAdd>());
        QCOMPARE(folder.rows(Programs),
                 (QList<QStringList>{{QStringLiteral(" "), QString(), QStringLiteral("Офис"),
                                      QStringLiteral("/bin/true"), ErrorIconPath}}));
        // Opened again: the first records, all four edit controls disabled.
        frmAdd& again = openForm<frmAdd>();
        QCOMPARE(editState(again), QStringLiteral("0000"));
        QCOMPARE(again.txtName->text(), QStringLiteral(" "));
    }

    // An empty table fails on the name check every time, and pressing "Назад" never creates a row.
    void anEmptyTableAnswersNameEveryTime() {
        TestFolder folder;
        frmAdd& f = openForm<frmAdd>();
        for (int i = 0; i < 3; ++i)
            click(f.cmdBack);
        QCOMPARE(prompts(), QStringList(3, QStringLiteral("Введите имя")));
        QVERIFY(f.isLoaded());
        QVERIFY(folder.rows(Programs).isEmpty());
    }

    // The close box is the way out where "Назад" cannot be passed (no category to choose), but it
    // stores only what "Назад" accepts: a record it refuses the user completes ("Да") or leaves ("Нет").
    void theCloseBoxIsTheWayOutButStoresNoRecordThatBackRefuses() {
        TestFolder folder; // no categories: no record can pass "Назад"
        // A record that has only an icon path counts as untouched, so closing lets it go without
        // any question.
        const QStringList untouched{QString(), QString(), QString(), QString(), QStringLiteral("/i.ico")};
        folder.fill(Programs, {untouched});
        openForm<frmAdd>().close(); // untouched: closes at once
        settle();
        QVERIFY(!rt::loaded<frmAdd>() && prompts().isEmpty());
        frmAdd& f = openForm<frmAdd>();
        QVERIFY(f.windowFlags() & Qt::WindowCloseButtonHint);
        click(f.cmdAdd);
        typeText(f.txtName, QStringLiteral("Черновик"));
        // Even with no category to copy, the release shows the notice. The category stays missing,
        // so "Назад" refuses.
        clickArrow(f.Data1, DataControl::Next);
        click(f.cmdBack);
        QCOMPARE(prompts(), (QStringList{QStringLiteral("Изменен тип программы"),
                                         QStringLiteral("Введите тип программы")}));
        QVERIFY(f.isLoaded());
        // The answer Yes to the close box's question means staying. The question repeats the
        // category message.
        MessageBoxes::setNextAnswer(rt::vbYes);
        f.close();
        settle();
        QVERIFY(f.isLoaded() && prompts().last().contains(QStringLiteral("Введите тип программы")));
        // No answer is scripted, so the user leaves. The draft is not stored, and only the
        // question raises the prompt count to four.
        f.close(); // "Нет"
        settle();
        QVERIFY(!rt::loaded<frmAdd>() && prompts().size() == 4);
        QCOMPARE(folder.rows(Programs), QList<QStringList>{untouched});
        folder.fill(Programs, twoPrograms()); // an edit that "Назад" accepts is stored
        frmAdd& g = openForm<frmAdd>();
        click(g.cmdEdit);
        typeText(g.txtName, QStringLiteral("!"));
        // An edit that passes "Назад"'s checks is stored by the close box without any question, so
        // the prompt count stays at four.
        g.close();
        settle();
        QVERIFY(!rt::loaded<frmAdd>() && prompts().size() == 4);
        QCOMPARE(folder.rows(Programs)[0][0], QStringLiteral("Блокнот!"));
    }

    // The question of the close box dismissed (Escape, its close box) keeps the half-made record:
    // the window stays with what was typed.
    void dismissingTheCloseBoxQuestionKeepsTheTypedRecord_data() {
        // The three ways the close box's question can be dismissed. Every one of them must keep
        // the form open.
        QTest::addColumn<Dismiss>("how");
        QTest::newRow("scripted") << Dismiss::Scripted;
        QTest::newRow("Escape") << Dismiss::Escape;
        QTest::newRow("the box's close box") << Dismiss::CloseBox;
    }
    void dismissingTheCloseBoxQuestionKeepsTheTypedRecord() {
        QFETCH(Dismiss, how);
        TestFolder folder;
        folder.fill(Types, twoTypes());
        frmAdd& f = openForm<frmAdd>();
        click(f.cmdAdd);
        typeText(f.txtName, QStringLiteral("Черновик"));
        dismissNextQuestion(how);
        f.close();
        settle();
        QVERIFY(rt::loaded<frmAdd>() == &f);
        QVERIFY(askedToStay({QStringLiteral("Введите тип программы")}));
        QCOMPARE(f.txtName->text(), QStringLiteral("Черновик"));
        // The typed draft is still a new, changed record, so nothing was stored and nothing was
        // dropped.
        QVERIFY(f.DatEdit->records().isNew() && f.DatEdit->records().isChanged());
    }

    void backKeepsTheWindowAndTheRecordWhenTheDatabaseRefusesIt() {
        TestFolder folder;
        folder.fill(Types, twoTypes());
        // The short busy timeout makes the form's store give up quickly while this test holds the
        // database's write lock.
        Database::setDefaultBusyTimeoutForTests(50);
        frmAdd& f = openForm<frmAdd>();
        click(f.cmdAdd);
        typeText(f.txtName, QStringLiteral("Новая"));
        clickArrow(f.Data1, DataControl::Next);
        FileDialog::setNextFileName(QStringLiteral("/bin/true"));
        click(f.cmdExeBrowser);
        // BEGIN IMMEDIATE takes SQLite's write lock on the test's own connection. The form's
        // insert therefore waits out the 50 ms timeout and is refused.
        folder.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
        MessageBoxes::setNextAnswer(rt::vbYes); // stay
        click(f.cmdBack);
        // Committing releases the lock, so the second "Назад" can store the record that was kept.
        folder.db().exec(QStringLiteral("COMMIT"));
        QVERIFY(rt::loaded<frmAdd>());
        QCOMPARE(f.txtName->text(), QStringLiteral("Новая"));
        QCOMPARE(prompts().size(), 2); // the category message, then the refused store
        QVERIFY2(prompts().last().contains(QStringLiteral("Name (наименование): Новая")),
                 qPrintable(prompts().last()));
        QVERIFY(folder.rows(Programs).isEmpty());
        click(f.cmdBack);
        settle();
        QVERIFY(!rt::loaded<frmAdd>());
        QCOMPARE(folder.rows(Programs).size(), 1);
        QCOMPARE(folder.rows(Programs).first().first(), QStringLiteral("Новая"));
    }
    // Another program deleted the record being edited: the arrow still moves, and the user is
    // told what could not be stored instead of losing it without a word.
    void anEditOfARecordDeletedElsewhereIsToldAtTheArrow() {
        // The record is deleted by direct SQL while its company is being edited. The step to
        // "Игра" still happens, and one message names Programs and the edited value "ФирмаСофт".
        TestFolder folder;
        folder.fill(Types, twoTypes());
        folder.fill(Programs, twoPrograms());
        frmAdd& f = openForm<frmAdd>();
        click(f.cmdEdit);
        typeText(f.Text1, QStringLiteral("Софт"));
        folder.db().exec(QStringLiteral("DELETE FROM Programs WHERE Name = 'Блокнот'"));
        clickArrow(f.DatEdit, DataControl::Next);
        QCOMPARE(f.txtName->text(), QStringLiteral("Игра"));
        QCOMPARE(prompts().size(), 1);
        QVERIFY(prompts()[0].contains(Programs));
        QVERIFY(prompts()[0].contains(QStringLiteral("Company (фирма): ФирмаСофт")));
        QCOMPARE(MessageBoxes::asked().first().title, rt::programTitle());
        // Only the second row remains, and the edited record is not recreated.
        QCOMPARE(folder.rows(Programs), twoPrograms().mid(1));
        click(f.cmdBack);
        settle();
        QVERIFY(!rt::loaded<frmAdd>());
        // Leaving afterwards adds no message, since nothing unsaved remains.
        QCOMPARE(prompts().size(), 1);
    }
};

// Builds the test executable's main, which runs every private slot of TestFrmAdd in order.
QTEST_MAIN(TestFrmAdd)
#include "test_frmadd.moc"

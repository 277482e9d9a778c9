// A window's data source with its bound fields and navigator: what the fields show, when an edit
// is stored, the order of the navigator's mouse events around its move, and what the user sees
// when a store fails.

#include "Controls.h"
#include "DataControl.h"
#include "Database.h"
#include "Form.h"
#include "MessageBoxes.h"
#include "Runtime.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QtTest>

namespace {

// A window with one source on Types: a navigator, a bound label and a bound text box.
class DataForm : public Form {
public:
    // rt::formNamed registers a factory under this key, so a test can have openForm build the
    // window with another table, field or read-only flag.
    static inline const QString Name = QStringLiteral("DataForm");
    explicit DataForm(const QString& table = QStringLiteral("Types"), bool readOnly = false,
                      const QString& iconField = QStringLiteral("IconType"))
        : Form(Name) {
        setClientSize(6000, 2000);
        // The source is created first because the setDataSource calls of both fields below take
        // it.
        Data1 = named(new DataControl(this, table, readOnly), "Data1");
        place(Data1, 120, 120, 4800, 375);
        Data1->setCaption(QStringLiteral("Категории"));
        lblName = named(new Label(this), "lblName");
        place(lblName, 120, 600, 3000, 300);
        lblName->setDataSource(Data1, QStringLiteral("NameType"));
        txtIcon = named(new TextBox(this), "txtIcon");
        place(txtIcon, 120, 1000, 3000, 300);
        txtIcon->setDataSource(Data1, iconField);
        // Each handler logs the label's text at that moment. Because the navigator moves between
        // press and release, a pair such as "down:a", "up:b" shows the record left and the record
        // reached.
        Data1->onMouseDown([this] { events << QStringLiteral("down:") + lblName->text(); });
        Data1->onMouseUp([this] { events << QStringLiteral("up:") + lblName->text(); });
    }
    // The source gets its database file only when the window loads, not when it is built.
    void Form_Load() override { Data1->DatabaseName = DatabasePath(); }

    DataControl* Data1;
    Label* lblName;
    TextBox* txtIcon;
    // Log of the two mouse handlers; tests clear it before a sequence they want to read alone.
    QStringList events;
};

const QString kTypes = QStringLiteral("Types");

// Code stores into a bound field only by storeText: a setText that looks like a store is hidden.
template <class W>
concept HasOwnSetText = requires(W& w) {
    w.setText(QString());
};
// The assert is met only when neither class lets setText be called through its own type;
// aLabelShownThroughQtIsNotStored reaches Qt's setText through a QLabel pointer instead, and that
// changes only what is shown.
static_assert(!HasOwnSetText<Label> && !HasOwnSetText<TextBox>);

// Each row is {NameType, IconType}, in the column order that folder.rows() returns, so the same
// list both fills the table and is compared against it; each call builds a new list.
QList<QStringList> threeTypes() {
    return {{QStringLiteral("a"), QStringLiteral("a.bmp")},
            {QStringLiteral("b"), QStringLiteral("b.bmp")},
            {QStringLiteral("c"), QStringLiteral("c.bmp")}};
}

} // namespace

// resetRuntime runs before and after every test function, so runtime state from one test does not
// carry into the next.
class TestDataControl : public QObject {
    Q_OBJECT
private slots:
    void init() { resetRuntime(); }
    void cleanup() { resetRuntime(); }

    // Traced: the fields start at a, and MoveNext shows b. From b, two MoveNext calls go to c and
    // then past the last record, and both fields go empty. AddNew stays empty and MoveFirst shows
    // a. Delete removes a, and no record is current after it.
    void boundFieldsShowTheCurrentRecord() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        DataForm& f = openForm<DataForm>();
        QCOMPARE(f.lblName->text(), QStringLiteral("a"));
        QCOMPARE(f.txtIcon->text(), QStringLiteral("a.bmp"));
        rt::run([&] { f.Data1->records().MoveNext(); });
        QCOMPARE(f.lblName->text(), QStringLiteral("b"));
        QCOMPARE(f.txtIcon->text(), QStringLiteral("b.bmp"));
        rt::run([&] {
            f.Data1->records().MoveNext();
            f.Data1->records().MoveNext();
        });
        QCOMPARE(f.lblName->text(), QString());
        QCOMPARE(f.txtIcon->text(), QString());
        rt::run([&] { f.Data1->records().AddNew(); });
        QCOMPARE(f.lblName->text(), QString());
        rt::run([&] { f.Data1->records().MoveFirst(); });
        QCOMPARE(f.lblName->text(), QStringLiteral("a"));
        rt::run([&] { f.Data1->records().Delete(); });
        QCOMPARE(f.lblName->text(), QString());
        QCOMPARE(f.txtIcon->text(), QString());
        QVERIFY(prompts().isEmpty());
        // Three rows, minus the deleted a, gives 2; the blank record from AddNew, left by
        // MoveFirst with nothing set, is not stored.
        QCOMPARE(folder.rows(kTypes).size(), 2);
    }

    void showingARecordIsNotAnEdit() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        DataForm& f = openForm<DataForm>();
        // Another program changes the shown record; leaving it must not write the shown texts back.
        folder.db().update(kTypes, folder.db().rowids(kTypes).first(), {QStringLiteral("NameType")},
                           {QStringLiteral("a by other")});
        // Leaving record a must not write the stale "a" back, and coming back must reread the row,
        // so the label shows the other program's value.
        clickArrow(f.Data1, DataControl::Next);
        clickArrow(f.Data1, DataControl::First);
        QCOMPARE(f.lblName->text(), QStringLiteral("a by other"));
        QCOMPARE(folder.rows(kTypes).first(),
                 (QStringList{QStringLiteral("a by other"), QStringLiteral("a.bmp")}));
    }

    void aLabelShownThroughQtIsNotStored() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        DataForm& f = openForm<DataForm>();
        // Through the QLabel base, setText only changes what is shown, and leaving the record
        // stores nothing.
        QLabel* shown = f.lblName;
        shown->setText(QStringLiteral("only shown"));
        clickArrow(f.Data1, DataControl::Next);
        QCOMPARE(folder.rows(kTypes)[0], threeTypes()[0]);
        // storeText on record b marks it edited, and the Previous arrow stores it into the second
        // row as it leaves.
        f.lblName->storeText(QStringLiteral("stored"));
        clickArrow(f.Data1, DataControl::Previous);
        QCOMPARE(folder.rows(kTypes)[1], (QStringList{QStringLiteral("stored"), QStringLiteral("b.bmp")}));
    }

    void typedAndSetTextsAreStoredWhenTheRecordIsLeft() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        DataForm& f = openForm<DataForm>();
        // Typed text lands after the existing text: "a.bmp" followed by "новый.bmp" gives
        // "a.bmpновый.bmp", which is stored when Next leaves record a.
        typeText(f.txtIcon, QStringLiteral("новый.bmp"));
        clickArrow(f.Data1, DataControl::Next);
        QCOMPARE(f.txtIcon->text(), QStringLiteral("b.bmp"));
        QCOMPARE(folder.rows(kTypes)[0],
                 (QStringList{QStringLiteral("a"), QStringLiteral("a.bmpновый.bmp")}));
        // A store made from program code inside rt::run and one made outside it are both kept
        // until the record is left.
        rt::run([&] { f.lblName->storeText(QStringLiteral("b renamed")); });
        f.txtIcon->storeText(QStringLiteral("b2.bmp"));
        clickArrow(f.Data1, DataControl::Previous);
        QCOMPARE(folder.rows(kTypes)[1],
                 (QStringList{QStringLiteral("b renamed"), QStringLiteral("b2.bmp")}));
        QCOMPARE(f.lblName->text(), QStringLiteral("a"));
        // A new record begun in code and typed into is stored by the next arrow and stays last.
        rt::run([&] { f.Data1->records().AddNew(); });
        typeText(f.txtIcon, QStringLiteral("d.bmp"));
        f.lblName->storeText(QStringLiteral("d"));
        // The new record is stored when First leaves it and becomes the fourth row; Last then
        // shows it, so it sorts last.
        clickArrow(f.Data1, DataControl::First);
        QCOMPARE(folder.rows(kTypes).size(), 4);
        QCOMPARE(folder.rows(kTypes).last(), (QStringList{QStringLiteral("d"), QStringLiteral("d.bmp")}));
        clickArrow(f.Data1, DataControl::Last);
        QCOMPARE(f.lblName->text(), QStringLiteral("d"));
        QVERIFY(prompts().isEmpty());
    }

    void arrowsStopAtTheFirstAndTheLastRecord() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        DataForm& f = openForm<DataForm>();
        // Unlike MoveNext in code, which goes past the end and empties the fields, the arrows stay
        // on the first or last record, and a record stays current.
        clickArrow(f.Data1, DataControl::Previous);
        QCOMPARE(f.lblName->text(), QStringLiteral("a"));
        clickArrow(f.Data1, DataControl::Next);
        QCOMPARE(f.lblName->text(), QStringLiteral("b"));
        clickArrow(f.Data1, DataControl::Last);
        QCOMPARE(f.lblName->text(), QStringLiteral("c"));
        clickArrow(f.Data1, DataControl::Next);
        clickArrow(f.Data1, DataControl::Next);
        QCOMPARE(f.lblName->text(), QStringLiteral("c"));
        QVERIFY(f.Data1->records().hasCurrent());
        clickArrow(f.Data1, DataControl::Previous);
        QCOMPARE(f.lblName->text(), QStringLiteral("b"));
        clickArrow(f.Data1, DataControl::First);
        QCOMPARE(f.lblName->text(), QStringLiteral("a"));
        // A click on the caption moves nothing but is still a press and a release.
        f.events.clear();
        // The centre of the navigator is its caption, not an arrow.
        QTest::mouseClick(f.Data1, Qt::LeftButton, {}, f.Data1->rect().center());
        QCOMPARE(f.lblName->text(), QStringLiteral("a"));
        QCOMPARE(f.events, (QStringList{QStringLiteral("down:a"), QStringLiteral("up:a")}));
        QVERIFY(prompts().isEmpty());
    }

    void mouseDownComesBeforeTheMoveAndMouseUpAfterIt() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        DataForm& f = openForm<DataForm>();
        clickArrow(f.Data1, DataControl::Next);
        clickArrow(f.Data1, DataControl::Last);
        clickArrow(f.Data1, DataControl::First);
        // Each click logs the record left, then the record reached: a to b, b to c, c to a.
        QCOMPARE(f.events,
                 (QStringList{QStringLiteral("down:a"), QStringLiteral("up:b"), QStringLiteral("down:b"),
                              QStringLiteral("up:c"), QStringLiteral("down:c"), QStringLiteral("up:a")}));
        // A press that leaves the arrow before the release moves nothing.
        f.events.clear();
        // The press is on the Next arrow, but the release is on the caption, so both handlers run
        // and the record stays a.
        QTest::mousePress(f.Data1, Qt::LeftButton, {}, f.Data1->arrowRect(DataControl::Next).center());
        QTest::mouseRelease(f.Data1, Qt::LeftButton, {}, f.Data1->rect().center());
        QCOMPARE(f.events, (QStringList{QStringLiteral("down:a"), QStringLiteral("up:a")}));
    }

    void whatTheMouseHandlersWriteGoesToTheRecordCurrentThen() {
        TestFolder folder;
        // Each row has only a NameType, so both IconType values are empty.
        folder.fill(kTypes, {{QStringLiteral("a")}, {QStringLiteral("b")}});
        DataForm& f = openForm<DataForm>();
        // As the program editor's press handler does: a default for an empty field of the record left.
        f.Data1->onMouseDown([&f] {
            if (f.txtIcon->text().isEmpty())
                f.txtIcon->storeText(QStringLiteral("default.bmp"));
        });
        // As the category editor's release handler does: a default for the record arrived at.
        f.Data1->onMouseUp([&f] { f.lblName->storeText(f.lblName->text() + QStringLiteral("+up")); });
        clickArrow(f.Data1, DataControl::Next);
        QCOMPARE(f.lblName->text(), QStringLiteral("b+up"));
        // The press ran while a was current, so default.bmp went into a and was stored when Next
        // left it. The release ran on b, so "b+up" is shown but b's row is not yet written.
        QCOMPARE(folder.rows(kTypes),
                 (QList<QStringList>{{QStringLiteral("a"), QStringLiteral("default.bmp")},
                                     {QStringLiteral("b"), {}}}));
        rt::Unload(f);
        settle();
        // Unloading stores b's pending name; its icon was never set and reads back as an empty
        // QString.
        QCOMPARE(folder.rows(kTypes)[1], (QStringList{QStringLiteral("b+up"), QString()}));
    }

    // Disabled while it has the focus, the navigator parks it on its window, so that a Space meant
    // for it reaches neither it nor the text box after it; enabled again, it takes the focus back.
    void aDisabledNavigatorIgnoresInput() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        DataForm& f = openForm<DataForm>();
        f.Data1->setFocus(Qt::TabFocusReason);
        f.Data1->setEnabled(false);
        clickArrow(f.Data1, DataControl::Next);
        clickArrow(f.Data1, DataControl::Last);
        // While disabled, the navigator has passed the focus to the window itself, and the two
        // arrow clicks had no effect.
        QCOMPARE(f.focusWidget(), &f);
        // A Space sent to the focused window must not act as a navigator key or type into the text
        // box.
        QTest::keyClick(f.focusWidget(), Qt::Key_Space);
        QCOMPARE(f.lblName->text(), QStringLiteral("a"));
        QCOMPARE(f.txtIcon->text(), QStringLiteral("a.bmp"));
        QVERIFY(f.events.isEmpty());
        f.Data1->setEnabled(true);
        // Re-enabling gives the focus back to the navigator.
        QCOMPARE(f.focusWidget(), f.Data1);
        clickArrow(f.Data1, DataControl::Next);
        QCOMPARE(f.lblName->text(), QStringLiteral("b"));
    }

    void aReadOnlySourceStoresNothing() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        // The factory is registered before openForm, so openForm builds the read-only variant.
        rt::formNamed(DataForm::Name, [] { return new DataForm(kTypes, true); });
        DataForm& f = openForm<DataForm>();
        typeText(f.txtIcon, QStringLiteral("x"));
        f.lblName->storeText(QStringLiteral("changed"));
        clickArrow(f.Data1, DataControl::Next);
        typeText(f.txtIcon, QStringLiteral("y"));
        rt::Unload(f);
        settle();
        // Neither the typed text, the stored label nor the unload wrote anything, and no question
        // was asked.
        QCOMPARE(folder.rows(kTypes), threeTypes());
        QVERIFY(prompts().isEmpty());
    }

    void aStoreThatFailsOnAnArrowKeepsTheEditAndSaysSo() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        // A short busy timeout lets the blocked store fail quickly instead of waiting for the
        // lock.
        Database::setDefaultBusyTimeoutForTests(50);
        rt::setProgramTitle(QStringLiteral("Orvanto"));
        DataForm& f = openForm<DataForm>();
        typeText(f.txtIcon, QStringLiteral("!"));
        // BEGIN IMMEDIATE on the test's own connection takes the write lock and holds it until the
        // COMMIT below, so the window's store cannot write.
        folder.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
        clickArrow(f.Data1, DataControl::Next);
        // One message box, titled with the program title set above.
        QCOMPARE(MessageBoxes::asked().size(), 1);
        QCOMPARE(MessageBoxes::asked().first().title, QStringLiteral("Orvanto"));
        // The message names the database file and gives the field as name, caption in parentheses
        // and the typed value.
        for (const QString& part : {folder.dbPath(), QStringLiteral("IconType (картинка): a.bmp!")})
            QVERIFY2(prompts().first().contains(part), qPrintable(prompts().first()));
        // The move did not happen and the edit is still shown, but the press handler had already
        // run.
        QCOMPARE(f.lblName->text(), QStringLiteral("a"));
        QCOMPARE(f.txtIcon->text(), QStringLiteral("a.bmp!"));
        QCOMPARE(f.events.first(), QStringLiteral("down:a"));
        folder.db().exec(QStringLiteral("COMMIT"));

        // With the lock released, the same arrow stores a's edit and moves to b without a second
        // message.
        clickArrow(f.Data1, DataControl::Next);
        QCOMPARE(f.lblName->text(), QStringLiteral("b"));
        QCOMPARE(folder.rows(kTypes)[0], (QStringList{QStringLiteral("a"), QStringLiteral("a.bmp!")}));
        QCOMPARE(MessageBoxes::asked().size(), 1);
    }

    void unloadStoresThePendingRecordAndEndStoresNothing() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        {
            DataForm& f = openForm<DataForm>();
            typeText(f.txtIcon, QStringLiteral("1"));
            // Unloading stores the text typed into record a: "a.bmp" followed by "1".
            rt::Unload(f);
            settle();
            QVERIFY(!rt::loaded<DataForm>());
            QCOMPARE(folder.rows(kTypes)[0][1], QStringLiteral("a.bmp1"));
        }
        {
            DataForm& f = openForm<DataForm>();
            QCOMPARE(f.txtIcon->text(), QStringLiteral("a.bmp1"));
            // A record begun with AddNew and typed into is stored at unload as a fourth row.
            rt::run([&] { f.Data1->records().AddNew(); });
            typeText(f.txtIcon, QStringLiteral("new.bmp"));
            rt::Unload(f);
            settle();
            QCOMPARE(folder.rows(kTypes).size(), 4);
            QCOMPARE(folder.rows(kTypes).last()[1], QStringLiteral("new.bmp"));
        }
        {
            DataForm& f = openForm<DataForm>();
            typeText(f.txtIcon, QStringLiteral("2"));
            // End finishes the program without storing the pending "2", so the row keeps "a.bmp1".
            rt::End();
            QCOMPARE(folder.rows(kTypes)[0][1], QStringLiteral("a.bmp1"));
            QVERIFY(rt::programFinished());
        }
        QVERIFY(prompts().isEmpty());
    }

    void aStoreThatFailsAtUnloadIsTold() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        Database::setDefaultBusyTimeoutForTests(50);
        DataForm& f = openForm<DataForm>();
        typeText(f.txtIcon, QStringLiteral("!"));
        folder.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
        rt::Unload(f);
        settle();
        // The lock is released only after the unload has settled, so the store at unload fails.
        folder.db().exec(QStringLiteral("COMMIT"));
        QCOMPARE(prompts().size(), 1);
        QVERIFY2(prompts().first().contains(folder.dbPath()), qPrintable(prompts().first()));
        // The edit was not written, and the user was told once, with the database path.
        QCOMPARE(folder.rows(kTypes), threeTypes());
    }

    void withoutACurrentRecordNothingCanBeTypedOrSetThatWouldBeLost() {
        TestFolder folder;
        folder.fill(kTypes, {{QStringLiteral("only"), QStringLiteral("only.bmp")}});
        DataForm& f = openForm<DataForm>();
        QVERIFY(!f.txtIcon->isReadOnly());
        // Deleting the only row leaves no current record, and the text box turns read-only.
        rt::run([&] { f.Data1->records().Delete(); });
        QVERIFY(f.txtIcon->isReadOnly());
        typeText(f.txtIcon, QStringLiteral("lost"));
        f.lblName->storeText(QStringLiteral("lost too"));
        // The typed text and the stored label text were both refused, so there was nothing to lose
        // silently.
        QCOMPARE(f.txtIcon->text(), QString());
        QCOMPARE(f.lblName->text(), QString());
        rt::run([&] { f.Data1->records().AddNew(); });
        QVERIFY(!f.txtIcon->isReadOnly());
        typeText(f.txtIcon, QStringLiteral("kept"));
        rt::Unload(f);
        settle();
        // The deleted row is gone; the new record holds only what was typed, and its unset name
        // reads back as an empty QString.
        QCOMPARE(folder.rows(kTypes), (QList<QStringList>{{QString(), QStringLiteral("kept")}}));
    }

    // A record the database refuses is named with the file, the reason and what was typed; the user
    // chooses to stay and try again ("Да"), or to leave without it ("Нет").
    void closeBoxAsksWhetherToStayWhenTheDatabaseRefusesItsRecord() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        Database::setDefaultBusyTimeoutForTests(50);
        DataForm& f = openForm<DataForm>();
        typeText(f.txtIcon, QStringLiteral("!"));
        folder.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
        // Only the first question is answered here, with vbYes, so the window stays loaded with
        // the edit.
        MessageBoxes::setNextAnswer(rt::vbYes);
        f.close();
        settle();
        QVERIFY(rt::loaded<DataForm>());
        // The question names the file, the lock reason shown here, and the table and field lines
        // with the typed value.
        QVERIFY(askedToStay({folder.dbPath(), QStringLiteral("держит заблокированным другая программа"),
                             QStringLiteral("Таблица Types (категории):\nIconType (картинка): a.bmp!")}));
        QCOMPARE(f.txtIcon->text(), QStringLiteral("a.bmp!"));

        f.close(); // still locked: "Нет" leaves without the edit
        settle();
        folder.db().exec(QStringLiteral("COMMIT"));
        QVERIFY(!rt::loaded<DataForm>());
        // One question for each close; the dropped edit leaves the three original rows.
        QCOMPARE(prompts().size(), 2);
        QCOMPARE(folder.rows(kTypes), threeTypes());
    }

    // Each row gives the table and icon field to build with, and the name the error message must
    // contain.
    void aMissingTableOrFieldKeepsTheWindowFromLoading_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("missing");
        QTest::newRow("table") << QStringLiteral("Nothing") << QStringLiteral("IconType")
                               << QStringLiteral("Nothing");
        QTest::newRow("field") << kTypes << QStringLiteral("NoField") << QStringLiteral("NoField");
    }
    void aMissingTableOrFieldKeepsTheWindowFromLoading() {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, missing);
        TestFolder folder;
        try {
            // The DbError is expected from inside this call, so reaching QFAIL means the window
            // loaded without its table or field.
            rt::formNamed(DataForm::Name, [&] { return new DataForm(table, false, field); });
            QFAIL("the window loaded without its table or field");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(folder.dbPath()), qPrintable(e.message()));
            QVERIFY2(e.message().contains(missing), qPrintable(e.message()));
        }
        QVERIFY(!rt::loaded<DataForm>());
    }

    // A screen-reader user steps records through the navigator's four accessible arrows: each press
    // moves as a click does, between the mouse-down and mouse-up handlers; disabled, nothing happens.
    void arrowsArePressableThroughAccessibility() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        DataForm& f = openForm<DataForm>();
        QAccessibleInterface* nav = QAccessible::queryAccessibleInterface(f.Data1);
        QVERIFY(nav);
        // The four arrows are the children in the order First, Previous, Next, Last, at indexes 0
        // to 3.
        QCOMPARE(nav->childCount(), 4);
        QStringList names;
        for (int i = 0; i < nav->childCount(); ++i) {
            QAccessibleInterface* arrow = nav->child(i);
            QCOMPARE(arrow->role(), QAccessible::Button);
            QCOMPARE(arrow->parent(), nav);
            QCOMPARE(nav->indexOfChild(arrow), i);
            QVERIFY(
                arrow->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            names << arrow->text(QAccessible::Name);
        }
        QCOMPARE(names,
                 (QStringList{"Первая запись", "Предыдущая запись", "Следующая запись", "Последняя запись"}));
        // The accessible rectangle of an arrow has the size of that arrow as drawn.
        QCOMPARE(nav->child(3)->rect().size(), f.Data1->arrowRect(DataControl::Last).size());
        const auto press = [&](int i) {
            nav->child(i)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        };
        typeText(f.txtIcon, QStringLiteral("!"));
        // Pressing Next through accessibility stores the edit to a and logs the same press and
        // release around the move as a click.
        press(2);
        QCOMPARE(f.events, (QStringList{"down:a", "up:b"}));
        QCOMPARE(folder.rows(kTypes)[0], (QStringList{"a", "a.bmp!"}));
        press(3);
        QCOMPARE(f.lblName->text(), QStringLiteral("c"));
        press(1);
        QCOMPARE(f.lblName->text(), QStringLiteral("b"));
        press(0);
        QCOMPARE(f.lblName->text(), QStringLiteral("a"));
        // Four presses, each logging one press and one release, give 8.
        QCOMPARE(f.events.size(), 8);

        f.Data1->setEnabled(false);
        f.events.clear();
        // The disabled state shows on the arrows, and a press then moves nothing and runs no
        // handler.
        QVERIFY(nav->child(2)->state().disabled);
        press(2);
        QCOMPARE(f.lblName->text(), QStringLiteral("a"));
        QVERIFY(f.events.isEmpty());
        QVERIFY(prompts().isEmpty());
    }

    // A text box and a label of a new record set to empty texts store those texts, not NULL.
    void emptyTextsSetIntoANewRecordAreStored() {
        TestFolder folder;
        folder.fill(kTypes, threeTypes());
        DataForm& f = openForm<DataForm>();
        rt::run([&] { f.Data1->records().AddNew(); });
        f.lblName->storeText(QString());
        f.txtIcon->storeText(QString());
        rt::Unload(f);
        QCOMPARE(folder.rows(kTypes).size(), 4);
        // SQLite's typeof replaces each icon with the storage types of both columns, so "texttext"
        // shows that both empty strings were stored as text, not NULL.
        folder.db().exec(QStringLiteral("UPDATE Types SET IconType = typeof(NameType) || typeof(IconType)"));
        QCOMPARE(folder.rows(kTypes).last(), (QStringList{"", "texttext"}));
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init and cleanup around each
// one.
QTEST_MAIN(TestDataControl)
#include "test_datacontrol.moc"

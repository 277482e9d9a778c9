// What a screen reader and the keyboard alone get from the real windows and from a text box.

#include "FrmMain.h"
#include "FrmStart.h"
#include "PasswordGate.h"
#include "Schema.h"
#include "TestSupport.h"
#include "frmAdd.h"
#include "frmNewCateg.h"

#include <QAccessible>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// The window of that name, loaded with its timers stopped, shown and activated.
Form& open(const QString& name) {
    const auto menu = []() -> Form& { return rt::form<FrmMain>(); };
    const QHash<QString, std::function<Form&()>> windows{
        {Gates::PassMain.name, [&]() -> Form& { return PasswordGate::load(Gates::PassMain, menu); }},
        {FrmMain::Name, menu},
        {FrmStart::Name, rt::form<FrmStart>},
        {frmAdd::Name, rt::form<frmAdd>},
        {frmNewCateg::Name, rt::form<frmNewCateg>}};
    Form& f = windows[name]();
    stopTimers(f);
    rt::Show(f);
    settle();
    return f;
}

QAccessibleInterface* iface(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

// What Qt told assistive tools while recording: the notice, its control and the child concerned.
using Told = std::tuple<QAccessible::Event, QString, int>;
QList<Told> told;
void record(QAccessibleEvent* e) {
    told.append({e->type(), e->object() ? e->object()->objectName() : QString(), e->child()});
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // What a screen reader's first request does: Qt then tells it of every change.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    void init() {
        resetRuntime();
        told.clear();
        QAccessible::installUpdateHandler(record);
    }
    void cleanup() {
        QAccessible::installUpdateHandler(nullptr);
        resetRuntime();
    }

    // Each box a user types into has a Russian name, from the label beside it or from what it takes;
    // the "..." buttons say what they browse for.
    void boxesAndBrowseButtonsAreNamed() {
        TestFolder folder;
        const QList<std::pair<QString, QStringList>> names{
            {Gates::PassMain.name, {"txtPassword", "Пароль"}},
            {frmAdd::Name,
             {"txtName", "Наименование", "Text1", "Фирма", "cmdExeBrowser", "Выбрать исполняемый файл",
              "cmdIcoBrowser", "Выбрать значок"}},
            {frmNewCateg::Name, {"txtName", "Название категории", "cmdBrowser", "Выбрать картинку"}}};
        for (const auto& [window, controls] : names) {
            Form& f = open(window);
            for (qsizetype i = 0; i < controls.size(); i += 2)
                QCOMPARE(iface(child<QWidget>(&f, qPrintable(controls[i])))->text(QAccessible::Name),
                         controls[i + 1]);
        }
    }

    // Tab reaches each shown navigator after the listed stops, on its first arrow; Left and Right move
    // the frame among the arrows; one stroke of Space or Enter presses as a click does, handlers and all.
    void keyboardStepsTheNavigatorsAfterTheListedStops_data() {
        QTest::addColumn<QStringList>("tabStops"); // of the window named by the row, from its initial focus
        QTest::newRow("FrmMain") << QStringList{"cmdEnd", "cmdOpen", "CmdHelp", "DatCategories"};
        QTest::newRow("FrmStart") << QStringList{"cmdBack", "cmdOpen", "DatChange"};
        QTest::newRow("frmAdd") << QStringList{"cmdAdd",  "cmdDelete", "cmdBack", "cmdNewCat",
                                               "cmdEdit", "Data1",     "DatEdit"};
        QTest::newRow("frmNewCateg") << QStringList{"cmdBack", "cmdAdd",     "cmdDelete",
                                                    "txtName", "cmdBrowser", "Data1"};
    }
    void keyboardStepsTheNavigatorsAfterTheListedStops() {
        QFETCH(QStringList, tabStops);
        const QString window = QString::fromLatin1(QTest::currentDataTag());
        TestFolder folder;
        folder.fill(QStringLiteral("Types"), {{"a", ""}, {"b", ""}, {"c", ""}});
        folder.fill(QStringLiteral("Programs"), QList<QStringList>(3, {"p", "", "z", "", ""}));
        Form& f = open(window);
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        if (auto* chooser = rt::loaded<FrmStart>())
            chooser->FindCount = 7;
        QStringList reached;
        for (int i = 0; i < tabStops.size(); ++i) {
            reached << f.focusWidget()->objectName();
            if (auto* nav = qobject_cast<DataControl*>(f.focusWidget())) {
                // A screen reader hears the navigator take the focus, then its first arrow.
                QTRY_COMPARE(told.last(), (Told{QAccessible::Focus, nav->objectName(), DataControl::First}));
                const QImage onFirst = nav->grab().toImage();
                for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right}) // onto "Следующая запись"
                    QTest::keyClick(nav, key);
                QVERIFY(iface(nav)->focusChild()->state().focused);
                QCOMPARE(iface(nav)->focusChild()->text(QAccessible::Name),
                         QStringLiteral("Следующая запись"));
                QVERIFY(nav->grab().toImage() != onFirst);
                QTest::keyClick(nav, Qt::Key_Space);
                QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
                QApplication::sendEvent(nav, &held);
                QTest::keyClick(nav, Qt::Key_Enter, Qt::KeypadModifier);
                QCOMPARE(nav->records().position(), 2);
            }
            QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(reached << f.focusWidget()->objectName(), tabStops << tabStops.first()); // round again
        if (auto* chooser = rt::loaded<FrmStart>())
            QCOMPARE(chooser->FindCount, 0u);
        if (window == frmAdd::Name) {
            QCOMPARE(prompts(), QStringList(2, QStringLiteral("Изменен тип программы")));
            // Each press filled the empty icon of the program it left, stored as it was left.
            QCOMPARE(folder.rows(QStringLiteral("Programs"))[1][4], ErrorIconPath);
        }
        if (window == frmNewCateg::Name)
            QCOMPARE(folder.rows(QStringLiteral("Types"))[1][1], ErrorPicturePath);
    }

    // A control its window hides tells nothing (no name, value, description, action or text), and
    // no hidden label is announced at each step of a search. A hidden navigator presses nothing.
    void hiddenControlsTellAndDoNothing() {
        TestFolder folder;
        folder.setAccess("0", "0", "0"); // the gate refuses and hides its box
        folder.fill(QStringLiteral("Fixing"), {{"x", "", ""}, {"y", "", ""}});
        folder.fill(QStringLiteral("Programs"), QList<QStringList>(3, {"p", "", "z", "", ""}));
        auto& menu = static_cast<FrmMain&>(open(FrmMain::Name)); // first: it closes the gate as it activates
        Form& gate = open(Gates::PassMain.name);
        auto& chooser = static_cast<FrmStart&>(open(FrmStart::Name));
        told.clear();
        for (int i = 0; i < 20; ++i)
            chooser.Timer1->tick(); // searching: name, maker and icon hidden, the count at 19
        chooser.Data1->pressArrow(DataControl::Next);
        QCOMPARE(chooser.Data1->records().position(), 0);
        menu.ImgPicture->hide();
        menu.cmdOpen->hide();
        for (QWidget* w : menu.findChildren<QWidget*>() + gate.findChildren<QWidget*>() +
                              chooser.findChildren<QWidget*>()) {
            if (w->isVisibleTo(w->window()) ||
                !(dynamic_cast<BoundField*>(w) || dynamic_cast<QAbstractButton*>(w) ||
                  dynamic_cast<Image*>(w) || dynamic_cast<DataControl*>(w)))
                continue;
            for (int c = -1; c < iface(w)->childCount(); ++c) { // the control, then its parts
                QAccessibleInterface* i = c < 0 ? iface(w) : iface(w)->child(c);
                const QString said = i->text(QAccessible::Name) + i->text(QAccessible::Description) +
                                     i->text(QAccessible::Value);
                QVERIFY2(said.isEmpty() && !i->actionInterface() && !i->textInterface(),
                         qPrintable(w->objectName() + ": " + said));
            }
        }
        QStringList named;
        for (const auto& [type, control, child] : std::as_const(told))
            if (type == QAccessible::NameChanged)
                named << control;
        for (const QString& control : std::as_const(named))
            QVERIFY2(named.count(control) <= 2, qPrintable(named.join(u' ')));
    }

    // "Запуск" is described by the name of the program shown and by nothing while none is shown; a
    // fruitless search tells that once, not at every step.
    void startIsDescribedByTheProgramShown() {
        TestFolder folder;
        folder.fill(QStringLiteral("Types"), {{"Офис", ""}});
        folder.fill(QStringLiteral("Programs"), {{"Сапёр", "", "Игры", "", ""},
                                                 {"Редактор", "", "Офис", "", ""},
                                                 {"Таблица", "", "Офис", "", ""}});
        open(FrmMain::Name);
        auto& w = static_cast<FrmStart&>(open(FrmStart::Name));
        QStringList described{iface(w.cmdOpen)->text(QAccessible::Description)};
        for (int i = 0; i < 3; ++i) {
            i < 2 ? w.Timer1->tick() : w.DatChange->pressArrow(DataControl::Next);
            described << iface(w.cmdOpen)->text(QAccessible::Description);
        }
        QCOMPARE(described, (QStringList{"Сапёр", "", "Редактор", "Таблица"}));
        told.clear();
        w.lblCategories->QLabel::setText(QStringLiteral("Нет такой"));
        for (int i = 0; i < 101; ++i)
            w.Timer1->tick();
        QCOMPARE(w.LblStatus->text(), QStringLiteral("Статус: Поиск не дал результатов."));
        QCOMPARE(iface(w.cmdOpen)->text(QAccessible::Description), QString());
        QCOMPARE(told.count(Told{QAccessible::DescriptionChanged, "cmdOpen", -1}), 1);
        QCOMPARE(nextTabStop(w.cmdBack), w.cmdBack); // the disabled navigator takes no focus
    }

    // A name that code gives a label, before it is hidden or while it is, survives hiding and
    // showing it; a label without one tells its text again once shown.
    void labelsKeepTheNamesCodeGaveThem() {
        Form f(QStringLiteral("Labels"));
        const QList<Label*> labels{new Label(&f), new Label(&f), new Label(&f)}; // named before, meanwhile
        labels[0]->setAccessibleName(QStringLiteral("Состояние"));
        labels[2]->storeText(QStringLiteral("Текст"));
        for (Label* l : labels)
            l->hide();
        QCOMPARE(iface(labels[0])->text(QAccessible::Name), QString());
        labels[1]->setAccessibleName(QStringLiteral("Счёт"));
        QStringList names;
        for (Label* l : labels) {
            l->show();
            names << iface(l)->text(QAccessible::Name);
        }
        QCOMPARE(names, (QStringList{"Состояние", "Счёт", "Текст"}));
    }

    // A screen reader reads the cursor, the word at it and the selection of a text box, and finds
    // each character where the box draws it.
    void textBoxTellsItsSelectionAndWords() {
        Form f(QStringLiteral("Texts"));
        auto* box = new TextBox(&f);
        place(box, 0, 0, 6000, 495);
        box->setAlignment(Qt::AlignCenter);
        box->storeText(QStringLiteral("один два три"));
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        box->repaint(); // the box places its text as it paints it
        QAccessibleTextInterface* text = iface(box)->textInterface();
        int start = -1, end = -1;
        box->setCursorPosition(6);
        QCOMPARE(text->textAtOffset(-2, QAccessible::WordBoundary, &start, &end), QStringLiteral("два"));
        QCOMPARE(std::pair(start, end), std::pair(5, 8));
        QCOMPARE(text->textAfterOffset(-2, QAccessible::WordBoundary, &start, &end), QStringLiteral(" "));
        text->setSelection(0, 9, 12);
        text->selection(0, &start, &end);
        QCOMPARE(std::tuple(box->selectedText(), text->selectionCount(), start, end),
                 std::tuple(QStringLiteral("три"), 1, 9, 12));
        text->removeSelection(0);
        text->addSelection(0, 4);
        QCOMPARE(std::pair(box->selectedText(), text->cursorPosition()),
                 std::pair(QStringLiteral("один"), 4));
        for (int i = 0; i < 12; ++i) {
            const QRect r = text->characterRect(i);
            QCOMPARE(text->offsetAtPoint(QPoint(r.left() + r.width() / 4, r.center().y())), i);
        }
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"

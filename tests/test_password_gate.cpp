// The password gate in its three real set-ups, against stand-in successor windows.

#include "Controls.h"
#include "Form.h"
#include "MessageBoxes.h"
#include "PasswordGate.h"
#include "Runtime.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QtTest>

namespace {

// A successor that records its activations and, like the real menus, unloads the gate.
class StandIn : public Form {
public:
    static inline const QString Name = QStringLiteral("StandIn");
    // Both statics outlive every StandIn form, so a test can read them after the successor is
    // unloaded; init() resets them before each test, or counts and a leftover gateToClose would
    // carry into later tests.
    static inline int activations = 0;
    static inline QString gateToClose;
    StandIn() : Form(Name) { back = named(new CommandButton(this, QStringLiteral("Назад")), "back"); }
    // Each activation is counted first; only then is the form named in gateToClose unloaded, and
    // an empty name unloads nothing, so the gate stays loaded.
    void Form_Activate() override {
        ++activations;
        if (!gateToClose.isEmpty())
            rt::UnloadNamed(gateToClose);
    }
    CommandButton* back;
};

// Picks one of the three gate set-ups; settingsOf maps Main to Gates::PassMain, Settings to
// Gates::MainSettings and every other value to Gates::Pass.
enum class Instance { Main, Settings, Pass };

const GateSettings& settingsOf(Instance which) {
    return which == Instance::Main       ? Gates::PassMain
           : which == Instance::Settings ? Gates::MainSettings
                                         : Gates::Pass;
}

// The real set-up of the gate, opening the stand-in instead of its program's window.
PasswordGate& gate(Instance which) {
    return PasswordGate::load(settingsOf(which), []() -> Form& { return rt::form<StandIn>(); });
}

} // namespace

class TestPasswordGate : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test slot, so each test starts with no loaded forms from an earlier test
    // and StandIn's counters at zero.
    void init() {
        resetRuntime();
        StandIn::activations = 0;
        StandIn::gateToClose.clear();
    }
    void cleanup() { resetRuntime(); }

    // Only the exact texts "0" and "2" change the gate's behaviour; an empty code, a blank-padded
    // "2", "02", "00" or "x" must all leave the gate waiting for a password, as code "1" does.
    void codesAskForThePasswordUnlessExactlyZeroOrTwo_data() {
        QTest::addColumn<QString>("code");
        for (const char* c : {"1", "", "00", "2 ", " 2", "02", "0 ", "x"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void codesAskForThePasswordUnlessExactlyZeroOrTwo() {
        QFETCH(QString, code);
        TestFolder folder;
        // The same code goes into all three access fields, so the Main gate sees it whichever
        // field it reads.
        folder.setAccess(code, code, code);
        PasswordGate& g = gate(Instance::Main);
        rt::Show(g);
        settle();
        QVERIFY(g.isLoaded());
        QVERIFY(!rt::loaded<StandIn>());
        QVERIFY(prompts().isEmpty());
        QVERIFY(g.cmdOk->isEnabled());
        QVERIFY(g.txtPassword->isVisibleTo(&g));
    }

    void codeZeroRefusesOnEveryActivation() {
        TestFolder folder;
        // Only the first access field is "0"; the others are "1", so the refusal comes from the
        // Main gate's own field.
        folder.setAccess(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"));
        PasswordGate& g = gate(Instance::Main);
        rt::Show(g);
        settle();
        QCOMPARE(prompts(), QStringList{QStringLiteral("Доступ запрещен")});
        QCOMPARE(MessageBoxes::asked().first().title, rt::programTitle());
        QVERIFY(!g.cmdOk->isEnabled());
        QVERIFY(!g.txtPassword->isVisibleTo(&g));
        // Another window shown over it and closed again: the refusal comes again.
        rt::run([] { rt::Show(rt::form<StandIn>()); });
        settle();
        rt::run([] { rt::unload<StandIn>(); });
        settle();
        QCOMPARE(prompts().size(), 2);
        // Exit on a refused Main gate unloads it and finishes the program.
        click(g.cmdExit);
        settle();
        QVERIFY(!rt::loadedForm(QStringLiteral("frmPassMain")));
        QVERIFY(rt::programFinished());
    }

    void codeTwoOpensTheSuccessorAtOnceAndItClosesTheGate() {
        TestFolder folder;
        folder.setAccess(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2"));
        // Activating StandIn unloads the Main gate, so after settle the gate is gone but StandIn
        // keeps the program running and no prompt was shown.
        StandIn::gateToClose = QStringLiteral("frmPassMain");
        rt::Show(gate(Instance::Main));
        settle();
        QVERIFY(rt::loaded<StandIn>());
        QVERIFY(!rt::loadedForm(QStringLiteral("frmPassMain")));
        QCOMPARE(StandIn::activations, 1);
        QVERIFY(!rt::programFinished());
        QVERIFY(prompts().isEmpty());
    }

    void passwordComparedExactly_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("same") << "Secret1"
                              << "Secret1" << true;
        QTest::newRow("case") << "Secret1"
                              << "secret1" << false;
        QTest::newRow("trailing blank") << "Secret1"
                                        << "Secret1 " << false;
        QTest::newRow("leading blank") << "Secret1"
                                       << " Secret1" << false;
        QTest::newRow("empty stored, empty typed") << ""
                                                   << "" << true;
        QTest::newRow("empty stored, typed") << ""
                                             << "a" << false;
        QTest::newRow("nine characters never fit") << "123456789"
                                                   << "123456789" << false;
        QTest::newRow("cyrillic") << "пароль"
                                  << "пароль" << true;
    }
    void passwordComparedExactly() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, admitted);
        TestFolder folder;
        folder.setAccess(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
        // The same password goes into all three fields, so every row tests the comparison itself
        // rather than which field is read.
        folder.setPasswords(stored, stored, stored);
        PasswordGate& g = gate(Instance::Main);
        rt::Show(g);
        settle();
        typeText(g.txtPassword, typed);
        click(g.cmdOk);
        settle();
        // Being admitted is judged only by whether StandIn got loaded.
        QCOMPARE(bool(rt::loaded<StandIn>()), admitted);
        if (!admitted) {
            QCOMPARE(prompts(), QStringList{QStringLiteral("Облом")});
            // After a refusal the box keeps what was typed, cut to eight characters: "Secret1 "
            // stays whole, "123456789" becomes "12345678".
            QCOMPARE(g.txtPassword->text(), typed.left(8));
            // No limit on retries.
            click(g.cmdOk);
            click(g.cmdOk);
            QCOMPARE(prompts().size(), 3);
            QVERIFY(g.isLoaded());
        }
    }

    void eachInstanceHasItsFieldsFocusAndCancel() {
        TestFolder folder;
        folder.setAccess(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
        folder.setPasswords(QStringLiteral("main"), QStringLiteral("set"), QStringLiteral("look"));

        PasswordGate& m = gate(Instance::Main);
        QCOMPARE(m.lblpass->text(), QStringLiteral("main"));
        // Main starts with focus in the password box, and Tab moves from the box to Exit.
        QCOMPARE(m.initialFocus(), m.txtPassword);
        QCOMPARE(m.windowTitle(), QStringLiteral("Пароль"));
        QCOMPARE(m.width(), twips(4560));
        QCOMPARE(m.txtPassword->maxLength(), 8);
        QCOMPARE(m.txtPassword->echoMode(), QLineEdit::Normal);
        QCOMPARE(m.txtPassword->nextInFocusChain(), m.cmdExit);
        rt::run([&] { rt::Show(m); });
        click(m.cmdExit);
        settle();
        QVERIFY(!rt::loadedForm(QStringLiteral("frmPassMain")));
        QVERIFY(rt::programFinished());
        QVERIFY(!rt::ended());
        // Each instance is loaded into a fresh runtime, so its fields and focus are not influenced
        // by the previous gate.
        resetRuntime();

        PasswordGate& s = gate(Instance::Settings);
        // The child named "lblPass" must be the very widget held in lblpass.
        QCOMPARE(s.findChild<Label*>(QStringLiteral("lblPass")), s.lblpass);
        QCOMPARE(s.lblpass->text(), QStringLiteral("set"));
        QCOMPARE(s.windowTitle(), QStringLiteral("Настройки"));
        rt::run([&] { rt::Show(s); });
        click(s.cmdExit);
        QVERIFY(rt::ended());
        resetRuntime();

        PasswordGate& p = gate(Instance::Pass);
        QCOMPARE(p.lblpass->text(), QStringLiteral("look"));
        // The Pass gate starts with focus on OK, and its tab chain runs OK, Exit, password box.
        QCOMPARE(p.initialFocus(), p.cmdOk);
        QCOMPARE(p.cmdOk->nextInFocusChain(), p.cmdExit);
        QCOMPARE(p.cmdExit->nextInFocusChain(), p.txtPassword);
    }

    // Each gate judges by its own code and its own password: a gate reading another's field would
    // let people in where they are refused.
    void eachGateReadsItsOwnCodeAndPassword_data() {
        // Which gate to load is kept as an int and turned back with Instance(which).
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::newRow("launcher") << int(Instance::Main) << "frmPassMain"
                                  << "10"
                                  << "main";
        QTest::newRow("settings") << int(Instance::Settings) << "frmMainSettings"
                                  << "11"
                                  << "set";
        QTest::newRow("access editor") << int(Instance::Pass) << "frmPass"
                                       << "12"
                                       << "look";
    }
    void eachGateReadsItsOwnCodeAndPassword() {
        QFETCH(int, which);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, password);
        TestFolder folder;
        folder.setAccess(QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"));
        folder.setPasswords(QStringLiteral("main"), QStringLiteral("set"), QStringLiteral("look"));
        PasswordGate& g = gate(Instance(which));
        QCOMPARE(g.formName(), name);
        QCOMPARE(rt::loadedForm(name), &g);
        QCOMPARE(g.lblAccess->text(), code);
        QCOMPARE(g.lblpass->text(), password);
        QCOMPARE(g.Data1->RecordSource(), QStringLiteral("Passwords"));
        QCOMPARE(g.Data2->RecordSource(), QStringLiteral("Access"));
        // A gate may stand open for days: "Принять" judges by what is stored when it is pressed.
        StandIn::gateToClose = StandIn::Name; // the successor goes back to the gate at once
        rt::Show(g);
        settle();
        // All passwords change after the gate is shown, so the first press with the original
        // password must give "Облом": OK re-reads the store instead of trusting lblpass.
        folder.db().exec(
            QStringLiteral("UPDATE Passwords SET Progr = 'new', Settings = 'new', Look = 'new'"));
        typeText(g.txtPassword, password);
        click(g.cmdOk);
        // The refused text stays in the box, so appending "9" makes it password+"9", which matches
        // the rewritten store and admits once.
        folder.setPasswords(password + "9", password + "9", password + "9"); // written anew
        typeText(g.txtPassword, QStringLiteral("9"));
        click(g.cmdOk);
        settle();
        // With every code now "0", the next press gives "Доступ запрещен" and no second
        // activation: the code is re-read on each press too.
        folder.setAccess("0", "0", "0");
        click(g.cmdOk);
        QCOMPARE(prompts(), (QStringList{"Облом", "Доступ запрещен"}));
        QCOMPARE(StandIn::activations, 1);

        // A file renamed over the one the gate opened (a restored copy): "Принять" judges by the
        // file now at the path, its password and its code, never mixed with the old file's log.
        rt::run([&] { rt::Unload(g); });
        folder.setAccess("1", "1", "1");
        PasswordGate& again = gate(Instance(which));
        rt::Show(again);
        settle();
        // This text matches the file the new gate opened, but the file is swapped before the
        // press, so it gets "Облом"; only "pw2", the swapped file's password, admits.
        typeText(again.txtPassword, password + "9"); // the password of the file it opened
        folder.replaceDatabase("1", "pw2");
        click(again.cmdOk);
        again.txtPassword->clear();
        typeText(again.txtPassword, "pw2");
        click(again.cmdOk);
        settle();
        QCOMPARE(StandIn::activations, 2);
        // The swapped-in file now carries code "0", so the next press is refused and activations
        // stay at two.
        folder.replaceDatabase("0", "pw2");
        click(again.cmdOk);
        QCOMPARE(prompts(), (QStringList{"Облом", "Доступ запрещен", "Облом", "Доступ запрещен"}));
        QCOMPARE(StandIn::activations, 2);

        // While another window or program works with the old file, its log lies beside the path:
        // nobody is let in, and the new file stays as it was put there until "Принять" can read it.
        rt::run([&] { rt::Unload(again); });
        folder.replaceDatabase("1", "pw2");
        PasswordGate& third = gate(Instance(which));
        rt::Show(third);
        settle();
        auto other = Database::open(folder.dbPath());
        QCOMPARE(other->count(QStringLiteral("Access")), 1);
        folder.replaceDatabase("1", "pw4");
        const QByteArray put = fileBytes(folder.dbPath());
        typeText(third.txtPassword, "pw4");
        click(third.cmdOk);
        click(third.cmdOk);
        const QString refusal = QStringLiteral("Файл базы данных %1 заменён другим файлом, пока с прежним "
                                               "работает другое окно или программа. Новый файл будет "
                                               "прочитан, когда они закроют базу данных. Никто не впущен.")
                                    .arg(folder.dbPath());
        // The first four prompts come from the earlier parts; both presses since then give the
        // replaced-file refusal naming the path.
        QCOMPARE(prompts().mid(4), (QStringList{refusal, refusal}));
        QCOMPARE(MessageBoxes::asked().last().title, rt::programTitle());
        QCOMPARE(StandIn::activations, 2);
        // While refusing, the gate leaves the new file's bytes exactly as they were put there.
        QCOMPARE(fileBytes(folder.dbPath()), put);
        other.reset(); // the last connection to the old file takes its log with it
        for (const char* side : {"-wal", "-shm"})
            QVERIFY(!QFile::exists(folder.dbPath() + side));
        QCOMPARE(fileBytes(folder.dbPath()), put);
        // With the old connection gone and the bytes unchanged, the same typed "pw4" now admits,
        // giving a third activation.
        click(third.cmdOk);
        settle();
        QCOMPARE(StandIn::activations, 3);
    }

    void modalInstanceWaitsForItsSuccessor() {
        TestFolder folder;
        folder.setAccess(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
        // Empty stored passwords let the empty box in, as in the "empty stored, empty typed" row.
        folder.setPasswords(QString(), QString(), QString());
        PasswordGate& p = gate(Instance::Pass);
        rt::Show(p);
        settle();
        bool returned = false;
        later([&] {
            QVERIFY(waitUntil([] { return StandIn::activations == 1; }));
            QVERIFY(rt::loaded<StandIn>());
            QVERIFY(!returned);
            // Like the access editor's "Назад": the editor, then the gate, in one handler.
            rt::run([] {
                rt::unload<StandIn>();
                rt::UnloadNamed(QStringLiteral("frmPass"));
            });
        });
        click(p.cmdOk);
        returned = true;
        settle();
        QVERIFY(!rt::loaded<StandIn>());
        QVERIFY(!rt::loadedForm(QStringLiteral("frmPass")));
        QCOMPARE(StandIn::activations, 1);
    }

    // A screen reader reads what is shown: never the stored code and password, nor may it set them.
    void hiddenFieldsTellAssistiveToolsNothing_data() { eachGateReadsItsOwnCodeAndPassword_data(); }
    void hiddenFieldsTellAssistiveToolsNothing() {
        QFETCH(int, which);
        TestFolder folder;
        // Recognisable values for code and password, searched for among the accessible texts
        // below.
        folder.setAccess("Код-1", "Код-1", "Код-1");
        folder.setPasswords("Тайна-7", "Тайна-7", "Тайна-7");
        PasswordGate& g = gate(Instance(which));
        // The hidden box is bound to the gate's password field and shows the stored password, so
        // it too must not leak through accessibility.
        auto* box = new TextBox(&g); // a hidden copy bound to the field, as other windows keep them
        box->setDataSource(g.Data1, settingsOf(Instance(which)).passwordField);
        box->hide();
        box->showFieldText(g.lblpass->text());
        rt::Show(g);
        settle();
        typeText(g.txtPassword, QStringLiteral("набор"));
        QString texts; // all that an accessibility client can read from the window
        // Breadth-first walk: children are appended to the list the loop is reading, so every
        // interface is visited once.
        QList<QAccessibleInterface*> all{QAccessible::queryAccessibleInterface(&g)};
        for (qsizetype i = 0; i < all.size(); ++i) {
            texts += all[i]->text(QAccessible::Name) + u'\n' + all[i]->text(QAccessible::Value) + u'\n';
            for (int c = 0; c < all[i]->childCount(); ++c)
                all << all[i]->child(c);
        }
        // Neither stored value may appear in any Name or Value; on failure the collected texts are
        // printed.
        QVERIFY2(!texts.contains("Код-1") && !texts.contains("Тайна-7"), qPrintable(texts));
        // Button captions and the typed text must appear, showing that the walk reached the
        // visible widgets.
        QVERIFY(texts.contains("Принять") && texts.contains("Отмена") && texts.contains("набор"));
        for (QWidget* hidden : std::initializer_list<QWidget*>{g.lblpass, g.lblAccess, box}) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(hidden);
            QVERIFY(!iface->textInterface() && !iface->editableTextInterface() && !iface->valueInterface());
            iface->setText(QAccessible::Value, QStringLiteral("взлом"));
        }
        rt::run([&] { rt::Unload(g); });
        settle();
        QCOMPARE(folder.rows(QStringLiteral("Passwords")).first(), QStringList(3, "Тайна-7"));
    }

    // With the Passwords table emptied, even code "2" opens nothing: the gate reports the missing
    // table and disables OK.
    void aGateWithoutItsRecordsLetsNobodyIn() {
        TestFolder folder;
        folder.setAccess(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2"));
        folder.fill(QStringLiteral("Passwords"), {});
        PasswordGate& g = gate(Instance::Pass);
        rt::Show(g);
        settle();
        QVERIFY(!rt::loaded<StandIn>());
        QCOMPARE(prompts().size(), 1);
        QVERIFY(prompts().first().contains(QStringLiteral("Passwords")));
        QVERIFY(!g.cmdOk->isEnabled());
        QVERIFY(!g.txtPassword->isVisibleTo(&g));
        click(g.cmdExit);
        settle();
        QVERIFY(!rt::loadedForm(QStringLiteral("frmPass")));
        // A record gone after the gate opened: "Принять" admits no empty box on an empty record.
        folder.setPasswords(QString(), QString(), QString());
        folder.setAccess("1", "1", "1");
        PasswordGate& open = gate(Instance::Main);
        rt::Show(open);
        settle();
        folder.fill(QStringLiteral("Passwords"), {});
        click(open.cmdOk);
        QVERIFY(prompts().size() == 2 && prompts().last().contains(QStringLiteral("Passwords")));
    }
};

// QTEST_MAIN supplies main(), which runs the private slots with init() before and cleanup() after
// each.
QTEST_MAIN(TestPasswordGate)
#include "test_password_gate.moc"

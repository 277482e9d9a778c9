// The open-file dialog: how its filter texts read and match on this platform, the test seam, and
// the real dialog showing only what the chosen entry accepts.

#include "Controls.h"
#include "FileDialog.h"
#include "ProgramStart.h"
#include "Runtime.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// Description and pattern alternate, separated by '|', with a trailing '|'; this gives four
// entries.
const QString ExeFilter = QStringLiteral("Исполняемые EXE-файлы (*.exe)|*.exe|Исполняемые BAT-файлы "
                                         "(*.bat)|*.bat|Исполняемые COM-файлы (*.com)|*.com|Файлы Pif "
                                         "(*.pif)|*.pif|");

// Writes one byte and sets read and write for the owner; executable adds the execute bits. QVERIFY
// here returns from this function only, so the test does not stop there.
void makeFile(const QString& path, bool executable) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QFileDevice::Permissions p =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    if (executable)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    QVERIFY(f.setPermissions(p));
}

// The names the dialog's file list shows now.
QStringList shownNames(QFileDialog* dialog) {
    // QFileDialog's own list view is found by its object name; the result is an empty list when
    // there is no such child.
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return {};
    QStringList out;
    // The rows under the root index are the folder now shown; column 0 holds the names.
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r)
        out << view->model()->index(r, 0, root).data().toString();
    return out;
}

// Returns the first visible QFileDialog among the top-level windows, or nullptr while none is
// shown, so callers poll it.
QFileDialog* visibleDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible())
            return fd;
    return nullptr;
}

} // namespace

class TestFileDialog : public QObject {
    Q_OBJECT
private slots:
    void init() { resetRuntime(); }
    // setScripted(false) and the primed answers are undone after each test by FileDialog::reset.
    void cleanup() { FileDialog::reset(); }

    void filterTextsBecomeQtNameFiltersWithTheirDescriptionsAsWritten() {
        const auto entries = FileDialog::parseFilter(ExeFilter);
        // Eight fields between the separators pair up into four entries, with the description kept
        // as written and the pattern after it.
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0].description, QStringLiteral("Исполняемые EXE-файлы (*.exe)"));
        QCOMPARE(entries[3].pattern, QStringLiteral("*.pif"));
        QCOMPARE(FileDialog::qtNameFilters(ExeFilter),
                 (QStringList{QStringLiteral("Исполняемые EXE-файлы (*.exe)"),
                              QStringLiteral("Исполняемые BAT-файлы (*.bat)"),
                              QStringLiteral("Исполняемые COM-файлы (*.com)"),
                              QStringLiteral("Файлы Pif (*.pif)")}));
        QCOMPARE(FileDialog::qtNameFilters(QStringLiteral("Точечные рисунки (*.bmp)|*.bmp|")),
                 QStringList{QStringLiteral("Точечные рисунки (*.bmp)")});
        // A description without its pattern gets it appended, so Qt still knows what to match.
        QCOMPARE(FileDialog::qtNameFilters(QStringLiteral("Рисунки|*.bmp;*.ico|")),
                 QStringList{QStringLiteral("Рисунки (*.bmp *.ico)")});
        // An empty filter gives no name filters.
        QVERIFY(FileDialog::qtNameFilters(QString()).isEmpty());
    }

    void exePatternMeansExecutableFilesOfAnyName() {
        // For "*.exe", only the execute flag decides, in any letter case: the executable "notepad"
        // matches, while a non-executable "setup.exe" does not.
        QVERIFY(FileDialog::matches(QStringLiteral("*.exe"), QStringLiteral("notepad"), true));
        QVERIFY(FileDialog::matches(QStringLiteral("*.EXE"), QStringLiteral("run.sh"), true));
        QVERIFY(!FileDialog::matches(QStringLiteral("*.exe"), QStringLiteral("setup.exe"), false));
        QVERIFY(!FileDialog::matches(QStringLiteral("*.exe"), QStringLiteral("readme.txt"), false));
    }

    void suffixPatternsIgnoreLetterCase_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("match");
        QTest::newRow("bat upper") << "*.bat"
                                   << "START.BAT" << true;
        QTest::newRow("com mixed") << "*.com"
                                   << "Game.Com" << true;
        QTest::newRow("pif") << "*.pif"
                             << "dos.pif" << true;
        QTest::newRow("ico") << "*.ico"
                             << "Word.ICO" << true;
        QTest::newRow("bmp") << "*.bmp"
                             << "Sea.Bmp" << true;
        QTest::newRow("other suffix") << "*.bmp"
                                      << "sea.png" << false;
        // Only the final suffix counts: "sea.bmp.txt" ends in .txt, and "ico" has no dot, so
        // neither matches.
        QTest::newRow("suffix inside") << "*.bmp"
                                       << "sea.bmp.txt" << false;
        QTest::newRow("no suffix") << "*.ico"
                                   << "ico" << false;
    }
    void suffixPatternsIgnoreLetterCase() {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, match);
        QCOMPARE(FileDialog::matches(pattern, name, false), match);
        // The execute permission makes no difference outside "*.exe".
        QCOMPARE(FileDialog::matches(pattern, name, true), match);
    }

    void foldersAreNoMatchForAFileEntry() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tools")));
        // A folder carries the execute permission, yet it is no match for "*.exe"; the executable
        // file next to it is.
        QVERIFY(
            !FileDialog::matches(QStringLiteral("*.exe"), QFileInfo(dir.path() + QStringLiteral("/tools"))));
        makeFile(dir.path() + QStringLiteral("/tool"), true);
        QVERIFY(
            FileDialog::matches(QStringLiteral("*.exe"), QFileInfo(dir.path() + QStringLiteral("/tool"))));
    }

    void scriptedAnswersComeInOrderAndCancelThrows() {
        FileDialog d;
        // Answers are queued: first a file name, then a cancel, taken one per ShowOpen in that
        // order.
        FileDialog::setNextFileName(QStringLiteral("/opt/a.bmp"));
        FileDialog::setNextCancel();
        d.Filter = QStringLiteral("Точечные рисунки (*.bmp)|*.bmp|");
        d.ShowOpen();
        QCOMPARE(d.FileName, QStringLiteral("/opt/a.bmp"));
        QVERIFY_THROWS_EXCEPTION(DialogCancelled, d.ShowOpen());
        // The cancel throws and leaves FileName as it was.
        QCOMPARE(d.FileName, QStringLiteral("/opt/a.bmp"));
        // Nothing primed: a cancel, never a real dialog in a test.
        QVERIFY_THROWS_EXCEPTION(DialogCancelled, d.ShowOpen());
        // Each of the three ShowOpen calls recorded its filter, including the one with nothing
        // primed.
        QCOMPARE(FileDialog::asked().size(), 3);
        QCOMPARE(FileDialog::asked().first(), d.Filter);
        // The cancel is a failure that the silent handlers swallow.
        bool reached = false;
        // The DialogCancelled thrown inside is swallowed by rt::silently, which skips the rest of
        // the lambda, so reached stays false.
        rt::silently([&] {
            d.ShowOpen();
            reached = true;
        });
        QVERIFY(!reached);
    }

    // Folders first so the user can move through them, then the files the entry accepts, letter
    // case ignored in matching and order; all the while a screen reader walks the dialog's tree.
    void realDialogListsOnlyWhatTheChosenEntryAccepts_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("first");  // what the list shows
        QTest::addColumn<QStringList>("second"); // what it shows after a step down the type box
        // With the EXE entry, only the executable "editor" shows, and old.exe is hidden because it
        // is not executable. The BAT entry sorts its files ignoring case: b.bat, B2.bat, RUN2.BAT,
        // START.BAT.
        QTest::newRow("program") << ExeFilter << QStringList{"sub", "X11", "editor"}
                                 << QStringList{"sub", "X11", "b.bat", "B2.bat", "RUN2.BAT", "START.BAT"};
        const QStringList ico{"sub", "X11", "Word.ICO"}, bmp{"sub", "X11", "PIC.BMP"};
        // These filters have a single entry, so stepping down the type box keeps the same list.
        QTest::newRow("icon") << "Файлы со значками (*.ico)|*.ico|" << ico << ico;
        QTest::newRow("picture") << "Точечные рисунки (*.bmp)|*.bmp|" << bmp << bmp;
    }
    void realDialogListsOnlyWhatTheChosenEntryAccepts() {
        QFETCH(QString, filter);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QTemporaryDir dir;
        makeFile(dir.path() + QStringLiteral("/editor"), true);
        for (const char* name :
             {"notes.txt", "START.BAT", "old.exe", "B2.bat", "RUN2.BAT", "b.bat", "PIC.BMP", "Word.ICO"})
            makeFile(dir.path() + QLatin1Char('/') + QLatin1String(name), false);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("X11")));
        // Enough files for the list to fill in several batches.
        for (int i = 0; i < 300; ++i)
            makeFile(dir.path() + QStringLiteral("/sub/f%1.bat").arg(i), i % 3 == 0);
        FileDialog::setScripted(false);
        // What a screen reader's first request does: the views now report every change of their models.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        bool fileRead = false;
        // A recursive lambda passes itself as self. Depth stops at 30. fileRead is set once any
        // node's name equals the file the test will pick.
        const auto walk = [&](auto& self, QAccessibleInterface* node, int depth) -> void {
            if (!node || !node->isValid() || depth > 30)
                return;
            fileRead = fileRead || node->text(QAccessible::Name) == first.last();
            for (int i = 0; i < node->childCount(); ++i)
                self(self, node->child(i), depth + 1);
        };
        int reads = 0;
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&] {
            // reads counts the walks made while a dialog is visible; ++reads is always non-zero,
            // so the walk always follows.
            if (QFileDialog* dialog = visibleDialog(); dialog && ++reads)
                walk(walk, QAccessible::queryAccessibleInterface(dialog), 0);
        });
        // A zero interval walks the accessibility tree on every turn of the event loop while the
        // dialog changes.
        reader.start(0);
        QStringList firstView, secondView, entryTexts;
        bool seen = false;
        later([&] {
            QFileDialog* dialog = nullptr;
            waitUntil([&] { return (dialog = visibleDialog()) != nullptr; });
            if (!dialog)
                return;
            seen = true;
            // Captures the count when called and waits for three more walks, so the reader sees
            // the views after each change.
            const auto readsMore = [&] { waitUntil([&, until = reads + 3] { return reads >= until; }); };
            // In the details, the plain list and the details again, the user visits a big folder.
            for (const char* mode : {"detailModeButton", "listModeButton", "detailModeButton"}) {
                click(child<QAbstractButton>(dialog, mode));
                dialog->setDirectory(dir.path() + QStringLiteral("/sub"));
                readsMore();
                dialog->setDirectory(dir.path());
            }
            // The list fills in the background: wait for all of it.
            waitUntil([&] { return shownNames(dialog) == first; });
            firstView = shownNames(dialog);
            // The user steps the file-type box to the next entry, and back.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; i < types->count(); ++i)
                entryTexts << types->itemText(i);
            // Key_Down selects the next filter entry, and Key_Up goes back to the first.
            QTest::keyClick(types, Qt::Key_Down);
            waitUntil([&] { return shownNames(dialog) == second; });
            secondView = shownNames(dialog);
            QTest::keyClick(types, Qt::Key_Up);
            waitUntil([&] { return shownNames(dialog) == first; });
            readsMore();
            // The user clicks the file in the list.
            auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
            // The row whose text is exactly the expected last name is selected before accept, so
            // FileName gets its full path.
            const QModelIndexList hits =
                view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole,
                                     first.last(), 1, Qt::MatchExactly);
            if (!hits.isEmpty())
                view->selectionModel()->select(hits.first(), QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
            static_cast<QDialog*>(dialog)->accept();
            if (dialog->isVisible())
                dialog->reject(); // never hang the test
        });
        FileDialog d;
        d.Filter = filter;
        d.ShowOpen();
        QVERIFY(seen);
        QCOMPARE(firstView, first);
        QCOMPARE(secondView, second);
        // The type box's entries are the same texts that qtNameFilters produces.
        QCOMPARE(entryTexts, FileDialog::qtNameFilters(filter));
        QVERIFY(fileRead);
        QCOMPARE(d.FileName, dir.path() + QLatin1Char('/') + first.last());
        // The real dialog is not recorded in asked, which only the scripted path fills.
        QVERIFY(FileDialog::asked().isEmpty());
    }

    // The executables entry lists the files that may be executed and no other: none where the
    // folder holds none, and hidden ones too once the user has hidden files shown.
    void realDialogsExecutablesEntry_data() {
        QTest::addColumn<QStringList>("executables");
        QTest::addColumn<bool>("hiddenShown");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("no executables") << QStringList() << false << QStringList{"sub"};
        QTest::newRow("no executables, hidden files shown") << QStringList() << true << QStringList{"sub"};
        QTest::newRow("hidden files shown")
            << QStringList{"editor", ".run"} << true << QStringList{"sub", ".run", "editor"};
        QTest::newRow("hidden files not shown")
            << QStringList{"editor", ".run"} << false << QStringList{"sub", "editor"};
    }
    void realDialogsExecutablesEntry() {
        QFETCH(QStringList, executables);
        QFETCH(bool, hiddenShown);
        QFETCH(QStringList, shown);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        // Besides the executables, notes.txt, a non-executable setup.exe and the hidden,
        // non-executable .profile must never show.
        for (const QString& name : executables + QStringList{"notes.txt", "setup.exe", ".profile"})
            makeFile(dir.filePath(name), executables.contains(name));
        FileDialog::setScripted(false);
        QStringList names;
        bool loaded = false;
        when([] { return visibleDialog() != nullptr; },
             [&] {
                 QFileDialog* dialog = visibleDialog();
                 // Qt's file dialog names its model and its show-hidden action; directoryLoaded
                 // marks when the temporary folder has been read in full.
                 auto* files = dialog->findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"));
                 QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog,
                                  [&](const QString& path) { loaded = loaded || path == dir.path(); });
                 dialog->setDirectory(dir.path());
                 if (hiddenShown)
                     dialog->findChild<QAction*>(QStringLiteral("qt_show_hidden_action"))->trigger();
                 // Everything the folder holds has reached the list: what should not show has had its chance.
                 waitUntil([&] { return loaded && shownNames(dialog) == shown; });
                 names = shownNames(dialog);
                 dialog->reject();
             });
        FileDialog d;
        d.Filter = ExeFilter;
        QVERIFY_THROWS_EXCEPTION(DialogCancelled, d.ShowOpen());
        // Comparing the pair reports both the load flag and the names in one failure.
        QCOMPARE(std::pair(loaded, names), std::pair(true, shown));
    }

    void realDialogCancelledLeavesFileNameAlone() {
        FileDialog::setScripted(false);
        later([] {
            QFileDialog* dialog = nullptr;
            if (waitUntil([&] { return (dialog = visibleDialog()) != nullptr; }))
                dialog->reject();
        });
        FileDialog d;
        d.FileName = QStringLiteral("before");
        d.Filter = QStringLiteral("Файлы со значками (*.ico)|*.ico|");
        QVERIFY_THROWS_EXCEPTION(DialogCancelled, d.ShowOpen());
        // The real dialog's reject throws DialogCancelled and leaves the earlier FileName
        // unchanged.
        QCOMPARE(d.FileName, QStringLiteral("before"));
    }

    // With Qt's Russian translation installed, as the programs install it at start, the dialog's
    // own labels, buttons and tool tips and a text box's context menu are Russian.
    void qtsOwnTextsAreRussian() {
        // installQtTranslation reports false when the translation is not available, and the test
        // is skipped.
        if (!installQtTranslation())
            QSKIP("Qt's Russian translation (qt6-translations-l10n) is not installed");
        const QRegularExpression cyrillic(QStringLiteral("[А-Яа-я]"));
        FileDialog::setScripted(false);
        QStringList texts;
        later([&] {
            QFileDialog* dialog = nullptr;
            if (!waitUntil([&] { return (dialog = visibleDialog()) != nullptr; }))
                return;
            for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
                texts << dialog->findChild<QLabel*>(QString::fromLatin1(name))->text();
            for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
                texts << (b->text().isEmpty() ? b->toolTip() : b->text());
            dialog->reject();
        });
        FileDialog d;
        d.Filter = QStringLiteral("Точечные рисунки (*.bmp)|*.bmp|");
        QVERIFY_THROWS_EXCEPTION(DialogCancelled, d.ShowOpen());
        // More than eight texts shows that the labels and buttons were found.
        QVERIFY(texts.size() > 8);
        TextBox box(nullptr);
        // The menu is created without a parent, so unique_ptr deletes it.
        const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        for (const QString& t : std::as_const(texts))
            QVERIFY2(t.contains(cyrillic), qPrintable(texts.join(QLatin1String(" | "))));
    }
};

QTEST_MAIN(TestFileDialog)
#include "test_file_dialog.moc"

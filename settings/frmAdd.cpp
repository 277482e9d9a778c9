/*
 * Edits records of the Programs table and lets the user pick each record's category from the Types
 * table. DatEdit steps through the programs. The name and company boxes and the type, directory
 * and icon labels are bound to DatEdit's current record. Data1 steps through the categories, and a
 * hidden box mirrors the category it shows. Releasing the mouse on Data1 copies that category name
 * into the program's type. "Добавить" and "Редактировать" unlock the boxes and browse buttons, and
 * browsing or opening the category window locks the boxes again. "Назад" and the close box store
 * and unload only when missingField returns empty. fillEmptyIcon puts ErrorIconPath into a blank
 * icon path whenever a record is added, left, or about to be stored.
 */
#include "frmAdd.h"

#include "BuiltinPictures.h"
#include "Runtime.h"
#include "Schema.h"
#include "frmNewCateg.h"

namespace {

// The path and category fields: white, with a single border.
Label* fieldLabel(Label* label, Qt::Alignment alignment) {
    // QLabel does not paint its Window role unless it fills its own background, so the white
    // palette below would not show without this.
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, Qt::white);
    label->setPalette(p);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    // Callers pass only the horizontal part; vertical centring is added here for every field.
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// Both read "...": the accessible name tells what each one browses for.
CommandButton* browseButton(CommandButton* button, const QString& accessibleName) {
    button->setFont(courierFont(12));
    button->setToolTip(QStringLiteral("Обзор"));
    button->setAccessibleName(accessibleName);
    // Both buttons start disabled; only cmdAdd_Click and cmdEdit_Click enable them.
    button->setEnabled(false);
    return button;
}

} // namespace

frmAdd::frmAdd() : Form(Name) {
    setCaption(QStringLiteral("Добавление/удаление записи"));
    setIconPicture(BuiltinPictures::addEditorWindowIcon());
    setClientSize(7425, 5805);
    // The close box stays: without a category in the chooser, "Назад" could never let the user out.
    // It stores the pending record when "Назад" would; one that "Назад" refuses, the user completes
    // or leaves behind.

    cmdEdit = named(new CommandButton(this, QStringLiteral("Редактировать")), "cmdEdit");
    place(cmdEdit, 5040, 3360, 2175, 495);
    // txtCopy is never shown or typed into. It only carries Data1's current category name, which
    // Data1_MouseUp copies into lblType.
    txtCopy = named(new TextBox(this), "txtCopy");
    place(txtCopy, 1920, 3240, 1935, 495);
    txtCopy->setAlignment(Qt::AlignCenter);
    txtCopy->setEnabled(false);
    txtCopy->hide();
    Data1 = named(new DataControl(this, Tables::Types().name, true), "Data1");
    place(Data1, 5760, 1320, 1575, 465);
    cmdIcoBrowser = browseButton(named(new CommandButton(this, QStringLiteral("...")), "cmdIcoBrowser"),
                                 QStringLiteral("Выбрать значок"));
    place(cmdIcoBrowser, 4200, 3360, 615, 495);
    cmdExeBrowser = browseButton(named(new CommandButton(this, QStringLiteral("...")), "cmdExeBrowser"),
                                 QStringLiteral("Выбрать исполняемый файл"));
    place(cmdExeBrowser, 4200, 2040, 615, 495);
    Text1 = named(new TextBox(this), "Text1");
    place(Text1, 2160, 720, 5175, 495);
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setEnabled(false);
    txtName = named(new TextBox(this), "txtName");
    place(txtName, 2160, 120, 5175, 495);
    txtName->setAlignment(Qt::AlignCenter);
    txtName->setEnabled(false);
    cmdNewCat = named(new CommandButton(this, QStringLiteral("Новая категория")), "cmdNewCat");
    place(cmdNewCat, 4920, 5160, 2415, 495);
    cmdBack = named(new CommandButton(this, QStringLiteral("Назад")), "cmdBack");
    place(cmdBack, 4080, 5160, 855, 495);
    cmdDelete = named(new CommandButton(this, QStringLiteral("Удалить")), "cmdDelete");
    place(cmdDelete, 2880, 5160, 1215, 495);
    cmdAdd = named(new CommandButton(this, QStringLiteral("Добавить")), "cmdAdd");
    place(cmdAdd, 1560, 5160, 1335, 495);
    // Every visible field is bound to DatEdit, so whatever it stores lands in the Programs record
    // it shows.
    DatEdit = named(new DataControl(this, Tables::Programs().name), "DatEdit");
    place(DatEdit, 120, 5160, 1380, 540);
    Label6 = named(new Label(this), "Label6");
    Label6->QLabel::setText(QStringLiteral("Если отсутствует картинка, то здесь ничего не указываийте."));
    place(Label6, 120, 4560, 7095, 495);
    // The category is never typed. lblType changes only through storeText from Data1_MouseUp.
    lblType = fieldLabel(named(new Label(this), "lblType"), Qt::AlignHCenter);
    place(lblType, 2160, 1320, 3495, 495);
    lblIcon = fieldLabel(named(new Label(this), "lblIcon"), Qt::AlignLeft);
    place(lblIcon, 120, 3960, 7215, 495);
    Label5 = named(new Label(this), "Label5");
    Label5->QLabel::setText(QStringLiteral("Значок"));
    place(Label5, 120, 3360, 975, 255);
    lblDir = fieldLabel(named(new Label(this), "lblDir"), Qt::AlignHCenter);
    place(lblDir, 120, 2640, 7215, 495);
    Label4 = named(new Label(this), "Label4");
    Label4->QLabel::setText(QStringLiteral("Директория исполняемого файла"));
    place(Label4, 120, 2160, 3975, 375);
    Label3 = named(new Label(this), "Label3");
    Label3->QLabel::setText(QStringLiteral("Категория"));
    place(Label3, 120, 1440, 1335, 375);
    Label2 = named(new Label(this), "Label2");
    Label2->QLabel::setText(QStringLiteral("Фирма"));
    place(Label2, 120, 840, 1815, 255);
    Label1 = named(new Label(this), "Label1");
    Label1->QLabel::setText(QStringLiteral("Наименование"));
    place(Label1, 120, 240, 1815, 255);

    // The labels beside the two boxes name them for assistive tools.
    Label1->setBuddy(txtName);
    Label2->setBuddy(Text1);

    // The bound controls read and store the fields of their navigator's current record. txtCopy
    // follows Data1, and all the others follow DatEdit.
    txtCopy->setDataSource(Data1, Fields::Types::NameType);
    txtName->setDataSource(DatEdit, Fields::Programs::Name);
    Text1->setDataSource(DatEdit, Fields::Programs::Company);
    lblType->setDataSource(DatEdit, Fields::Programs::Type);
    lblDir->setDataSource(DatEdit, Fields::Programs::Directory);
    lblIcon->setDataSource(DatEdit, Fields::Programs::IconDir);

    // Tab goes through the four bottom buttons, the two boxes and both browse buttons, then
    // cmdEdit and the two navigators. A disabled box or button drops out of the cycle until it is
    // enabled.
    setTabOrder(cmdAdd, cmdDelete);
    setTabOrder(cmdDelete, cmdBack);
    setTabOrder(cmdBack, cmdNewCat);
    setTabOrder(cmdNewCat, txtName);
    setTabOrder(txtName, Text1);
    setTabOrder(Text1, cmdExeBrowser);
    setTabOrder(cmdExeBrowser, cmdIcoBrowser);
    setTabOrder(cmdIcoBrowser, cmdEdit);
    // The navigators, in the order of the window description.
    setTabOrder(cmdEdit, Data1);
    setTabOrder(Data1, DatEdit);
    setInitialFocus(cmdAdd);

    cmdAdd->onClick([this] { cmdAdd_Click(); });
    cmdEdit->onClick([this] { cmdEdit_Click(); });
    cmdDelete->onClick([this] { cmdDelete_Click(); });
    cmdExeBrowser->onClick([this] { cmdExeBrowser_Click(); });
    cmdIcoBrowser->onClick([this] { cmdIcoBrowser_Click(); });
    cmdNewCat->onClick([this] { cmdNewCat_Click(); });
    cmdBack->onClick([this] { cmdBack_Click(); });
    // Data1 reacts on release and DatEdit on press: fillEmptyIcon acts on whatever program record
    // is current when the press on DatEdit begins.
    Data1->onMouseUp([this] { Data1_MouseUp(); });
    DatEdit->onMouseDown([this] { DatEdit_MouseDown(); });
}

void frmAdd::Form_Load() {
    // Both navigators point at the same database file, and they need the path before any records
    // are read.
    Data1->DatabaseName = DatabasePath();
    DatEdit->DatabaseName = DatabasePath();
}

void frmAdd::cmdAdd_Click() {
    // AddNew makes a blank record current. fillEmptyIcon then gives it ErrorIconPath straight
    // away, because its IconDir starts empty.
    DatEdit->records().AddNew();
    Text1->setEnabled(true);
    txtName->setEnabled(true);
    cmdExeBrowser->setEnabled(true);
    cmdIcoBrowser->setEnabled(true);
    Data1->setEnabled(true);
    fillEmptyIcon();
}

// This unlocks the same controls as cmdAdd_Click but adds no record, so edits change the record
// DatEdit already shows.
void frmAdd::cmdEdit_Click() {
    cmdEdit->setEnabled(true);
    Text1->setEnabled(true);
    txtName->setEnabled(true);
    cmdExeBrowser->setEnabled(true);
    cmdIcoBrowser->setEnabled(true);
    Data1->setEnabled(true);
}

void frmAdd::cmdDelete_Click() {
    // The boxes are locked before the question, so they stay locked even when the answer is not
    // "Да".
    Text1->setEnabled(false);
    txtName->setEnabled(false);
    if (rt::MsgBox(QStringLiteral("Вы уверены, что хотите удалить запись?"), rt::vbYesNo,
                   QStringLiteral("Удаление")) != rt::vbYes)
        return;
    Recordset& programs = DatEdit->records();
    // With no record left there is nothing to delete or to show; the window simply shows none.
    if (!programs.hasCurrent())
        return;
    programs.Delete();
    // After a deletion the first remaining record becomes current. When the table is now empty, no
    // move is made.
    if (programs.recordCount() > 0)
        programs.MoveFirst();
}

void frmAdd::cmdExeBrowser_Click() {
    // Failures inside rt::silently are not reported to the user.
    rt::silently([this] {
        // The filter is a list of description and pattern pairs separated by "|", giving four
        // choices: exe, bat, com and pif.
        CdlExe.Filter = QStringLiteral("Исполняемые EXE-файлы (*.exe)|*.exe|Исполняемые BAT-файлы "
                                       "(*.bat)|*.bat|Исполняемые COM-файлы (*.com)|*.com|Файлы Pif "
                                       "(*.pif)|*.pif|");
        CdlExe.ShowOpen();
        // The chosen file name is stored into the current record's Directory field through the
        // bound label.
        lblDir->storeText(CdlExe.FileName);
        Text1->setEnabled(false);
        txtName->setEnabled(false);
    });
}

void frmAdd::cmdIcoBrowser_Click() {
    rt::silently([this] {
        cdlIcon.Filter = QStringLiteral("Файлы со значками (*.ico)|*.ico|");
        cdlIcon.ShowOpen();
        lblIcon->storeText(cdlIcon.FileName);
        Text1->setEnabled(false);
        txtName->setEnabled(false);
    });
}

// The boxes and browse buttons are locked first. The category window then runs modally, so this
// call returns only after it closes.
void frmAdd::cmdNewCat_Click() {
    Text1->setEnabled(false);
    txtName->setEnabled(false);
    cmdExeBrowser->setEnabled(false);
    cmdIcoBrowser->setEnabled(false);
    rt::ShowModal(rt::form<frmNewCateg>());
}

void frmAdd::Data1_MouseUp() {
    // This copies the category Data1 shows into the program's Type field. For example, with Data1
    // on "Офис", lblType becomes "Офис" and the message follows.
    lblType->storeText(txtCopy->text());
    rt::MsgBox(QStringLiteral("Изменен тип программы"));
}

void frmAdd::DatEdit_MouseDown() {
    fillEmptyIcon();
}

void frmAdd::cmdBack_Click() {
    // When the record is complete, the icon is filled and the record stored. The window unloads
    // only if rt::StoreBeforeUnload reports success.
    const QString missing = missingField();
    if (missing.isEmpty()) {
        fillEmptyIcon();
        if (rt::StoreBeforeUnload(*this))
            rt::Unload(*this);
        return;
    }
    // The first missing field is named, and the window stays open. The icon is still filled, so a
    // blank icon path never survives a press of "Назад".
    rt::MsgBox(missing);
    fillEmptyIcon();
}

void frmAdd::closeBox_Click() {
    // The close box gets DatEdit and the same check as "Назад", so both ways out judge the record
    // alike.
    closeBoxRefusingIncomplete(*DatEdit, missingField());
}

void frmAdd::fillEmptyIcon() {
    // A path that is already set is kept; only a blank one is replaced.
    if (lblIcon->text().isEmpty())
        lblIcon->storeText(ErrorIconPath);
}

// What "Назад" asks for first when the current record lacks it; empty when the record may be stored.
// The maker and the icon are not asked for.
QString frmAdd::missingField() const {
    // Fields are checked in the order name, type, directory, and only the first gap is reported.
    // For example, a record with a name but no type and no directory gets "Введите тип программы".
    if (txtName->text().isEmpty())
        return QStringLiteral("Введите имя");
    if (lblType->text().isEmpty())
        return QStringLiteral("Введите тип программы");
    if (lblDir->text().isEmpty())
        return QStringLiteral("Укажите директорию запуска");
    return {};
}

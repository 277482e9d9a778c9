/*
 * Edits the Types table, which lists the categories and the picture path of each. The name box and
 * the picture label are bound to Data1's current record. Timer1 reloads the ImgPic preview from
 * the label's path on every tick, so a newly browsed or stepped-to picture appears without further
 * code. "Добавить", "Удалить" and the browse button change the record. "Назад" and the close box
 * check missingField before storing and unloading. fillEmptyPicture replaces a blank picture path
 * with ErrorPicturePath.
 */
#include "frmNewCateg.h"

#include "BuiltinPictures.h"
#include "Runtime.h"
#include "Schema.h"

frmNewCateg::frmNewCateg() : Form(Name) {
    setCaption(QStringLiteral("Создать новую категорию"));
    setClientSize(6855, 3750);

    // Timer1's tick re-reads lblPic, so ImgPic follows any change to the picture path, whether
    // browsed, stepped to or filled.
    Timer1 = named(new Timer(this, 10), "Timer1");
    cmdBrowser = named(new CommandButton(this, QStringLiteral("...")), "cmdBrowser");
    place(cmdBrowser, 6120, 1320, 615, 495);
    cmdBrowser->setFont(courierFont(12));
    cmdBrowser->setToolTip(QStringLiteral("Обзор"));
    cmdBrowser->setAccessibleName(QStringLiteral("Выбрать картинку")); // it reads "..."
    txtName = named(new TextBox(this), "txtName");
    place(txtName, 120, 720, 6615, 495);
    txtName->setAlignment(Qt::AlignCenter);
    // Data1 walks the same Types table that frmAdd's category navigator reads.
    Data1 = named(new DataControl(this, Tables::Types().name), "Data1");
    place(Data1, 4080, 3120, 2655, 540);
    cmdDelete = named(new CommandButton(this, QStringLiteral("Удалить")), "cmdDelete");
    place(cmdDelete, 2640, 3120, 1335, 495);
    cmdAdd = named(new CommandButton(this, QStringLiteral("Добавить")), "cmdAdd");
    place(cmdAdd, 1320, 3120, 1335, 495);
    cmdBack = named(new CommandButton(this, QStringLiteral("Назад")), "cmdBack");
    place(cmdBack, 120, 3120, 1215, 495);
    Label3 = named(new Label(this), "Label3");
    Label3->QLabel::setText(
        QStringLiteral("Размеры картинки должны быть 400х400 пикселей. Иначе изображение будет искажаться"));
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(Label3, 1800, 1920, 3615, 1095);
    lblPic = named(new Label(this), "lblPic");
    place(lblPic, 3120, 1320, 2895, 495);
    // The picture path box gets the same white, single-bordered look as frmAdd's field labels.
    lblPic->setAutoFillBackground(true);
    QPalette white = lblPic->palette();
    white.setColor(QPalette::Window, Qt::white);
    lblPic->setPalette(white);
    lblPic->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblPic->setLineWidth(1);
    lblPic->setAlignment(Qt::AlignCenter);
    Label2 = named(new Label(this), "Label2");
    Label2->QLabel::setText(QStringLiteral("Картинка"));
    place(Label2, 1800, 1440, 1215, 375);
    ImgPic = named(new Image(this), "ImgPic");
    place(ImgPic, 120, 1440, 1500, 1500);
    // The built-in placeholder shows until a tick loads a picture that can be read.
    ImgPic->setPicture(BuiltinPictures::categoryPlaceholder());
    Label1 = named(new Label(this), "Label1");
    Label1->QLabel::setText(QStringLiteral("Название категории"));
    place(Label1, 120, 240, 2655, 255);

    Label1->setBuddy(txtName); // names the box for assistive tools
    // The name box and picture label store straight into the NameType and IconType fields of
    // Data1's current record.
    txtName->setDataSource(Data1, Fields::Types::NameType);
    lblPic->setDataSource(Data1, Fields::Types::IconType);

    setTabOrder(cmdBack, cmdAdd);
    setTabOrder(cmdAdd, cmdDelete);
    setTabOrder(cmdDelete, txtName);
    setTabOrder(txtName, cmdBrowser);
    setTabOrder(cmdBrowser, Data1);
    setInitialFocus(cmdBack);

    Timer1->onTick([this] { Timer1_Timer(); });
    cmdAdd->onClick([this] { cmdAdd_Click(); });
    cmdDelete->onClick([this] { cmdDelete_Click(); });
    cmdBrowser->onClick([this] { cmdBrowser_Click(); });
    cmdBack->onClick([this] { cmdBack_Click(); });
    Data1->onMouseUp([this] { Data1_MouseUp(); });
}

void frmNewCateg::Form_Load() {
    Data1->DatabaseName = DatabasePath();
}

void frmNewCateg::Timer1_Timer() {
    // A path that cannot be loaded (the default one often) keeps the preview as it is, without a
    // word: this runs a hundred times a second.
    rt::silently([this] { ImgPic->setPicture(LoadPicture(lblPic->text())); });
}

void frmNewCateg::cmdAdd_Click() {
    // The new record's picture path starts empty, so it gets ErrorPicturePath at once.
    Data1->records().AddNew();
    fillEmptyPicture();
}

void frmNewCateg::cmdDelete_Click() {
    if (rt::MsgBox(QStringLiteral("Вы уверены, что хотите удалить запись?"), rt::vbYesNo,
                   QStringLiteral("Удаление")) != rt::vbYes)
        return;
    // The deletion and the move back to the first record run with failures kept from the user.
    rt::silently([this] {
        Recordset& types = Data1->records();
        types.Delete();
        types.MoveFirst();
    });
}

void frmNewCateg::cmdBrowser_Click() {
    rt::silently([this] {
        // Only .bmp files are offered, and the chosen name is stored into IconType.
        dlg.Filter = QStringLiteral("Точечные рисунки (*.bmp)|*.bmp|");
        dlg.ShowOpen();
        lblPic->storeText(dlg.FileName);
    });
}

void frmNewCateg::Data1_MouseUp() {
    // After a release on the navigator, the current category gets a picture path if it has none.
    fillEmptyPicture();
}

void frmNewCateg::cmdBack_Click() {
    const QString missing = missingField();
    if (!missing.isEmpty()) {
        rt::MsgBox(missing);
        return;
    }
    // The picture is filled only when a record is current; with an empty table the check is
    // skipped.
    if (Data1->records().hasCurrent())
        fillEmptyPicture();
    // The window unloads only when the store succeeds; otherwise it stays open.
    if (rt::StoreBeforeUnload(*this))
        rt::Unload(*this);
}

void frmNewCateg::closeBox_Click() {
    // The close box applies the same completeness check as "Назад" to Data1's record.
    closeBoxRefusingIncomplete(*Data1, missingField());
}

void frmNewCateg::fillEmptyPicture() {
    if (lblPic->text().isEmpty())
        lblPic->storeText(ErrorPicturePath);
}

// What "Назад" asks for when the current record lacks it; empty when the record may be stored. A
// record with neither name nor picture passes: it closes as it is.
QString frmNewCateg::missingField() const {
    // Only a picture without a name is refused. For example, an empty name with "x.bmp" returns
    // the message, while an empty name with an empty path, or any named record, returns empty.
    if (txtName->text().isEmpty() && !lblPic->text().isEmpty())
        return QStringLiteral("Введите имя категории");
    return {};
}

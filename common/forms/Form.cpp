/*
 * Turns twip measures into pixels for window size, placement and position, and routes a close from
 * the title bar through the runtime's store-and-unload path instead of letting Qt close the
 * window.
 */
#include "Form.h"

#include "DataControl.h"
#include "Runtime.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

int twips(int t) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // There are 1440 twips to an inch: at 96 DPI, 1440 twips give 96 pixels and 3600 give 240.
    // Without a screen, 96 DPI is assumed.
    return qRound(t * dpi / 1440.0);
}

void place(QWidget* control, int left, int top, int width, int height) {
    control->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

Form::Form(const QString& name) : QWidget(nullptr), m_name(name) {
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCloseBox(true);
}

Form::~Form() = default;

void Form::setIconPicture(const QIcon& icon) {
    setWindowIcon(icon);
}

void Form::setClientSize(int widthTwips, int heightTwips) {
    setFixedSize(twips(widthTwips), twips(heightTwips));
}

void Form::setFixedPosition(int leftTwips, int topTwips) {
    m_fixedPosition = true;
    m_position = QPoint(twips(leftTwips), twips(topTwips));
}

void Form::setCloseBox(bool closeBox) {
    m_closeBox = closeBox;
    // With CustomizeWindowHint, only the listed title-bar buttons appear, so the close button
    // exists only when closeBox is set.
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
}

void Form::setMousePointer(int pointer) {
    m_mousePointer = pointer;
    // Only the value 11 sets the wait cursor; any other value goes back to the inherited cursor.
    if (pointer == 11)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void Form::closeEvent(QCloseEvent* event) {
    // The runtime hides windows itself; a close that reaches us comes from the title bar.
    event->ignore();
    // The close box does nothing until the window is loaded or while it is turned off.
    if (m_closeBox && m_loaded)
        rt::run([this] { closeBox_Click(); });
}

void Form::closeBox_Click() {
    // The window unloads only when storing succeeds or is not needed; otherwise it stays open.
    if (rt::StoreBeforeUnload(*this))
        rt::Unload(*this);
}

void Form::closeBoxRefusingIncomplete(DataControl& source, const QString& missing) {
    // The close box stays a way out, but it stores nothing that the window's own way out refuses.
    if (!missing.isEmpty() && source.isOpen() && source.records().isChanged()) {
        if (rt::AskToStay(
                QStringLiteral("Запись не заполнена до конца: «%1».\n\nОстаться в окне, чтобы дополнить её? "
                               "«Нет» закроет окно без неё: новая запись не добавится, изменения в "
                               "существующей записи не сохранятся.")
                    .arg(missing)))
            return;
        // The user chose to leave without the incomplete record, so its changes are dropped and
        // the normal close path stores nothing of it.
        source.records().discardChanges();
    }
    Form::closeBox_Click();
}

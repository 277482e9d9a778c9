/*
 * Connects one table of the database to the fields bound to it and draws the four-arrow navigator
 * that moves through its records. open() asks for the distinct columns that the bound fields name,
 * checks them against the table and builds the Recordset. From then on, each change of the current
 * record runs refill() to update every bound field, and edits come back through fieldEdited(). The
 * same geometry from arrowRect() serves painting, mouse hit-testing and the focus frame. m_pressed
 * and m_focusArrow carry the navigator's state between the mouse, key, paint and accessibility
 * handlers.
 */
#include "DataControl.h"

#include "Accessibility.h"
#include "Controls.h"
#include "Database.h"
#include "Platform.h"
#include "Runtime.h"
#include "Schema.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <qdrawutil.h>

DataControl::DataControl(QWidget* parent, const QString& table, bool readOnly)
    : QWidget(parent), m_table(table), m_readOnly(readOnly) {
    setFont(courierFont(9.75));
    setFocusPolicy(Qt::TabFocus);
    installAccessibility();
}

// Each field still bound is told to detach before the source goes, since the fields keep no other
// record of it.
DataControl::~DataControl() {
    for (BoundField* f : m_fields)
        f->detachSource();
}

void DataControl::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

// Throws before open() and after close(), so move() and other callers never reach a missing
// Recordset.
Recordset& DataControl::records() {
    if (!m_records)
        throw RuntimeError(QStringLiteral("Источник данных %1 не открыт.").arg(objectName()));
    return *m_records;
}

// Duplicates are ignored, so refill() fills each field once; unbind() then removes the single
// entry.
void DataControl::bind(BoundField* field) {
    if (!m_fields.contains(field))
        m_fields.append(field);
}

void DataControl::unbind(BoundField* field) {
    m_fields.removeAll(field);
}

void DataControl::open() {
    auto db = Database::open(DatabaseName);
    QStringList fields;
    // Two fields bound to the same column ask for it once: fields named "Код", "Имя", "Код" give
    // the list "Код", "Имя".
    for (BoundField* f : m_fields)
        if (!fields.contains(f->dataField()))
            fields << f->dataField();
    // When Missing::partOf reports a gap, open() throws before any Recordset exists, so the source
    // stays closed.
    if (const QString missing = Missing::partOf(*db, m_table, fields); !missing.isEmpty())
        throw DbError(missing);
    m_records = std::make_unique<Recordset>(db, m_table, fields, m_readOnly);
    // Connected before the first refill, so every later move of the current record also reaches
    // the fields; resetting m_records in close() destroys the sender and with it the connection.
    connect(m_records.get(), &::Recordset::currentChanged, this, &DataControl::refill);
    refill();
    emit opened();
}

void DataControl::storePending() {
    if (m_records)
        m_records->store();
}

void DataControl::close() {
    m_records.reset();
}

void DataControl::refill() {
    // Closed or without a current record, every field gets empty text and is told no record is
    // available.
    const bool current = m_records && m_records->hasCurrent();
    for (BoundField* f : m_fields) {
        f->showFieldText(current ? m_records->value(f->dataField()) : QString());
        f->recordAvailable(current);
    }
}

void DataControl::fieldEdited(const QString& field, const QString& text) {
    if (m_records && m_records->hasCurrent()) {
        m_records->setValue(field, text);
        return;
    }
    // No record to take the text: a bound field shows what it would store, so it stays empty
    // rather than show a value that would be lost.
    Q_UNUSED(text);
    // Every field bound to that column is cleared, not only the one that was edited.
    for (BoundField* f : std::as_const(m_fields))
        if (f->dataField() == field)
            f->showFieldText(QString());
}

QRect DataControl::arrowRect(Arrow arrow) const {
    // Each arrow is square but takes at most a quarter of the width. At 400×30, w is 30: First
    // covers x 0–29, Previous 30–59, Next 340–369 and Last 370–399. At 80×30, w is 20, and the
    // arrows fill the whole width.
    const int w = std::min(height(), width() / 4);
    switch (arrow) {
    case First:
        return QRect(0, 0, w, height());
    case Previous:
        return QRect(w, 0, w, height());
    case Next:
        return QRect(width() - 2 * w, 0, w, height());
    case Last:
        return QRect(width() - w, 0, w, height());
    case None:
        break;
    }
    // None gets an empty rectangle, which contains no point and so is never hit.
    return {};
}

DataControl::Arrow DataControl::arrowAt(const QPoint& pos) const {
    for (Arrow a : {First, Previous, Next, Last})
        if (arrowRect(a).contains(pos))
            return a;
    return None;
}

void DataControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    p.fillRect(rect(), palette().button());
    qDrawShadePanel(&p, rect(), palette(), false, 1);
    for (Arrow a : {First, Previous, Next, Last}) {
        const QRect r = arrowRect(a);
        qDrawShadePanel(&p, r, palette(), m_pressed == a, 1);
        QStyleOption ao = opt;
        // The glyph takes the middle half of its button: a 30×30 arrow draws in a 15×15 square
        // inset by 7.
        ao.rect = r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4);
        const bool left = a == First || a == Previous;
        if (a == First || a == Last) {
            // The outer arrows carry a bar: to the first and to the last record.
            const int x = left ? ao.rect.left() : ao.rect.right();
            p.fillRect(QRect(x - (left ? 0 : 1), ao.rect.top(), 2, ao.rect.height()), palette().buttonText());
            // The glyph shifts 2 pixels away from the 2-pixel bar so the two do not overlap.
            ao.rect.adjust(left ? 2 : 0, 0, left ? 0 : -2, 0);
        }
        style()->drawPrimitive(left ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight, &ao, &p,
                               this);
    }
    if (hasFocus()) {
        // Only the keyboard brings the focus here, so the style draws its keyboard focus frame.
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.state |= QStyle::State_KeyboardFocusChange;
        // Drawn on the focused arrow alone, inset 2 pixels inside its shaded panel.
        frame.rect = arrowRect(m_focusArrow).adjusted(2, 2, -2, -2);
        frame.backgroundColor = palette().button().color();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &p, this);
    }
    // The caption runs from 4 pixels after Previous to 4 pixels before Next. At width 400 it
    // starts at x 63 and is 273 wide, ending at 335.
    const QRect text(arrowRect(Previous).right() + 4, 0,
                     arrowRect(Next).left() - arrowRect(Previous).right() - 8, height());
    p.setPen(palette().buttonText().color());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, m_caption);
}

void DataControl::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects an arrow; the mouse-down handler still runs for any press, even
    // one outside the arrows.
    m_pressed = event->button() == Qt::LeftButton ? arrowAt(event->position().toPoint()) : None;
    update();
    if (m_mouseDown)
        rt::run(m_mouseDown);
}

void DataControl::mouseReleaseEvent(QMouseEvent* event) {
    const Arrow pressed = m_pressed;
    m_pressed = None;
    update();
    // The move happens only if the release lands on the arrow that was pressed, so dragging off an
    // arrow cancels it. The move is run before the mouse-up handler, in the same order
    // pressArrow() uses.
    if (pressed != None && arrowAt(event->position().toPoint()) == pressed)
        rt::run([this, pressed] { move(pressed); });
    if (m_mouseUp)
        rt::run(m_mouseUp);
}

void DataControl::pressArrow(Arrow arrow) {
    if (!isEnabled() || hiddenInWindow(this) || arrow == None)
        return;
    if (m_mouseDown)
        rt::run(m_mouseDown);
    rt::run([this, arrow] { move(arrow); });
    if (m_mouseUp)
        rt::run(m_mouseUp);
}

void DataControl::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is ignored, so the keypad's arrow and Enter keys act as the main ones
    // do.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        event->accept();
        const Arrow to =
            Arrow(std::clamp(m_focusArrow + (key == Qt::Key_Left ? -1 : 1), int(First), int(Last)));
        if (to != m_focusArrow) {
            m_focusArrow = to;
            update();
            tellFocusArrow();
        }
        return;
    }
    if (plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // One press per keystroke: a held key would also answer the message a handler shows.
        event->accept();
        if (!event->isAutoRepeat())
            pressArrow(m_focusArrow);
        return;
    }
    QWidget::keyPressEvent(event);
}

void DataControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
    // Qt tells assistive tools of the navigator's focus after this handler; the arrow's comes next.
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again because the focus may have left before the queued call runs.
                if (hasFocus())
                    tellFocusArrow();
            },
            Qt::QueuedConnection);
}

void DataControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

bool DataControl::focusNextPrevChild(bool next) {
    // When park() has moved the focus to the window, returning true stops Qt from passing the
    // focus on to the next control as well.
    return m_parking.park() || QWidget::focusNextPrevChild(next);
}

void DataControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    m_parking.enabledChanged(event);
}

void DataControl::tellFocusArrow() {
    QAccessibleEvent focus(this, QAccessible::Focus);
    // The child index is the arrow's number, 0 to 3.
    focus.setChild(m_focusArrow);
    QAccessible::updateAccessibility(&focus);
}

void DataControl::move(Arrow arrow) {
    // Throws while the source is closed, through records().
    Recordset& rs = records();
    switch (arrow) {
    case First:
        rs.arrowFirst();
        break;
    case Previous:
        rs.arrowPrevious();
        break;
    case Next:
        rs.arrowNext();
        break;
    case Last:
        rs.arrowLast();
        break;
    case None:
        break;
    }
}

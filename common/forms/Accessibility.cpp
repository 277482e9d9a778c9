/*
 * Supplies screen readers and voice control with interfaces for the project's own labels, text
 * boxes, command and option buttons, images and record navigators. installAccessibility registers
 * controlFactory once; the factory answers only for those types and returns nullptr for everything
 * else, so Qt keeps its own interfaces there. Each control interface derives from
 * ControlAccessible and supplies its texts, interfaces and actions through the shownText,
 * shownInterface, shownActionNames and doShownAction overrides. A navigator registers four arrow
 * interfaces of its own as its children and deletes them when it goes. hiddenInWindow decides when
 * a navigator's arrows fall silent.
 */
#include "Accessibility.h"

#include "Controls.h"
#include "DataControl.h"

#include <QStyle>
#include <QStyleOptionFrame>

bool hiddenInWindow(const QWidget* control) {
    // isVisibleTo(window) asks whether the control would show if its window did. A control hidden
    // itself or through a hidden parent counts as hidden, but a control whose whole window is
    // merely not shown does not.
    return !control->isVisibleTo(control->window());
}

namespace {

class LabelAccessible : public ControlAccessible {
public:
    explicit LabelAccessible(Label* label) : ControlAccessible(label, QAccessible::StaticText) {}

protected:
    QString shownText(QAccessible::Text t) const override {
        QString str;
        // The name is the accessible name set on the label, else the label's own text. Any other
        // text, or a name with both empty, falls back to QAccessibleWidget.
        if (t == QAccessible::Name) {
            str = widget()->accessibleName();
            if (str.isEmpty())
                str = static_cast<const QLabel*>(widget())->text();
        }
        return str.isEmpty() ? QAccessibleWidget::text(t) : str;
    }
};

// What Qt's own line edit offers screen readers, built again here: Qt's class is not public.
class TextBoxAccessible : public ControlAccessible,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(TextBox* box) : ControlAccessible(box, QAccessible::EditableText) {
        // These are registered with QAccessibleWidget as the signals through which the box
        // controls other objects.
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        // Read afresh on every query, so a box made read-only later reports it at once.
        s.readOnly = edit()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    // A line edit has at most one selection, index 0; any other index gives the range 0–0. The end
    // is the start plus the selected length: start 3 with "abc" selected gives 3–6.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0)
            return;
        *start = edit()->selectionStart();
        *end = *start + int(edit()->selectedText().size());
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    // Adding a selection replaces the only one there can be.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0)
            edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        // A reversed range gives an empty text; mid clips a range that runs past the end.
        if (start > end)
            return QString();
        return edit()->text().mid(start, end - start);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        // at() turns the offset -2 into the cursor position before the base class's boundary
        // search runs; the other two lookups below do the same.
        return QAccessibleTextInterface::textBeforeOffset(at(offset), type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        return QAccessibleTextInterface::textAfterOffset(at(offset), type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        return QAccessibleTextInterface::textAtOffset(at(offset), type, start, end);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override {
        // The screen point is mapped into the box's own coordinates before the position under it
        // is looked up.
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override {
        // Setting the end first and then the start makes the line edit scroll the substring into
        // view and leaves the cursor at its start.
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

    // Reached through QLineEdit, the box takes these as the user's edits.
    void deleteText(int start, int end) override {
        // Each edit rebuilds the whole text: with "abcdef", deleteText(1, 3) sets "adef".
        edit()->setText(edit()->text().remove(start, end - start));
    }
    void insertText(int offset, const QString& text) override {
        edit()->setText(edit()->text().insert(offset, text));
    }
    void replaceText(int start, int end, const QString& text) override {
        edit()->setText(edit()->text().replace(start, end - start, text));
    }

protected:
    QString shownText(QAccessible::Text t) const override {
        // The value is the box's text; the name and every other text come from QAccessibleWidget.
        return t == QAccessible::Value ? edit()->text() : QAccessibleWidget::text(t);
    }
    void setShownText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value)
            edit()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }
    void* shownInterface(QAccessible::InterfaceType t) override {
        // Hands out this object as each of its two interface bases; any other type goes to
        // QAccessibleWidget.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    int at(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

// Where the line edit draws the character, found as the line edit lays out its one line: inside
// its contents and text margins, two pixels in from each side, aligned, scrolled so the cursor
// shows.
QRect TextBoxAccessible::characterRect(int offset) const {
    const QString ch = text(offset, offset + 1);
    // An offset at or past the end gives no character, and so an empty rectangle.
    if (ch.isEmpty())
        return QRect();
    const QLineEdit* e = edit();
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    // The frame width is zero for a box drawn without a frame.
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.state |= QStyle::State_Sunken;
    const QRect line = e->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &opt, e)
                           .marginsRemoved(e->textMargins())
                           .adjusted(2, 0, -2, 0);
    const QFontMetrics fm(e->font());
    const QString all = e->text();
    // used is the width of the whole text plus one pixel.
    const int used = fm.horizontalAdvance(all) + 1;
    int scroll = 0;
    // When the text fits, left alignment needs no scroll, and right alignment gives a negative one
    // that shifts the text right. With a line width of 100 and used 41, the scroll is -59 for
    // right and -29 for centre.
    if (used <= line.width()) {
        const Qt::Alignment h = QStyle::visualAlignment(e->layoutDirection(), e->alignment());
        if (h & Qt::AlignRight)
            scroll = used - line.width();
        else if (h & Qt::AlignHCenter)
            scroll = (used - line.width()) / 2;
    } else {
        scroll = std::max(0, fm.horizontalAdvance(all.left(e->cursorPosition())) - line.width() + 1);
    }
    const int x = line.x() - scroll + fm.horizontalAdvance(all.left(offset));
    // The text is centred vertically; the +1 rounds an odd remainder down by one pixel.
    const int y = line.y() + (line.height() - fm.height() + 1) / 2;
    // Accessibility rectangles are in screen coordinates, so the point is mapped to global.
    return QRect(e->mapToGlobal(QPoint(x, y)), QSize(fm.horizontalAdvance(ch), fm.height()));
}

// What Qt's own button interface tells of our buttons, which carry no menu and no mnemonic, built
// again here as Qt's class is not public. A button that a label describes tells what that label
// shows, and nothing while the label is hidden: not its tooltip in its place.
class ButtonAccessible : public ControlAccessible {
public:
    explicit ButtonAccessible(QAbstractButton* button) : ControlAccessible(button, QAccessible::Button) {
        // A checkable button controls through toggled(bool), any other through clicked().
        addControllingSignal(button->isCheckable() ? QStringLiteral("toggled(bool)")
                                                   : QStringLiteral("clicked()"));
    }

    QAccessible::Role role() const override {
        if (!button()->isCheckable())
            return QAccessible::Button;
        // A checkable button that is auto-exclusive is a radio button, any other checkable one a
        // check box.
        return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }

protected:
    QString shownText(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        const auto* command = dynamic_cast<const CommandButton*>(widget());
        // Only a command button that a label describes returns its accessible description as it
        // is, even when empty, so QAccessibleWidget's fallback to the tooltip never takes its
        // place.
        if (t == QAccessible::Description && command && command->describedBy())
            return widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
    QStringList shownActionNames() const override {
        QStringList names;
        // A disabled button lists none of its own actions. Otherwise the first action is toggle
        // for a checkable button and press for any other, followed by QAccessibleWidget's actions.
        if (widget()->isEnabled())
            names << (button()->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }
    void doShownAction(const QString& action) override {
        // A disabled button runs nothing, not even QAccessibleWidget's own actions.
        if (!widget()->isEnabled())
            return;
        if (action == pressAction())
            button()->animateClick();
        else if (action == toggleAction())
            button()->toggle();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QString arrowName(DataControl::Arrow arrow) {
    switch (arrow) {
    case DataControl::First:
        return QStringLiteral("Первая запись");
    case DataControl::Previous:
        return QStringLiteral("Предыдущая запись");
    case DataControl::Next:
        return QStringLiteral("Следующая запись");
    case DataControl::Last:
        return QStringLiteral("Последняя запись");
    case DataControl::None:
        break;
    }
    // None, or any value not listed, has no name.
    return {};
}

// One arrow of a navigator as a button that screen readers and voice control can press. The arrows
// of a hidden navigator tell nothing and press nothing.
class ArrowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The navigator is held through a QPointer, which turns null when the navigator is destroyed.
    // The arrow then reports itself invalid, with no window, an empty rectangle and an empty
    // state.
    ArrowAccessible(DataControl* navigator, DataControl::Arrow arrow)
        : m_navigator(navigator), m_arrow(arrow) {}

    bool isValid() const override { return m_navigator; }
    // The arrow has no QObject of its own; Qt knows it only by the id its navigator registered it
    // under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_navigator ? m_navigator->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_navigator);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && !silent() ? arrowName(m_arrow) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!m_navigator)
            return {};
        // arrowRect is in navigator coordinates and is mapped to screen coordinates here.
        const QRect r = m_navigator->arrowRect(m_arrow);
        return QRect(m_navigator->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!m_navigator)
            return s;
        s.disabled = !m_navigator->isEnabled();
        s.invisible = !m_navigator->isVisible();
        s.focusable = m_navigator->isEnabled() && !silent();
        // An arrow is focused only while the navigator has focus and that arrow is its focus
        // arrow.
        s.focused = m_navigator->hasFocus() && m_navigator->focusArrow() == m_arrow;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The action interface is offered only while the arrow is not silent, so a hidden
        // navigator's arrows expose no action.
        return type == QAccessible::ActionInterface && !silent()
                   ? static_cast<QAccessibleActionInterface*>(this)
                   : nullptr;
    }

    QStringList actionNames() const override {
        return m_navigator && m_navigator->isEnabled() && !silent() ? QStringList{pressAction()}
                                                                    : QStringList{};
    }
    void doAction(const QString& action) override {
        if (m_navigator && action == pressAction())
            m_navigator->pressArrow(m_arrow);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Silent once the navigator is gone or is hidden within its window.
    bool silent() const { return !m_navigator || hiddenInWindow(m_navigator); }

    QPointer<DataControl> m_navigator;
    DataControl::Arrow m_arrow;
};

// The navigator with its four arrows as children; the focused arrow is its focus child.
class NavigatorAccessible : public ControlAccessible {
public:
    explicit NavigatorAccessible(DataControl* navigator)
        : ControlAccessible(navigator, QAccessible::ToolBar) {
        // The children are created in the order First, Previous, Next, Last. focusChild passes the
        // focus arrow's value straight to child() as the index into this list.
        for (DataControl::Arrow a :
             {DataControl::First, DataControl::Previous, DataControl::Next, DataControl::Last}) {
            auto* arrow = new ArrowAccessible(navigator, a);
            // Registering gives each arrow an id that Qt can look it up by; the destructor deletes
            // the arrows through those ids.
            m_arrows << QAccessible::registerAccessibleInterface(arrow);
        }
    }
    ~NavigatorAccessible() override {
        for (QAccessible::Id id : std::as_const(m_arrows))
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface* focusChild() const override {
        // No arrow is the focus child unless the navigator itself has focus; a value outside 0–3
        // gives no child.
        return widget()->hasFocus() ? child(navigator()->focusArrow()) : nullptr;
    }
    int childCount() const override { return int(m_arrows.size()); }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < m_arrows.size() ? QAccessible::accessibleInterface(m_arrows[index])
                                                     : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < m_arrows.size(); ++i)
            if (QAccessible::accessibleInterface(m_arrows[i]) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point and each arrow's rect() are both in screen coordinates. The first arrow that
        // contains the point is returned.
        for (int i = 0; i < m_arrows.size(); ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

protected:
    QString shownText(QAccessible::Text t) const override {
        // The name is the navigator's caption with the surrounding spaces trimmed.
        return t == QAccessible::Name ? navigator()->caption().trimmed() : QAccessibleWidget::text(t);
    }

private:
    DataControl* navigator() const { return static_cast<DataControl*>(widget()); }
    QList<QAccessible::Id> m_arrows;
};

QAccessibleInterface* controlFactory(const QString& className, QObject* object) {
    // Each branch matches the Qt class name and then the object's actual type, so a plain QLabel,
    // QLineEdit or button that is not one of the project's controls gets nullptr and keeps Qt's
    // own interface.
    if (className == QLatin1String("QLabel"))
        if (auto* label = dynamic_cast<Label*>(object))
            return new LabelAccessible(label);
    if (className == QLatin1String("QLineEdit"))
        if (auto* box = dynamic_cast<TextBox*>(object))
            return new TextBoxAccessible(box);
    if (className == QLatin1String("QPushButton"))
        if (auto* button = dynamic_cast<CommandButton*>(object))
            return new ButtonAccessible(button);
    if (className == QLatin1String("QRadioButton"))
        if (auto* option = dynamic_cast<OptionButton*>(object))
            return new ButtonAccessible(option);
    // DataControl is matched under its own class name, and qobject_cast works here because it is a
    // QObject subclass declared with Q_OBJECT.
    if (className == QLatin1String("DataControl"))
        if (auto* navigator = qobject_cast<DataControl*>(object))
            return new NavigatorAccessible(navigator);
    // Qt tells a plain widget as a client area; so does a shown image.
    if (className == QLatin1String("QWidget"))
        if (auto* image = dynamic_cast<Image*>(object))
            return new ControlAccessible(image, QAccessible::Client);
    return nullptr;
}

} // namespace

void installAccessibility() {
    // The static's initializer runs once, so the factory is installed only once however often this
    // is called, and the initialization is thread-safe under C++11.
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

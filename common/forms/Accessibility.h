#pragma once
// What assistive tools read from the controls of a window and what they may do with them. A shown
// control reads and acts as Qt's own does. A control its window does not show (the gates' stored
// password and access code, the chooser's search count, the hidden data sources, a box or a picture
// hidden for a while) tells them nothing and takes nothing from them: no name, value or description,
// no action, no text. Whether a control is shown is asked at each query, as a window may hide or
// show it at any time.

#include <QAccessibleWidget>

// Hidden in its window, by itself or by a control it lies in.
bool hiddenInWindow(const QWidget* control);

// The interface of one of our controls: Qt's answers while it is shown, none while it is hidden.
class ControlAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    bool silent() const { return hiddenInWindow(widget()); }

    QString text(QAccessible::Text t) const override { return silent() ? QString() : shownText(t); }
    void setText(QAccessible::Text t, const QString& text) override {
        if (!silent())
            setShownText(t, text);
    }
    QStringList actionNames() const override { return silent() ? QStringList() : shownActionNames(); }
    void doAction(const QString& action) override {
        if (!silent())
            doShownAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        return silent() ? QStringList() : QAccessibleWidget::keyBindingsForAction(action);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return silent() ? nullptr : shownInterface(t);
    }

protected:
    virtual QString shownText(QAccessible::Text t) const { return QAccessibleWidget::text(t); }
    virtual void setShownText(QAccessible::Text t, const QString& text) {
        QAccessibleWidget::setText(t, text);
    }
    virtual QStringList shownActionNames() const { return QAccessibleWidget::actionNames(); }
    virtual void doShownAction(const QString& action) { QAccessibleWidget::doAction(action); }
    virtual void* shownInterface(QAccessible::InterfaceType t) {
        return QAccessibleWidget::interface_cast(t);
    }
};

// Called by every label, text box, button, image and data source; installs the accessibility
// factory once.
void installAccessibility();

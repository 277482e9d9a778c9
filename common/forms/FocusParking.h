#pragma once
// Disabled by the program while it has the focus, a control keeps the focus in its window, parked
// on the window itself where a key does nothing: passed on to the next control, a key meant for
// this one would act there (Space meant for "Запуск" or a navigator would press "Назад"). Enabled
// again, the control takes the focus back unless the user has moved it meanwhile.
// The control calls park() first in its focusNextPrevChild and enabledChanged() from its
// changeEvent.

class QEvent;
class QWidget;

class FocusParking {
public:
    explicit FocusParking(QWidget* control) : m_control(control) {}
    // True when it has parked the focus: Qt passes the focus on this way when it disables the
    // focused control, and the control must then not pass it on itself.
    bool park();
    void enabledChanged(const QEvent* event);

private:
    QWidget* m_control;
    bool m_parked = false;
};

/*
 * park() sends the focus to the window only while the control is disabled but is still the
 * window's focus widget, and it remembers doing so. enabledChanged() then gives the focus back
 * once, on the first enabling event.
 */
#include "FocusParking.h"

#include <QEvent>
#include <QWidget>

bool FocusParking::park() {
    QWidget* window = m_control->window();
    if (m_control->isEnabled() || window->focusWidget() != m_control)
        return false;
    m_parked = true;
    window->setFocus(Qt::OtherFocusReason);
    return true;
}

void FocusParking::enabledChanged(const QEvent* event) {
    if (event->type() != QEvent::EnabledChange || !m_control->isEnabled() || !m_parked)
        return;
    m_parked = false;
    QWidget* window = m_control->window();
    if (window->focusWidget() == window)
        m_control->setFocus(Qt::OtherFocusReason);
}

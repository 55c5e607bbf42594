/*
 * Holds back input events addressed to windows while an InputHold object lives, by filtering every
 * event of the application: a held event is cloned and swallowed, and the destructor posts the
 * clones again, in arrival order, to the receivers still alive.
 */
#include "terminal/InputHold.h"

#include <QCoreApplication>
#include <QEvent>

InputHold::InputHold(Filter letThrough)
    : m_letThrough(std::move(letThrough))
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputHold::~InputHold()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    for (Held &held : m_held) {
        // A receiver destroyed meanwhile leaves a null QPointer; its event is freed with the
        // vector.
        if (held.receiver)
            QCoreApplication::postEvent(held.receiver, held.event.release());
    }
}

bool InputHold::isInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    // Input enters through a window, which hands it to its controls; only that first
    // delivery is held, so that what is let through reaches its control as usual.
    if (!watched->isWindowType() || !isInput(event))
        return false;
    const bool mouse = event->type() == QEvent::MouseButtonPress ||
                       event->type() == QEvent::MouseButtonRelease ||
                       event->type() == QEvent::MouseButtonDblClick ||
                       event->type() == QEvent::MouseMove;
    // After a let-through press, every mouse event passes until the release, even one the filter
    // would refuse, so a drag is not split between now and later.
    if (mouse && m_mouseThrough) {
        if (event->type() == QEvent::MouseButtonRelease)
            m_mouseThrough = false;
        return false;
    }
    if (m_letThrough && m_letThrough(watched, event)) {
        if (event->type() == QEvent::MouseButtonPress)
            m_mouseThrough = true;
        return false;
    }
    // A clone is kept because Qt deletes the event once its delivery ends.
    m_held.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

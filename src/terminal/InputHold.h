#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QEvent;

// While it lives, holds back the operator's input (keys, mouse buttons and moves, wheel,
// touch) that reaches a window, except what letThrough accepts, and posts it again in its
// order when it goes. A blocking wait can so let every other event run, the window system's
// close request among them, while clicks and keys still come after the wait.
class InputHold : public QObject
{
public:
    using Filter = std::function<bool(QObject *receiver, QEvent *event)>;
    explicit InputHold(Filter letThrough);
    ~InputHold() override;

    // True for the event types this holds back.
    static bool isInput(const QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held
    {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    Filter m_letThrough;
    std::vector<Held> m_held;
    // A mouse button pressed on a control that was let through: its moves and release follow.
    bool m_mouseThrough = false;
};

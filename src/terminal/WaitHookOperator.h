#pragma once

#include "terminal/Operator.h"

#include <functional>
#include <utility>

// Another operator with a hook run before each message box and file dialog: the terminal
// writes its buffered log there, so that the file holds everything shown before the
// operator is asked anything.
class WaitHookOperator : public Operator
{
public:
    WaitHookOperator(Operator &inner, std::function<void()> beforeWait)
        : m_inner(inner)
        , m_beforeWait(std::move(beforeWait))
    {
    }

    Answer message(const QString &text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                   const QString &title = {}) override
    {
        m_beforeWait();
        return m_inner.message(text, buttons, icon, title);
    }
    std::optional<QString> openFile(const FileRequest &request) override
    {
        m_beforeWait();
        return m_inner.openFile(request);
    }

private:
    Operator &m_inner;
    std::function<void()> m_beforeWait;
};

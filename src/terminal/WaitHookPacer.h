#pragma once

#include "terminal/Pacer.h"

#include <functional>
#include <utility>

// Another pacer with a hook run before each blocking sleep: the terminal writes its buffered
// log there, so that the file holds everything shown before the program stops to wait.
class WaitHookPacer : public Pacer
{
public:
    WaitHookPacer(Pacer &inner, std::function<void()> beforeWait)
        : m_inner(inner)
        , m_beforeWait(std::move(beforeWait))
    {
    }

    void doEvents() override { m_inner.doEvents(); }
    void sleep(int ms) override
    {
        m_beforeWait();
        m_inner.sleep(ms);
    }
    QDateTime now() override { return m_inner.now(); }
    qint64 elapsedMs() override { return m_inner.elapsedMs(); }

private:
    Pacer &m_inner;
    std::function<void()> m_beforeWait;
};

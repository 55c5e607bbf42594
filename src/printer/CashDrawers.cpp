/*
 * Tracks two drawers by number, 1 or 2. Each drawer has an open flag and a time at which it falls
 * shut, where -1 means it stays as it is. pulse sets a close time, and schedule asks the clock to
 * wake at the earliest one. closeDue shuts every drawer that is due, reports it through the
 * callback, and asks for the next wake.
 */
#include "printer/CashDrawers.h"

#include "printer/SteadyPrinterClock.h"

CashDrawers::CashDrawers(std::function<void(int)> closed)
    : m_closed(std::move(closed))
{
}

CashDrawers::~CashDrawers() = default;

bool CashDrawers::isOpen(int drawer) const
{
    return (drawer == 1 || drawer == 2) && m_open[drawer - 1];
}

void CashDrawers::setOpen(int drawer, bool open)
{
    if (drawer != 1 && drawer != 2)
        return;
    m_open[drawer - 1] = open;
    // Setting a drawer by hand cancels any pending fall-shut for it.
    m_closesAt[drawer - 1] = -1;
}

void CashDrawers::pulse(int drawer)
{
    // A drawer already opened by hand has nothing to spring open, and nobody to shut it.
    if ((drawer != 1 && drawer != 2) || (m_open[drawer - 1] && m_closesAt[drawer - 1] < 0))
        return;
    // The program's clock is made only when a drawer first needs one.
    if (!m_clock) {
        m_ownClock = std::make_unique<SteadyPrinterClock>();
        m_clock = m_ownClock.get();
    }
    m_open[drawer - 1] = true;
    // Example: with the default 2000 ms, a pulse at 100 shuts the drawer at 2100.
    m_closesAt[drawer - 1] = m_clock->now() + m_closeMs;
    schedule();
}

void CashDrawers::setClock(PrinterClock &clock)
{
    m_clock = &clock;
    m_ownClock.reset();
    schedule();
}

void CashDrawers::closeDue()
{
    const qint64 now = m_clock->now();
    for (int i = 0; i < 2; ++i) {
        // Example: drawers due at 2100 and 2500, woken at 2100: only drawer 1 shuts, and schedule
        // then asks for 2500.
        if (m_closesAt[i] >= 0 && m_closesAt[i] <= now) {
            m_closesAt[i] = -1;
            m_open[i] = false;
            m_closed(i + 1);
        }
    }
    schedule();
}

void CashDrawers::schedule()
{
    qint64 next = -1;
    // Only the earliest pending close is requested. With none pending, no wake is asked for.
    for (const qint64 at : m_closesAt) {
        if (at >= 0 && (next < 0 || at < next))
            next = at;
    }
    if (next >= 0 && m_clock)
        m_clock->wakeAt(next, [this] { closeDue(); });
}

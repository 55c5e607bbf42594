#pragma once

#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>

class PrinterClock;

// The printer's two cash drawers. A pulse opens one, and it falls shut again a set time
// later on the printer's clock; one opened by hand stays open until closed by hand.
class CashDrawers
{
public:
    static constexpr int DefaultCloseMs = 2000;

    // closed is called with the drawer (1 or 2) each time one falls shut by itself.
    explicit CashDrawers(std::function<void(int)> closed);
    ~CashDrawers();

    // Drawer 1 or 2; false for any other.
    bool isOpen(int drawer) const;
    bool anyOpen() const { return m_open[0] || m_open[1]; }
    void setOpen(int drawer, bool open);
    void pulse(int drawer);

    int closeMs() const { return m_closeMs; }
    void setCloseMs(int ms) { m_closeMs = ms; }
    // The clock must outlive the drawers. Until one is set, a clock on the event loop.
    void setClock(PrinterClock &clock);

private:
    void closeDue();
    void schedule();

    std::array<bool, 2> m_open = {};
    // When each drawer falls shut; -1 for one that stays as it is.
    std::array<qint64, 2> m_closesAt = {-1, -1};
    int m_closeMs = DefaultCloseMs;
    std::unique_ptr<PrinterClock> m_ownClock;
    PrinterClock *m_clock = nullptr;
    std::function<void(int)> m_closed;
};

#pragma once

#include "support/PtyMaster.h"

#include <QByteArray>

#include <atomic>
#include <thread>

// A printer that talks without a pause: a thread keeps the line full of "x" until stopped.
class EndlessPrinter
{
public:
    explicit EndlessPrinter(PtyMaster &line)
        : m_line(line)
        , m_thread([this] {
            const QByteArray block(4096, 'x');
            while (!m_stop)
                m_line.write(block, 50);
        })
    {
    }
    ~EndlessPrinter()
    {
        m_stop = true;
        m_thread.join();
    }
    EndlessPrinter(const EndlessPrinter &) = delete;
    EndlessPrinter &operator=(const EndlessPrinter &) = delete;

private:
    PtyMaster &m_line;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

#pragma once

#include <QByteArray>
#include <QtGlobal>

class Terminal;

// Send Command, the output buffer's writer Send_Data and the Interactive box's keys.
class CommandSender
{
public:
    // A write that goes on this long lets events run before the next, so that a close or
    // a signal is seen while a slow line takes a large block.
    static constexpr int EventPassMs = 50;

    explicit CommandSender(Terminal &terminal)
        : m_terminal(terminal)
    {
    }

    // Ignored while a send is in progress, so that OutBuf is never emptied under it.
    void SendCommand_Click();
    // Writes the bytes with retries; returns what the operator gave up on (empty when all
    // went out).
    QByteArray Send_Data(const QByteArray &bytes);
    void Indata_KeyPress(quint8 KeyAscii);

    // Send Command's output buffer: the bytes of the last command line that did not go out.
    const QByteArray &OutBuf() const { return m_outBuf; }

    // True while Send Command fills OutBuf or Send_Data writes or waits between tries.
    bool sending() const { return m_sending; }
    // How many times Send_Data has ended with bytes the operator gave up on.
    int cancelledOutputs() const { return m_cancelledOutputs; }

private:
    Terminal &m_terminal;
    QByteArray m_outBuf;
    bool m_sending = false;
    int m_cancelledOutputs = 0;
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class Terminal;
struct UncarriedCharacter;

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

    // Ignored while a send is in progress, so that OutBuf is never emptied under it. A line
    // holding a character the code page cannot carry is refused whole, with a message
    // naming it: nothing is sent or read, and the line does not join the history.
    void SendCommand_Click();
    // Writes the bytes with retries; returns what the operator gave up on (empty when all
    // went out), after telling on the transcript how many of the bytes were taken.
    QByteArray Send_Data(const QByteArray &bytes);
    void Indata_KeyPress(quint8 KeyAscii);

    // Send Command's output buffer: the bytes of the last command line that did not go out.
    const QByteArray &OutBuf() const { return m_outBuf; }

    // True while Send Command fills OutBuf or Send_Data writes or waits between tries.
    bool sending() const { return m_sending; }
    // How many times Send_Data has ended with bytes the operator gave up on.
    int cancelledOutputs() const { return m_cancelledOutputs; }
    // How many command lines were refused for characters the code page cannot carry.
    int refusedLines() const { return m_refusedLines; }

    // The transcript's line for bytes given up on: how many of size were taken, and the
    // first of those not sent as the echo shows them.
    static QString givenUpText(qsizetype size, const QByteArray &notSent);

private:
    void refuseLine(const QList<UncarriedCharacter> &uncarried);

    Terminal &m_terminal;
    QByteArray m_outBuf;
    bool m_sending = false;
    int m_cancelledOutputs = 0;
    int m_refusedLines = 0;
};

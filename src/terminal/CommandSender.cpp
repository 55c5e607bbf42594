#include "terminal/CommandSender.h"

#include "terminal/CommandEncoding.h"
#include "terminal/Operator.h"
#include "terminal/Pacer.h"
#include "terminal/ResponseReader.h"
#include "terminal/Terminal.h"

namespace {

// Sets a flag for as long as it lives and restores what it was.
class FlagScope
{
public:
    explicit FlagScope(bool &flag)
        : m_flag(flag)
        , m_was(flag)
    {
        m_flag = true;
    }
    ~FlagScope() { m_flag = m_was; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

} // namespace

void CommandSender::SendCommand_Click()
{
    if (m_sending)
        return;
    Terminal &t = m_terminal;
    const QString line = t.input().commandLine;
    const CodePageText coded = toCodePage(line);
    if (!coded.uncarried.isEmpty()) {
        refuseLine(coded.uncarried);
        return;
    }
    {
        const FlagScope whileSending(m_sending);
        m_outBuf.clear();
        if (!t.lease().macroMode())
            t.lease().preparePort();
        if (!line.isEmpty()) {
            t.changeControls([&line](TerminalControls &c) {
                Terminal::useHistoryEntry(c.commandHistory, line);
                c.commandLine = line;
            });
            // The line's echo is shown as one text; a box in the middle of the line comes
            // after what was echoed before it.
            QString echo = echoLineBreak();
            QByteArray remaining = coded.bytes;
            while (!remaining.isEmpty()) {
                const Token token = Next_Token(remaining);
                if (token.outOfRange) {
                    t.Show_Info(echo);
                    echo.clear();
                    t.op().message(valueTooLargeMessage());
                }
                const auto byte = static_cast<quint8>(token.outOfRange ? '\0' : token.byte);
                m_outBuf.append(static_cast<char>(byte));
                echo += sentByteEcho(byte);
                if (byte == '\r' || byte == '\n')
                    echo += echoLineBreak();
            }
            if (!echo.isEmpty())
                t.Show_Info(echo);
        }
        if (!m_outBuf.isEmpty())
            m_outBuf = Send_Data(m_outBuf);
    }
    if (t.input().autoQuery && !t.operationCancelled()) {
        t.pacer().sleep(100);
        // The answer is read on a fresh open, except on the port macro mode holds.
        if (!t.lease().macroMode())
            t.printer().ClosePortBeforeAnswer();
        t.responses().Getresp_Click();
    }
    t.requestInteractiveFocus();
    t.lease().releasePort();
}

QByteArray CommandSender::Send_Data(const QByteArray &bytes)
{
    Terminal &t = m_terminal;
    if (bytes.isEmpty())
        return {};
    const FlagScope whileSending(m_sending);
    QByteArray pending = bytes;
    qint64 n = 0;
    qint64 lastPass = t.pacer().elapsedMs();
    bool givenUpByAnswer = false;
    for (;;) {
        n = pending.size();
        int tries = 20;
        bool lastFailed = true;
        while (n > 0 && tries > 0) {
            // A device that is gone takes nothing however often it is tried; the operator
            // is asked at once instead.
            if (t.printer().deviceUnavailable() || t.operationCancelled())
                break;
            const qint64 tryStarted = t.pacer().elapsedMs();
            const bool accepted = t.printer().WriteData(pending, n) != 0;
            const qint64 w = accepted ? t.printer().BytesWritten() : 0;
            lastFailed = !accepted;
            if (!accepted || w == 0) {
                t.pacer().doEvents();
                // Tries start 100 ms apart: a line that waited for room inside the write
                // has already spent part of the pause.
                const qint64 spent =
                    qBound(qint64(0), t.pacer().elapsedMs() - tryStarted, qint64(100));
                if (spent < 100)
                    t.pacer().sleep(int(100 - spent));
                --tries;
                lastPass = t.pacer().elapsedMs();
            }
            n -= w;
            if (n == 0)
                break;
            if (w > 0 && t.pacer().elapsedMs() - lastPass >= EventPassMs) {
                t.pacer().doEvents();
                lastPass = t.pacer().elapsedMs();
            }
            // Dropping the front of an unshared QByteArray only moves its start.
            pending.remove(0, w);
        }
        if ((!lastFailed && n == 0) || t.operationCancelled())
            break;
        if (!t.lease().askOutputAgain()) {
            givenUpByAnswer = t.lease().outputCancelled();
            break;
        }
    }
    if (n == 0)
        return {};
    ++m_cancelledOutputs;
    // What was echoed went out only in part, or not at all: the transcript says so. A run
    // being ended from elsewhere (a close, a signal, Stop) tells its own end, with the log
    // already closed; a Cancel to the output question (which also ends an operation whose
    // device is gone) is this send's own end.
    if (givenUpByAnswer || !t.operationCancelled())
        t.Show_Info(givenUpText(bytes.size(), pending));
    return pending;
}

QString CommandSender::givenUpText(qsizetype size, const QByteArray &notSent)
{
    constexpr qsizetype Shown = 32;
    QString rest;
    for (const char byte : notSent.first(qMin(Shown, notSent.size())))
        rest += sentByteEcho(quint8(byte));
    if (notSent.size() > Shown)
        rest += QStringLiteral("...");
    return QStringLiteral("\r\n** Output given up: %1 of %2 bytes were taken, %3 not sent: %4 "
                          "**\r\n")
        .arg(size - notSent.size())
        .arg(size)
        .arg(notSent.size())
        .arg(rest);
}

void CommandSender::refuseLine(const QList<UncarriedCharacter> &uncarried)
{
    Terminal &t = m_terminal;
    ++m_refusedLines;
    t.op().message(commandLineRefusedMessage(uncarried));
    // Loop would send the same line again and again: the refusal ends the operation.
    t.cancelOperation();
}

void CommandSender::Indata_KeyPress(quint8 KeyAscii)
{
    Terminal &t = m_terminal;
    if (!t.lease().macroMode())
        t.lease().preparePort();
    POSPrinter &printer = t.printer();
    printer.WriteData(QByteArray(1, static_cast<char>(KeyAscii)), 1);
    t.Show_Info(sentByteEcho(KeyAscii));
    if (KeyAscii == '\n') {
        t.Show_Info(QStringLiteral("[CR]") + echoLineBreak());
        printer.WriteData(QByteArray(1, '\r'), 1);
    } else if (KeyAscii == '\r') {
        t.Show_Info(QStringLiteral("[LF]") + echoLineBreak());
        printer.WriteData(QByteArray(1, '\n'), 1);
        t.clearInteractive();
    }
    t.lease().releasePort();
}

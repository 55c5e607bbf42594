#include "terminal/TerminalLog.h"

#include "terminal/Operator.h"
#include "terminal/Pacer.h"

TerminalLog::TerminalLog(Operator &op, Pacer &pacer)
    : m_operator(op)
    , m_pacer(pacer)
{
}

std::optional<QString> TerminalLog::open(const QString &path)
{
    if (auto error = m_file.open(path))
        return error;
    m_name = path;
    return std::nullopt;
}

void TerminalLog::addShown(const QByteArray &latin1)
{
    // Shared rather than copied when nothing else is waiting.
    if (m_shown.isEmpty())
        m_shown = latin1;
    else
        m_shown += latin1;
}

// A text that arrives during the event pass of an earlier one (a keystroke in the middle of
// a send) reaches the pane after it; moving the shown texts together, oldest first, keeps
// the log in the pane's order.
void TerminalLog::bufferShown()
{
    // Tested after the event pass: the log may have been closed (or opened) meanwhile.
    if (!m_file.isOpen()) {
        if (!m_writing)
            m_shown.resize(0);
        return;
    }
    const qint64 now = m_pacer.elapsedMs();
    if (m_file.buffered() == 0)
        m_bufferedSince = now;
    m_file.append(m_shown);
    m_shown.resize(0);
    if (m_file.buffered() >= BufferBytes || now - m_bufferedSince >= FlushMs)
        writeBufferedLog();
}

void TerminalLog::flushLog()
{
    if (!m_file.isOpen())
        return;
    m_file.append(m_shown);
    m_shown.resize(0);
    writeBufferedLog();
}

void TerminalLog::writeBufferedLog()
{
    // The retry question lets events run: a text shown meanwhile joins the buffer and is
    // written by this loop, after the older ones.
    if (m_writing)
        return;
    m_writing = true;
    while (m_file.isOpen() && m_file.buffered() > 0) {
        // Retry writes only what did not reach the file, so nothing is written twice.
        const LogFile::Written written = m_file.flush();
        if (!written.error)
            continue;
        const auto answer = m_operator.message(*written.error, Operator::Buttons::RetryCancel,
                                               Operator::Icon::Critical);
        if (answer != Operator::Answer::Retry) {
            m_file.discard();
            MCloseLog_Click();
        }
    }
    m_writing = false;
}

bool TerminalLog::chooseFile()
{
    const Operator::FileRequest request{
        QStringLiteral("Open Communications Log File"),
        QStringLiteral("Log Files (*.LOG)|*.log|All Files (*.*)|*.*"),
        QStringLiteral("LOG"),
        QString(),
    };
    const auto failed = [this](const QString &error) {
        m_operator.message(error, Operator::Buttons::Ok, Operator::Icon::Exclamation);
        return false;
    };
    for (;;) {
        const std::optional<QString> chosen = m_operator.openFile(request);
        if (!chosen)
            return false;
        m_name = *chosen;
        bool found = false;
        if (const auto error = LogFile::exists(m_name, found))
            return failed(*error);
        if (!found)
            return true;
        const auto answer = m_operator.message(
            QStringLiteral("Replace existing file - ") + m_name + QLatin1Char('?'),
            Operator::Buttons::YesNoCancel, Operator::Icon::Question);
        if (answer == Operator::Answer::Cancel)
            continue;
        if (answer == Operator::Answer::Yes) {
            if (const auto error = LogFile::remove(m_name))
                return failed(*error);
        }
        return true;
    }
}

void TerminalLog::MOpenLog_Click()
{
    // One log at a time; the menu item is disabled while one is open.
    if (m_file.isOpen() || !chooseFile())
        return;
    if (const auto error = m_file.open(m_name)) {
        m_operator.message(*error, Operator::Buttons::Ok, Operator::Icon::Exclamation);
        return;
    }
    Q_EMIT logOpened();
}

void TerminalLog::MCloseLog_Click()
{
    // What the pane showed while the log was open reaches the file before it closes; a text
    // whose event pass is under way does not.
    writeBufferedLog();
    m_file.close();
    Q_EMIT logClosed();
}

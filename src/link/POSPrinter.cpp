/*
 * Forwards the terminal's port operations to a PortBackend that the provider makes for the port
 * name. The backend is kept across opens of the same name and replaced when the name changes.
 * Every operation answers 1 or 0 instead of raising. After each step that may change the open,
 * lost or open-error state, noteState compares that state with what it last reported and runs the
 * observer only on a change. Messages in passing go to the notice handler.
 */
#include "link/POSPrinter.h"

qint16 POSPrinter::OpenPort(QString &Port, const QString &Settings)
{
    // Keeping the backend for the same name lets open reopen it with new settings. A new name
    // closes the old backend before it is replaced.
    if (!m_backend || m_backendPort != Port) {
        if (m_backend)
            m_backend->close();
        m_backend = m_ports.create(Port);
        m_backendPort = Port;
    }
    const bool ok = m_backend->open(Settings);
    m_openError = ok ? QString() : Port + QStringLiteral(": ") + m_backend->errorText();
    // m_held records that the caller wants the port open; isLost compares it with the backend's
    // isOpen to see a device that went away.
    m_held = ok;
    m_everOpened = m_everOpened || ok;
    if (ok && !m_backend->foundAgainOn().isEmpty())
        notice(QStringLiteral("found again on ") + m_backend->foundAgainOn());
    noteState();
    return ok ? 1 : 0;
}

bool POSPrinter::deviceUnavailable() const
{
    if (!m_backend || m_backend->opensNothing() || m_backend->isOpen())
        return false;
    return m_backend->lost() || !m_openError.isEmpty();
}

QString POSPrinter::faultText() const
{
    if (!deviceUnavailable())
        return {};
    QString cause = m_backend->errorText();
    if (cause.isEmpty())
        cause = QStringLiteral("the device cannot be opened");
    return QStringLiteral("Port %1: %2").arg(m_backendPort, cause);
}

qint16 POSPrinter::SetFlowControl(qint16 Mode)
{
    if (!isOpen())
        return 0;
    m_backend->setFlowControl(Mode);
    return 1;
}

qint16 POSPrinter::ClosePort()
{
    if (m_backend)
        m_backend->close();
    m_held = false;
    noteState();
    return 1;
}

qint16 POSPrinter::ClosePortBeforeAnswer()
{
    if (m_backend && m_backend->isOpen() && m_backend->losesAnswersWhenClosed())
        return 1;
    return ClosePort();
}

qint16 POSPrinter::WriteData(const QByteArray &Data, qint64 Count)
{
    m_bytesWritten = 0;
    if (!isOpen() || Count < 0) {
        noteState();
        return 0;
    }
    // A Count beyond the data writes all of it, e.g. Count 3 of "ABCDE" writes "ABC". Count 0
    // leaves an empty chunk, which answers 1 with nothing written.
    const QByteArray chunk = Count >= Data.size() ? Data : Data.left(Count);
    if (chunk.isEmpty())
        return 1;
    m_bytesWritten = qMax<qint64>(0, m_backend->write(chunk));
    if (m_bytesWritten == 0 && isOpen() && !m_backend->writeRefusal().isEmpty())
        notice(m_backend->writeRefusal());
    noteState();
    return m_bytesWritten > 0 ? 1 : 0;
}

QByteArray POSPrinter::ReadData(qint32 Count)
{
    if (!isOpen() || Count <= 0) {
        noteState();
        return {};
    }
    // The wait goes on slice by slice until its time is spent or a stop is asked for.
    int sliced = 0;
    QByteArray read = m_backend->readSliced(Count, m_waitMs, m_gapMs, sliced);
    // Each empty slice is subtracted from the whole wait. With m_waitMs 1000 and a backend slicing
    // at 50 ms, a stop is looked for about every 50 ms, and the read gives up after 20 empty
    // slices.
    qint64 left = m_waitMs;
    while (read.isEmpty() && sliced > 0) {
        left -= sliced;
        if (left <= 0 || (m_stopCheck && m_stopCheck()) || !isOpen())
            break;
        read = m_backend->readSliced(Count, int(left), m_gapMs, sliced);
    }
    noteState();
    return read;
}

void POSPrinter::SetTimeouts(qint32 WaitMs, qint32 GapMs)
{
    m_waitMs = qMax(0, WaitMs);
    m_gapMs = qMax(0, GapMs);
}

QString POSPrinter::PortName(qint32 Index)
{
    // The list is taken afresh at index 0 so that one pass sees one consistent list.
    if (Index == 0)
        m_portList = m_ports.ports();
    if (Index < 0 || Index >= m_portList.size())
        return {};
    return m_portList.at(Index);
}

qint16 POSPrinter::SetBreak(qint32 Action, const QString &)
{
    if (!isOpen() || (Action != 1 && Action != 2))
        return 0;
    if (const QString refused = m_backend->breakRefusal(); !refused.isEmpty()) {
        notice(refused);
        return 0;
    }
    m_backend->setBreak(Action == 1);
    return 1;
}

void POSPrinter::notice(const QString &text)
{
    if (m_notice)
        m_notice(text);
}

void POSPrinter::noteState()
{
    const bool open = isOpen();
    const bool lost = isLost();
    // Repeated calls with no change stay silent, so the observer is not run on every read and
    // write.
    if (open == m_shownOpen && lost == m_shownLost && m_openError == m_shownError)
        return;
    m_shownOpen = open;
    m_shownLost = lost;
    m_shownError = m_openError;
    if (m_observer)
        m_observer();
}

#include "terminal/ResponseReader.h"

#include "terminal/BoundedRead.h"
#include "terminal/Pacer.h"
#include "terminal/ResponseDisplay.h"
#include "terminal/Terminal.h"

void ResponseReader::Getresp_Click()
{
    Terminal &t = m_terminal;
    POSPrinter &printer = t.printer();
    // Macro mode holds its port open across the read: the printer may be recording.
    const bool held = t.lease().macroMode();
    if (!held)
        t.lease().preparePort();
    const bool wasOpen = printer.isOpen();
    // A slow printer gets a second for its first byte. After that each pass takes whatever
    // the port holds, waiting at most 10 ms for it: a quiet 10 ms ends the answer. Reading
    // and showing by chunk keeps the transcript and the log exactly as byte by byte would,
    // at one pane update and one log write per chunk. A printer that never falls silent is
    // left at the read limit.
    t.log().writeBufferedLog();
    BoundedRead bound(t.readLimit(), t.pacer());
    printer.SetTimeouts(1000, 0);
    QByteArray chunk = printer.ReadData(bound.nextCount(ChunkBytes));
    printer.SetTimeouts(10, 0);
    ++m_reads;
    m_lastUnanswered = chunk.isEmpty();
    if (chunk.isEmpty()) {
        ++m_unanswered;
        t.Show_Info(QStringLiteral("\r\n** No Responce**\r\n"));
        if (wasOpen && printer.portLost())
            t.lease().reportAnswerCut();
    } else {
        t.Show_Info(QStringLiteral("\r\n"));
        const QByteArray answerStart = showAnswer(chunk, bound);
        if (wasOpen && printer.portLost())
            t.lease().reportAnswerCut();
        if (bound.cut())
            t.reportNotSilent(bound.reachedText());
        const QString message = statusMessage(answerStart);
        if (!message.isEmpty()) {
            m_lastStatus = message;
            if (!m_statuses.contains(message))
                m_statuses.append(message);
            t.Show_Info(QStringLiteral("\r\n") + message + QStringLiteral("\r\n"));
        }
        if (!t.readingStopped())
            t.pacer().doEvents();
    }
    if (t.reading())
        t.setReading(false);
    t.requestInteractiveFocus();
    if (!held)
        printer.ClosePort();
    t.lease().releasePort();
}

QByteArray ResponseReader::showAnswer(QByteArray chunk, BoundedRead &bound)
{
    Terminal &t = m_terminal;
    // Only the first two bytes decide the status message, so only they are kept.
    QByteArray answerStart;
    while (!chunk.isEmpty() && !t.readingStopped()) {
        bound.add(chunk.size());
        if (answerStart.size() < 2)
            answerStart += chunk.left(2 - answerStart.size());
        // The mode is read for every chunk: the operator may switch it mid-answer.
        t.showLatin1(receivedLatin1(chunk, t.input().displayMode));
        t.pacer().doEvents();
        // Escape, Break or a close may have come during the event pass.
        if (t.readingStopped() || bound.reached())
            break;
        chunk = t.printer().ReadData(bound.nextCount(ChunkBytes));
        if (!chunk.isEmpty() && !t.reading())
            t.setReading(true);
    }
    return answerStart;
}

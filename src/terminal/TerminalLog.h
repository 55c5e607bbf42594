#pragma once

#include "terminal/LogFile.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class Operator;
class Pacer;

// The communications log as the terminal keeps it: the file and its name, the texts shown
// but not yet written, and the File menu's log items. Shown texts are gathered and written
// together once they are large or old enough, or before the program waits, so that a long
// run of small texts costs a few writes and the file never lags the pane during a wait.
class TerminalLog : public QObject
{
    Q_OBJECT
public:
    TerminalLog(Operator &op, Pacer &pacer);

    static constexpr qsizetype BufferBytes = 64 * 1024;
    static constexpr qint64 FlushMs = 50;

    bool isOpen() const { return m_file.isOpen(); }
    // The file last chosen or opened as the log.
    const QString &name() const { return m_name; }
    // Opens path as the log, without the File menu's questions; the error text on failure.
    std::optional<QString> open(const QString &path);
    // Closes the file, writing what is buffered and ignoring a failure.
    void close() { m_file.close(); }

    // A text the transcript shows, as Latin-1 bytes: held until bufferShown() once the
    // text's event pass is over.
    void addShown(const QByteArray &latin1);
    // Moves the texts shown so far to the buffer, or drops them while no log is open; the
    // buffer is written once it holds BufferBytes or its oldest text is FlushMs old.
    void bufferShown();
    // Writes to the log what the transcript shows and the log does not have yet (a text
    // whose event pass is under way), so that closing the log loses nothing.
    void flushLog();
    // Hands the buffered texts to the file now; a failed write asks Retry or Cancel, and
    // Cancel closes the log.
    void writeBufferedLog();

    // File > Open Log File: the file dialog, the replace question, then the file opened.
    void MOpenLog_Click();
    // File > Close Log File: what was shown reaches the file, then it closes.
    void MCloseLog_Click();

Q_SIGNALS:
    // The File menu's items opened or closed the log.
    void logOpened();
    void logClosed();

private:
    // Asks for the log's file; false when the operator gave up or a check failed.
    bool chooseFile();

    Operator &m_operator;
    Pacer &m_pacer;
    LogFile m_file;
    QString m_name;
    // Texts shown but not yet in the file's buffer.
    QByteArray m_shown;
    // When the oldest text in the file's buffer came, on the pacer's monotonic clock.
    qint64 m_bufferedSince = 0;
    bool m_writing = false;
};

#include "ui/terminal/frmTerminal.h"

#include "session/Session.h"
#include "terminal/CommandEncoding.h"
#include "ui/terminal/TranscriptView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

bool frmTerminal::eventFilter(QObject *watched, QEvent *event)
{
    // Only Tab keeps the focus in the pane; typing there goes on in the Interactive box.
    if (watched == Term && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            focusIndata();
    }
    if (watched == Term && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool typed = !key->text().isEmpty() && key->key() != Qt::Key_Tab &&
                           key->key() != Qt::Key_Backtab && !key->matches(QKeySequence::Copy) &&
                           !key->matches(QKeySequence::SelectAll);
        if (typed) {
            focusIndata();
            QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text(),
                                key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(Indata, &forwarded);
            return true;
        }
    }
    if (watched == Indata && event->type() == QEvent::KeyPress &&
        Indata_KeyFilter(static_cast<QKeyEvent *>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool frmTerminal::Indata_KeyFilter(QKeyEvent *key)
{
    // Escape stops a running script or Loop, or ends an answer that never goes quiet;
    // otherwise it is the ESC byte.
    if (key->key() == Qt::Key_Escape && (m_session.stop() || m_session.stopReading()))
        return true;
    // Ctrl+C copies what is selected in the transcript; with nothing selected it is ETX.
    if (key->matches(QKeySequence::Copy) && Term->textCursor().hasSelection()) {
        Term->copy();
        return true;
    }
    // Tab and Shift+Tab move the focus; Ctrl+I still types HT.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & Qt::ControlModifier))
        return false;
    {
        QString text = key->text();
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool lineFeed = enter && (key->modifiers() & Qt::ControlModifier);
        if (enter)
            text = lineFeed ? QStringLiteral("\n") : QStringLiteral("\r");
        for (const char byte : toLatin1Bytes(text))
            m_session.Indata_KeyPress(static_cast<quint8>(byte));
        // Enter has just emptied the box; letting it through would leave a line break there.
        if (enter && !lineFeed)
            return true;
    }
    return false;
}

void frmTerminal::SendInfo_Enter()
{
    // Refused, like the button, while another operation runs.
    if (!SendCommand->isEnabled() || !m_session.SendCommand_Click())
        return;
    // Sent from the Command box, the next line is typed there too, not key by key; it
    // replaces the line just sent, which Enter sends again.
    SendInfo->setFocus(Qt::OtherFocusReason);
    SendInfo->lineEdit()->selectAll();
}

void frmTerminal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && (m_session.stop() || m_session.stopReading()))
        return;
    QMainWindow::keyPressEvent(event);
}

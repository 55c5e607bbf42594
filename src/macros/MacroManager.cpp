/*
 * Carries out the macro manager window's buttons by writing macro commands to the printer and
 * showing the printer's replies. Every command except the two Extended Store ones goes through
 * send(), which records why bytes did not arrive in m_notSent. Buttons record what they did in
 * m_told. showMessageLine() combines these with the recording state into the single message line.
 * Control changes go through changeControls, which emits controlsChanged after each one. Form_Load
 * must run before the buttons are used, and Form_Unload ends any recording before it emits
 * finished and then unloaded.
 */
#include "macros/MacroManager.h"

#include "about/HelpDocuments.h"
#include "macros/MacroProtocol.h"
#include "terminal/CommandEncoding.h"
#include "terminal/Operator.h"
#include "terminal/Pacer.h"
#include "terminal/Terminal.h"

// When the manager is already loaded it is only raised, so its controls, listing and recording
// state stay as they are.
void MacroManager::Show()
{
    if (m_loaded) {
        Q_EMIT raiseRequested();
        return;
    }
    Form_Load();
    Q_EMIT loaded();
}

void MacroManager::Form_Load()
{
    m_loaded = true;
    MacroRecordActive = false;
    // Every load starts from the window's own layout; Silent Record is set on top of it.
    changeControls([](MacroControls &c) {
        c = MacroControls();
        c.silent = true;
    });
    m_notSent.clear();
    m_told.clear();
    // Pending input is thrown away before the listing query, so that Get_Answer in Refresh_Status
    // reads the listing rather than earlier bytes.
    m_terminal.discardPending();
    showMessageLine();
    // The flag is copied into a local variable so the lambda can capture it by value.
    const bool extStore = m_hasExtStore;
    changeControls([extStore](MacroControls &c) { c.extStoreEnabled = extStore; });
    Refresh_Status();
}

void MacroManager::Form_Unload()
{
    // A second close while the first is still ending the recording does nothing.
    if (!m_loaded)
        return;
    m_loaded = false;
    if (MacroRecordActive)
        MacroRecord_Click();
    // Waits half a second before reporting finished, unless the operator has already given up on
    // the device.
    if (!stopped())
        m_terminal.pacer().sleep(500);
    Q_EMIT finished();
    Q_EMIT unloaded();
}

// Asks for the listing and shows the answer in macroStatus. Once the operation is cancelled,
// nothing is read and the listing shown stays as it was.
void MacroManager::Refresh_Status()
{
    m_terminal.discardPending();
    send(MacroProtocol::directoryQuery());
    if (stopped())
        return;
    m_terminal.pacer().doEvents();
    showListing(m_terminal.Get_Answer());
    m_terminal.pacer().doEvents();
}

bool MacroManager::stopped() const
{
    return m_terminal.operationCancelled();
}

// Whether the name is in the listing is taken from the listing shown before the command. This only
// chooses the message. If the send fails, send() has already put the reason on the message line.
void MacroManager::MacroPlay_Click()
{
    const QString macro = m_controls.macroName;
    const bool listed = !listedStore(m_controls.macroStatus, macro).isNull();
    if (!send(MacroProtocol::macroCommand('r', name())))
        return;
    tell(listed ? QStringLiteral("Played \"%1\".").arg(macro)
                : QStringLiteral("Sent Play \"%1\", which the listing does not show: "
                                 "the printer plays nothing.")
                      .arg(macro));
}

// Checks the listing before and after the remove command. Refresh_Status sends its own query,
// which clears m_told and may set m_notSent, so the outcome is decided only after that query.
void MacroManager::MacroDel_Click()
{
    const QString macro = m_controls.macroName;
    const bool listed = !listedStore(m_controls.macroStatus, macro).isNull();
    const bool sent = send(MacroProtocol::macroCommand('d', name()));
    if (stopped())
        return;
    m_terminal.pacer().doEvents();
    m_terminal.pacer().sleep(1000);
    Refresh_Status();
    m_terminal.pacer().doEvents();
    // Told only from a listing read after the command reached the printer.
    if (!sent || stopped() || !m_notSent.isEmpty())
        return;
    // Cases: 'E' means the macro is in the Extended Store; any other letter means it is still in
    // the listing; an empty result where it was listed before means it was removed; an empty
    // result before and after means there was no such macro.
    const QChar store = listedStore(m_controls.macroStatus, macro);
    if (store == QLatin1Char('E'))
        tell(QStringLiteral("\"%1\" is in the Extended Store, which Remove does not reach: "
                            "Clear empties the Extended Store.")
                 .arg(macro));
    else if (!store.isNull())
        tell(QStringLiteral("\"%1\" is still listed: the printer did not remove it.").arg(macro));
    else if (listed)
        tell(QStringLiteral("Removed \"%1\".").arg(macro));
    else
        tell(QStringLiteral("No macro \"%1\" to remove.").arg(macro));
}

// Toggles recording. Silent mode sends 'b' with the name at the start and 'e' at the end. Printing
// mode sends recordStart, then recordEnd, which names the macro at the end. MacroRecordActive
// always flips, but m_printerRecording changes only when the command reached the printer.
void MacroManager::MacroRecord_Click()
{
    const bool silent = m_controls.silent;
    if (!MacroRecordActive) {
        MacroRecordActive = true;
        if (send(silent ? MacroProtocol::macroCommand('b', name())
                        : MacroProtocol::recordStart())) {
            m_printerRecording = true;
            // Only a silent recording has a name while it runs. A printing recording is named by
            // its end command.
            m_recordingName = silent ? m_controls.macroName : QString();
        }
        showMessageLine();
        changeControls([](MacroControls &c) { c.recordCaption = QStringLiteral("End Record"); });
        return;
    }
    MacroRecordActive = false;
    if (send(silent ? MacroProtocol::macroCommand('e', name()) : MacroProtocol::recordEnd(name())))
        m_printerRecording = false;
    showMessageLine();
    changeControls([](MacroControls &c) { c.recordCaption = QStringLiteral("Record"); });
    if (stopped())
        return;
    m_terminal.pacer().doEvents();
    // After a recording ends, the listing is read again after half a second so the new macro
    // shows.
    m_terminal.pacer().sleep(500);
    Refresh_Status();
}

void MacroManager::MacroQuery_Click()
{
    // The listing is emptied first, so the window shows no stale listing while the query is under
    // way.
    changeControls([](MacroControls &c) { c.macroStatus.clear(); });
    m_terminal.pacer().doEvents();
    m_terminal.pacer().sleep(100);
    send(MacroProtocol::directoryQuery());
    if (stopped())
        return;
    showListing(m_terminal.Get_Answer());
    m_terminal.pacer().doEvents();
    // With prtQuery set, the 'q' command for the current name follows once the listing is shown.
    if (m_controls.prtQuery)
        send(MacroProtocol::macroCommand('q', name()));
}

void MacroManager::Clearext_Click()
{
    if (!confirmExtendedStore(QStringLiteral("This will clear all Extended Store information"))) {
        tell(QStringLiteral("Clear cancelled: nothing was sent."));
        return;
    }
    // A direct write that does not go through send(), so m_notSent and the message line are not
    // updated by it. After the pause, MacroQuery_Click's send clears m_told, and the tell below
    // then sets the final message.
    m_terminal.lease().writeHeld(MacroProtocol::macroCommand('f', QByteArrayLiteral("EXT")),
                                 PortLease::HeldWrite::Direct);
    if (stopped())
        return;
    m_terminal.pacer().doEvents();
    m_terminal.pacer().sleep(2000);
    MacroQuery_Click();
    tell(QStringLiteral("Cleared the Extended Store."));
}

void MacroManager::Transfer_Click()
{
    if (!confirmExtendedStore(QStringLiteral("This will transfer User Store to Extended Store"))) {
        tell(QStringLiteral("Transfer cancelled: nothing was sent."));
        return;
    }
    // 't' carries no argument, only the terminating NUL that macroCommand adds.
    m_terminal.lease().writeHeld(MacroProtocol::macroCommand('t', {}),
                                 PortLease::HeldWrite::Direct);
    if (stopped())
        return;
    m_terminal.pacer().sleep(2000);
    MacroQuery_Click();
    tell(QStringLiteral("Transferred the User Store to the Extended Store."));
}

void MacroManager::Helpme_Click()
{
    m_help.CVMacroHelp();
}

void MacroManager::OKButton_Click()
{
    // When the recording is ended here, Form_Unload finds MacroRecordActive false and skips ending
    // it a second time.
    if (MacroRecordActive)
        MacroRecord_Click();
    Form_Unload();
}

QByteArray MacroManager::name() const
{
    // The name as the printer receives it: Latin-1, a character outside it as "?".
    return toLatin1Bytes(m_controls.macroName);
}

bool MacroManager::send(const QByteArray &bytes)
{
    Terminal &t = m_terminal;
    // Each command is news of its own: what the one before did is no longer shown.
    m_told.clear();
    // Checks run in order: a released lease, then a device that is gone (considered only when the
    // write failed), then a closed port. Any other result clears m_notSent.
    const bool sent = t.lease().writeHeld(bytes, PortLease::HeldWrite::SendInfo);
    // Send_Info drops the bytes silently when the port is released or closed; the operator
    // is told here. A device that is gone has been asked about, and is named.
    if (!t.lease().held())
        m_notSent = QStringLiteral("Not sent: Port > Settings released the port. "
                                   "Close this window and choose Macros > Program again.");
    else if (!sent && t.printer().deviceUnavailable())
        m_notSent = QStringLiteral("Not sent: ") + t.printer().faultText();
    else if (!t.printer().isOpen())
        m_notSent = QStringLiteral("Not sent: the port was closed. "
                                   "Close this window and choose Macros > Program again.");
    else
        m_notSent.clear();
    showMessageLine();
    return m_notSent.isEmpty();
}

// Builds the line from the recording notice, followed by the news. A failed send takes the place
// of m_told. Example: recording "Demo" with m_told 'Played "Demo".' gives 'The printer is
// recording "Demo". Played "Demo".'.
void MacroManager::showMessageLine()
{
    QString line;
    if (m_printerRecording) {
        line = m_recordingName.isEmpty()
                   ? QStringLiteral("The printer is recording.")
                   : QStringLiteral("The printer is recording \"%1\".").arg(m_recordingName);
    }
    const QString &news = m_notSent.isEmpty() ? m_told : m_notSent;
    if (!news.isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + news;
    // controlsChanged is emitted only when the text actually changes.
    if (line != m_controls.messageLine)
        changeControls([&line](MacroControls &c) { c.messageLine = line; });
}

void MacroManager::tell(const QString &text)
{
    m_told = text;
    showMessageLine();
}

// Skips two fields, each a run of non-blanks followed by its blanks. Example: "6      U      Demo
// Two" skips "6" and "U" and gives "Demo Two". A line with only one or two fields gives an empty
// string.
QString MacroManager::listedName(const QString &line)
{
    // Size and store letter, then the name, which may hold blanks.
    const QString trimmed = line.trimmed();
    qsizetype at = 0;
    for (int field = 0; field < 2; ++field) {
        while (at < trimmed.size() && !trimmed.at(at).isSpace())
            ++at;
        while (at < trimmed.size() && trimmed.at(at).isSpace())
            ++at;
    }
    return trimmed.mid(at);
}

// Lines are split on LF alone, which listingText guarantees. The first line whose name matches
// exactly (case and blanks count) decides. The letter is the first character after the first
// blank. Example: "6      U      Demo" gives "U      Demo", so 'U'.
QChar MacroManager::listedStore(const QString &listing, const QString &name)
{
    for (const QString &line : listing.split(QLatin1Char('\n'))) {
        const QString listed = listedName(line);
        if (!listed.isEmpty() && listed == name) {
            const QString trimmed = line.trimmed();
            const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
            const QString store = trimmed.mid(blank).trimmed();
            return store.isEmpty() ? QChar() : store.at(0);
        }
    }
    return {};
}

void MacroManager::showListing(const QByteArray &answer)
{
    const QString listing = MacroProtocol::listingText(answer);
    changeControls([&listing](MacroControls &c) { c.macroStatus = listing; });
}

bool MacroManager::confirmExtendedStore(const QString &text)
{
    // True only when the operator answers OK. Cancel or any other answer sends nothing.
    return m_terminal.op().message(text, Operator::Buttons::OkCancel, Operator::Icon::None,
                                   QStringLiteral("Extended Store")) == Operator::Answer::Ok;
}

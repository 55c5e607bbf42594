#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class HelpDocuments;
class Terminal;

// What the macro manager window shows and what the operator has set in it.
struct MacroControls
{
    // Set by the operator.
    QString macroName = QStringLiteral("Demo");
    bool silent = true;
    bool prtQuery = false;
    // Shown.
    QString macroStatus;
    QString recordCaption = QStringLiteral("Record");
    bool extStoreEnabled = false;
    // One line under the buttons: whether the printer is recording, why the last command
    // did not reach it, or what the last button did. Empty when there is nothing to say.
    QString messageLine;
};

// The macro manager: records, plays, lists, prints and removes the printer's macros, and
// on a printer with Extended Store transfers to it and clears it. It writes through the
// terminal's Send_Info, which macro mode keeps open; only the two Extended Store commands
// go to the port directly. Unloading it ends macro mode.
class MacroManager : public QObject
{
    Q_OBJECT
public:
    MacroManager(Terminal &terminal, HelpDocuments &help)
        : m_terminal(terminal)
        , m_help(help)
    {
    }

    bool MacroRecordActive = false;

    const MacroControls &controls() const { return m_controls; }
    // The operator's settings, pushed by the window without a notification back.
    MacroControls &input() { return m_controls; }

    // What the product check found: the printer has the Extended Store. Read when the
    // manager loads.
    bool hasExtStore() const { return m_hasExtStore; }
    void setHasExtStore(bool has) { m_hasExtStore = has; }

    // Loaded: open, between Form_Load and Form_Unload.
    bool isLoaded() const { return m_loaded; }

    // Loads the manager, or brings it to the front when it is already open.
    void Show();
    void Form_Load();
    // Ends an active recording and then macro mode. Never cancelled.
    void Form_Unload();
    void Refresh_Status();

    void MacroPlay_Click();
    void MacroDel_Click();
    void MacroRecord_Click();
    void MacroQuery_Click();
    void Clearext_Click();
    void Transfer_Click();
    void Helpme_Click();
    void OKButton_Click();

    // The name in a line of the listing ("6      U      Demo"), empty for a line without one.
    static QString listedName(const QString &line);
    // The store letter ('U', 'E') of name in a listing; a null character when not listed.
    static QChar listedStore(const QString &listing, const QString &name);

Q_SIGNALS:
    void controlsChanged();
    // Form_Load has run: the window is to be shown.
    void loaded();
    // Shown again while open: the window is to come to the front.
    void raiseRequested();
    // Form_Unload has ended the recording: macro mode is to end.
    void finished();
    // Form_Unload has run: the window is to go.
    void unloaded();

private:
    template<typename Change> void changeControls(Change change)
    {
        change(m_controls);
        Q_EMIT controlsChanged();
    }
    QByteArray name() const;
    // True once the operator has given up on a device that is gone: the rest of the
    // operation is skipped.
    bool stopped() const;
    // Writes through Send_Info, asking once when the device is gone; false (and says so on
    // the message line) when the bytes could not reach the printer.
    bool send(const QByteArray &bytes);
    void showMessageLine();
    // What the last button did or why it did nothing, for the message line.
    void tell(const QString &text);
    void showListing(const QByteArray &answer);
    bool confirmExtendedStore(const QString &text);

    Terminal &m_terminal;
    HelpDocuments &m_help;
    MacroControls m_controls;
    bool m_loaded = false;
    bool m_hasExtStore = false;
    // What the printer is doing as far as the commands that reached it tell: a recording
    // whose end command was lost goes on in the printer.
    bool m_printerRecording = false;
    QString m_recordingName;
    QString m_notSent;
    QString m_told;
};

/*
 * The terminal's main window: it builds its widgets at fixed twip positions, hands menu and button
 * clicks to the session, and copies each setting the operator changes into the terminal's input
 * controls. Drawing runs the other way: the terminal's controlsChanged and the session's
 * busyChanged both lead to showControls, which rereads TerminalControls and the busy state and
 * sets every widget from them. Keystrokes in the Interactive box reach the session one Latin-1
 * byte at a time through the event filter. Form_Load restores the stored position. Form_Unload
 * runs once; it saves the position, closes the printer port and any open log, then calls the
 * end-program callback.
 */
#include "terminal/ui/frmTerminal.h"

#include "about/HelpDocuments.h"
#include "about/PathSystemKeys.h"
#include "about/ui/DesktopDocumentOpener.h"
#include "about/ui/frmAbout.h"
#include "link/ui/ConfigScrn.h"
#include "macros/MacroSession.h"
#include "macros/ui/frmMacro.h"
#include "script/ScriptRunner.h"
#include "script/ui/FrmPause.h"
#include "session/Session.h"
#include "terminal/CommandEncoding.h"
#include "terminal/CommandSender.h"
#include "terminal/LogControl.h"
#include "terminal/Operator.h"
#include "terminal/ResponseReader.h"
#include "terminal/SettingsStore.h"
#include "terminal/Terminal.h"
#include "terminal/ui/TranscriptView.h"
#include "widgets/FitFont.h"
#include "widgets/Named.h"
#include "widgets/Twips.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

frmTerminal::frmTerminal(Session &session, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_terminal(session.terminal())
    , m_documentOpener(std::make_unique<DesktopDocumentOpener>())
    , m_systemKeys(std::make_unique<PathSystemKeys>())
{
    // The help is pointed at this window's opener, which the window owns; the destructor clears it
    // again so the help is never left with a pointer to a destroyed opener.
    m_session.help().setOpener(m_documentOpener.get());
    setObjectName(QStringLiteral("frmTerminal"));
    // Order matters: the font fitting needs m_client, and connectControls needs every widget and
    // menu action created first.
    buildControls();
    FitFont::fitFont(m_client);
    buildMenus();
    connectControls();
    // The packet-size box stands right of the design width; the window opens wide enough
    // to show it.
    resize(Twips::toPixels(8535), Twips::toPixels(DesignHeight) + menuBar()->sizeHint().height());
    // One pass before any change signal, so the first view already matches the terminal's
    // controls.
    showControls();
}

frmTerminal::~frmTerminal()
{
    m_session.help().setOpener(nullptr);
}

void frmTerminal::buildControls()
{
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    QWidget *c = m_client;

    Label2 = named(new QLabel(QStringLiteral("Status - "), c), "Label2");
    Twips::place(Label2, 120, 0, 732, 192);
    Label1 = named(new QLabel(c), "Label1");
    Twips::place(Label1, 840, 0, 3795, 195);
    Label6 = named(new QLabel(QStringLiteral("Port:"), c), "Label6");
    Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Twips::place(Label6, 4740, 0, 615, 195);
    CurPort = named(new QLabel(c), "CurPort");
    Twips::place(CurPort, 5460, 0, 1635, 195);
    Label7 = named(new QLabel(QStringLiteral("Packet Size"), c), "Label7");
    Twips::place(Label7, 7560, 120, 1035, 255);
    Label5 = named(new QLabel(QStringLiteral("Script File"), c), "Label5");
    Twips::place(Label5, 240, 240, 855, 255);

    FileNameTextBox = named(new QComboBox(c), "FileNameTextBox");
    FileNameTextBox->setEditable(true);
    FileNameTextBox->setInsertPolicy(QComboBox::NoInsert);
    Twips::place(FileNameTextBox, 1200, 240, 3975, 315);
    GetFileName = named(new QPushButton(QStringLiteral("..."), c), "GetFileName");
    Twips::place(GetFileName, 5280, 240, 375, 252);
    SendScript = named(new QPushButton(QStringLiteral("Send Script"), c), "SendScript");
    Twips::place(SendScript, 5760, 240, 1335, 252);
    // Starts from a fresh TerminalControls' packSize, so the box and the core agree without a
    // push; textChanged is not yet connected here in any case.
    PackSize = named(new QLineEdit(TerminalControls().packSize, c), "PackSize");
    PackSize->setAlignment(Qt::AlignCenter);
    Twips::place(PackSize, 7620, 420, 795, 315);

    AutoQuery = named(new QCheckBox(QStringLiteral("Auto Query"), c), "AutoQuery");
    // This default, like Echo's and Option3's below, matches TerminalControls and is set before
    // connectControls, so no toggled signal reaches the core.
    AutoQuery->setChecked(true);
    Twips::place(AutoQuery, 60, 600, 1095, 255);
    SendCommand = named(new QPushButton(QStringLiteral("Send Command"), c), "SendCommand");
    Twips::place(SendCommand, 1200, 600, 1335, 252);
    Getresp = named(new QPushButton(QStringLiteral("Get Response"), c), "Getresp");
    Twips::place(Getresp, 2520, 600, 1455, 252);
    DoBreak = named(new QPushButton(QStringLiteral("Break"), c), "DoBreak");
    Twips::place(DoBreak, 3960, 600, 855, 255);
    LoopButton = named(new QPushButton(QStringLiteral("Loop"), c), "LoopButton");
    Twips::place(LoopButton, 4800, 600, 735, 255);
    Echo = named(new QCheckBox(QStringLiteral("Transcript"), c), "Echo");
    Echo->setChecked(true);
    Twips::place(Echo, 5760, 600, 1095, 252);

    Option1 = named(new QRadioButton(QStringLiteral("Hex"), c), "Option1");
    Twips::place(Option1, 5640, 840, 615, 195);
    Option2 = named(new QRadioButton(QStringLiteral("Dec"), c), "Option2");
    Twips::place(Option2, 6480, 840, 615, 195);
    Option3 = named(new QRadioButton(QStringLiteral("Normal"), c), "Option3");
    Twips::place(Option3, 5760, 1080, 855, 195);
    Option3->setChecked(true);
    // A QButtonGroup is exclusive by default, so exactly one of Hex, Dec and Normal stays checked.
    auto *group = new QButtonGroup(this);
    group->addButton(Option1);
    group->addButton(Option2);
    group->addButton(Option3);

    Label3 = named(new QLabel(QStringLiteral("Command"), c), "Label3");
    Twips::place(Label3, 240, 960, 855, 255);
    SendInfo = named(new QComboBox(c), "SendInfo");
    SendInfo->setEditable(true);
    SendInfo->setInsertPolicy(QComboBox::NoInsert);
    Twips::place(SendInfo, 1200, 960, 4455, 315);
    Label4 = named(new QLabel(QStringLiteral("Interactive"), c), "Label4");
    Twips::place(Label4, 240, 1320, 855, 255);
    Indata = named(new QPlainTextEdit(c), "Indata");
    Indata->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Indata->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab then arrives as a keystroke for the event filter to send, rather than moving the focus.
    Indata->setTabChangesFocus(false);
    Indata->installEventFilter(this);
    Twips::place(Indata, 1200, 1320, 5895, 288);

    Line1 = named(new QFrame(c), "Line1");
    Line1->setFrameShape(QFrame::NoFrame);
    Line1->setAutoFillBackground(true);
    QPalette linePalette = Line1->palette();
    linePalette.setColor(QPalette::Window, QColor(128, 128, 128));
    Line1->setPalette(linePalette);
    // A one-pixel grey rule under the controls; Form_Resize later stretches it to the client
    // width.
    Line1->setGeometry(0, Twips::toPixels(Line1Y), Twips::toPixels(7080), 1);

    Term = named(new TranscriptView(m_terminal.Term, c), "Term");
    // The pane can be scrolled and read but never keeps the focus: typing always goes to
    // the Interactive box.
    Term->setFocusPolicy(Qt::NoFocus);
    Term->installEventFilter(this);

    // Tab order by the design's tab indices.
    QWidget *order[] = {Getresp, SendCommand, Indata,          SendScript, GetFileName,
                        Echo,    SendInfo,    FileNameTextBox, Option1,    Option2,
                        Option3, AutoQuery,   PackSize,        DoBreak,    LoopButton};
    // Chains neighbouring pairs: 15 widgets give 14 setTabOrder calls, the first from Getresp to
    // SendCommand.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void frmTerminal::buildMenus()
{
    QMenu *MFile = menuBar()->addMenu(QStringLiteral("&File"));
    MFile->setObjectName(QStringLiteral("MFile"));
    MOpenLog = MFile->addAction(QStringLiteral("&Open Log File..."));
    MOpenLog->setObjectName(QStringLiteral("MOpenLog"));
    MCloseLog = MFile->addAction(QStringLiteral("&Close Log File"));
    MCloseLog->setObjectName(QStringLiteral("MCloseLog"));
    // No log is open at start; from then on showControls enables exactly one of the two log items,
    // according to logOpen.
    MCloseLog->setEnabled(false);
    MFile->addSeparator()->setObjectName(QStringLiteral("M3"));
    MFileExit = MFile->addAction(QStringLiteral("E&xit"));
    MFileExit->setObjectName(QStringLiteral("MFileExit"));

    QMenu *MPort = menuBar()->addMenu(QStringLiteral("&Port"));
    MPort->setObjectName(QStringLiteral("MPort"));
    MSettings = MPort->addAction(QStringLiteral("&Settings..."));
    MSettings->setObjectName(QStringLiteral("MSettings"));

    QMenu *Mac = menuBar()->addMenu(QStringLiteral("&Macros"));
    Mac->setObjectName(QStringLiteral("Mac"));
    DoMacros = Mac->addAction(QStringLiteral("Program"));
    DoMacros->setObjectName(QStringLiteral("DoMacros"));

    QMenu *HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    Operation = HelpMenu->addAction(QStringLiteral("Operation"));
    Operation->setObjectName(QStringLiteral("Operation"));
    CVCommands = HelpMenu->addAction(QStringLiteral("CV4200 Commands"));
    CVCommands->setObjectName(QStringLiteral("CVCommands"));
    PGMGuide = HelpMenu->addAction(QStringLiteral("Programmers Guide"));
    PGMGuide->setObjectName(QStringLiteral("PGMGuide"));
    HelpAbout = HelpMenu->addAction(QStringLiteral("About"));
    HelpAbout->setObjectName(QStringLiteral("HelpAbout"));
}

void frmTerminal::connectControls()
{
    Terminal &t = m_terminal;
    Session &s = m_session;
    // The log items go to the session rather than straight to the log.
    connect(MOpenLog, &QAction::triggered, &s, &Session::MOpenLog_Click);
    connect(MCloseLog, &QAction::triggered, &s, &Session::MCloseLog_Click);
    connect(MFileExit, &QAction::triggered, this, &frmTerminal::Form_Unload);
    connect(MSettings, &QAction::triggered, this, &frmTerminal::MSettings_Click);
    connect(DoMacros, &QAction::triggered, this, &frmTerminal::DoMacros_Click);
    connect(Operation, &QAction::triggered, this, &frmTerminal::Operation_Click);
    connect(CVCommands, &QAction::triggered, this, &frmTerminal::CVCommands_Click);
    connect(PGMGuide, &QAction::triggered, this, &frmTerminal::PGMGuide_Click);
    connect(HelpAbout, &QAction::triggered, this, &frmTerminal::HelpAbout_Click);

    connect(SendCommand, &QPushButton::clicked, &s, &Session::SendCommand_Click);
    connect(Getresp, &QPushButton::clicked, &s, &Session::Getresp_Click);
    connect(DoBreak, &QPushButton::clicked, &s, &Session::DoBreak_Click);
    connect(LoopButton, &QPushButton::clicked, &s, &Session::LoopButton_Click);
    connect(SendScript, &QPushButton::clicked, &s, &Session::SendScript_Click);
    connect(GetFileName, &QPushButton::clicked, &s, &Session::GetFileName_Click);

    // The operator's settings go straight into the core, which reads them when it needs
    // them (the display mode anew for every received byte).
    connect(SendInfo, &QComboBox::editTextChanged, this,
            [&t](const QString &text) { t.input().commandLine = text; });
    connect(FileNameTextBox, &QComboBox::editTextChanged, this,
            [&t](const QString &text) { t.input().fileName = text; });
    connect(PackSize, &QLineEdit::textChanged, this,
            [&t](const QString &text) { t.input().packSize = text; });
    connect(AutoQuery, &QCheckBox::toggled, this, [&t](bool on) { t.input().autoQuery = on; });
    connect(Echo, &QCheckBox::toggled, this, [&t](bool on) { t.input().echo = on; });
    // When the choice moves from Hex to Dec, Option1 emits toggled(false), which is ignored, and
    // Option2 emits toggled(true), which sets Dec; so the order of the two signals never matters.
    const auto mode = [&t](DisplayMode m) {
        return [&t, m](bool on) {
            if (on)
                t.input().displayMode = m;
        };
    };
    connect(Option1, &QRadioButton::toggled, this, mode(DisplayMode::Hex));
    connect(Option2, &QRadioButton::toggled, this, mode(DisplayMode::Dec));
    connect(Option3, &QRadioButton::toggled, this, mode(DisplayMode::Normal));
    // After a click on the check box or an option, typing goes on in the Interactive box.
    for (QAbstractButton *b :
         {static_cast<QAbstractButton *>(Echo), static_cast<QAbstractButton *>(Option1),
          static_cast<QAbstractButton *>(Option2), static_cast<QAbstractButton *>(Option3)})
        connect(b, &QAbstractButton::clicked, this, &frmTerminal::focusIndata);

    MacroManager &macros = s.macros().manager();
    // Both a newly loaded macro set and an explicit raise request bring up the macro window.
    connect(&macros, &MacroManager::loaded, this, &frmTerminal::showMacroManager);
    connect(&macros, &MacroManager::raiseRequested, this, &frmTerminal::showMacroManager);
    // Either change redraws from the current state; neither signal carries data.
    connect(&t, &Terminal::controlsChanged, this, &frmTerminal::showControls);
    connect(&s, &Session::busyChanged, this, &frmTerminal::showControls);
    // The pane only schedules a repaint, so a burst of appends costs one update.
    connect(&t, &Terminal::transcriptAppended, Term, &TranscriptView::scheduleUpdate);
    connect(&t, &Terminal::focusInteractive, this, &frmTerminal::focusIndata);
    connect(&t, &Terminal::interactiveCleared, Indata, &QPlainTextEdit::clear);
    connect(&t, &Terminal::focusScriptFile, this,
            [this] { FileNameTextBox->setFocus(Qt::OtherFocusReason); });
    connect(&t, &Terminal::pauseShown, this, &frmTerminal::showPause);
    // The pause window exists only once showPause has run; before that there is nothing to hide.
    connect(&t, &Terminal::pauseHidden, this, [this] {
        if (m_pause)
            m_pause->hide();
    });
}

// Rebuilds the list only when its items differ from entries, for example ["A"] shown against
// ["A","B"]; the blocker stops the clear from emitting editTextChanged, which would otherwise
// write an empty text back into the core's input.
void frmTerminal::setHistory(QComboBox *box, const QStringList &entries, const QString &text)
{
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown.append(box->itemText(i));
    if (shown != entries) {
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(entries);
    }
    // Setting the edit text emits editTextChanged, which writes the same text back into the core's
    // input; skipping an equal text avoids that round trip.
    if (box->currentText() != text)
        box->setEditText(text);
}

void frmTerminal::showControls()
{
    const TerminalControls &c = m_terminal.controls();
    const bool idle = !m_session.busy();
    setWindowTitle(c.caption);
    CurPort->setText(c.curPort);
    // Break ignores the busy state and depends only on the core's flag together with the session's
    // consent.
    DoBreak->setEnabled(c.breakEnabled && m_session.breakAccepted());
    DoBreak->setText(c.breakCaption);
    // Each of these buttons needs both the core's flag and an idle session.
    SendCommand->setEnabled(c.sendCommandEnabled && idle);
    Getresp->setEnabled(c.getrespEnabled && idle);
    SendScript->setEnabled(idle);
    LoopButton->setEnabled(idle);
    GetFileName->setEnabled(idle);
    MSettings->setEnabled(idle);
    DoMacros->setEnabled(idle);
    // An open settings dialog would change the line under the running operation.
    if (m_configScrn)
        m_configScrn->setEnabled(idle);
    MOpenLog->setEnabled(!c.logOpen);
    MCloseLog->setEnabled(c.logOpen);
    setHistory(SendInfo, c.commandHistory, c.commandLine);
    setHistory(FileNameTextBox, c.scriptHistory, c.fileName);
}

// Created on first use and reused afterwards, so repeated countdowns update one window.
void frmTerminal::showPause(int secondsLeft)
{
    if (!m_pause)
        m_pause = new FrmPause(this);
    m_pause->showSecondsLeft(secondsLeft);
}

void frmTerminal::focusIndata()
{
    Indata->setFocus(Qt::OtherFocusReason);
}

void frmTerminal::Form_Load()
{
    Terminal &t = m_terminal;
    // Starts with an empty script file name; the settings loaded below may set it again.
    t.changeControls([](TerminalControls &c) { c.fileName.clear(); });
    t.StartDir = QDir::currentPath();
    t.CounterA = 0;
    t.CounterB = 0;
    // The stored position comes back in twips and is converted to pixels.
    const QPointF stored = SettingsStore::load(t);
    QPoint position(Twips::toPixels(stored.x()), Twips::toPixels(stored.y()));
    // A position that lies off every screen (a monitor since removed) is moved onto the
    // primary screen.
    if (!QGuiApplication::screenAt(position + QPoint(20, 20))) {
        if (QScreen *primary = QGuiApplication::primaryScreen())
            position = primary->availableGeometry().topLeft() + QPoint(7, 7);
    }
    move(position);
    t.DispPort();
    t.changeControls([](TerminalControls &) {});
    t.MacroMode = false;
    t.PortIdle = false;
}

// Reached from both the Exit item and closeEvent; the flag makes the second call return, including
// a close that the end-program callback itself causes.
void frmTerminal::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    Terminal &t = m_terminal;
    // While minimized the window is skipped, so a minimized state never overwrites the stored
    // position.
    if (!isMinimized()) {
        const QPointF position(Twips::fromPixels(x()), Twips::fromPixels(y()));
        if (const auto problem = SettingsStore::save(t, position))
            t.op().message(*problem, Operator::Buttons::Ok, Operator::Icon::Exclamation);
    }
    t.printer().ClosePort();
    // The log is closed through the session, as the menu item would close it.
    if (t.Log.isOpen())
        m_session.MCloseLog_Click();
    if (m_endProgram)
        m_endProgram();
}

// W and H are the client size in twips. Below the rule the pane runs 15 twips past the bottom:
// with H equal to Line1Y plus 3000, the height is 3015. A client no taller than Line1Y keeps
// height H.
QRect frmTerminal::termGeometryTwips(int W, int H)
{
    if (H > Line1Y)
        return QRect(0, Line1Y, W, H - Line1Y + 15);
    return QRect(0, Line1Y, W, H);
}

void frmTerminal::Form_Resize()
{
    const int W = qRound(Twips::fromPixels(m_client->width()));
    const int H = qRound(Twips::fromPixels(m_client->height()));
    Line1->setGeometry(0, Twips::toPixels(Line1Y), m_client->width(), 1);
    const QRect term = termGeometryTwips(W, H);
    Twips::place(Term, term.x(), term.y(), term.width(), term.height());
    // The Interactive box keeps its place and height and only takes the client's full width.
    Indata->setGeometry(Indata->x(), Indata->y(), m_client->width(), Indata->height());
}

void frmTerminal::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmTerminal::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

// Focus reaching the pane is passed on, so typing always lands in the Interactive box.
bool frmTerminal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Term && event->type() == QEvent::FocusIn)
        focusIndata();
    if (watched == Indata && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QString text = key->text();
        // Return and the keypad's Enter are treated alike; with Ctrl held they send a line feed
        // instead of a carriage return.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool lineFeed = enter && (key->modifiers() & Qt::ControlModifier);
        if (enter)
            text = lineFeed ? QStringLiteral("\n") : QStringLiteral("\r");
        // Keys without text, such as the arrows, send no bytes, yet they still reach the box.
        for (const char byte : toLatin1Bytes(text))
            m_session.Indata_KeyPress(static_cast<quint8>(byte));
        // Enter has just emptied the box; letting it through would leave a line break there.
        if (enter && !lineFeed)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmTerminal::MSettings_Click()
{
    // The session decides whether settings may open now; on false nothing is shown.
    if (!m_session.MSettings_Click())
        return;
    // One dialog at a time: a second click brings the open one to the front.
    if (!m_configScrn)
        m_configScrn = new ConfigScrn(m_terminal, this);
    m_configScrn->show();
    m_configScrn->raise();
    m_configScrn->activateWindow();
    // The port display is refreshed once the dialog is up.
    m_terminal.DispPort();
}

void frmTerminal::DoMacros_Click()
{
    m_session.DoMacros_Click();
}

void frmTerminal::showMacroManager()
{
    // Created once; Form_Initialize runs only then, and later calls just raise the same window.
    if (!m_macroWindow) {
        m_macroWindow = new frmMacro(m_session, this);
        m_macroWindow->Form_Initialize(this);
    }
    m_macroWindow->show();
    m_macroWindow->raise();
    m_macroWindow->activateWindow();
}

void frmTerminal::Operation_Click()
{
    m_session.help().Operation_Click();
}

void frmTerminal::CVCommands_Click()
{
    m_session.help().CVCommands_Click();
}

void frmTerminal::PGMGuide_Click()
{
    m_session.help().PGMGuide_Click();
}

void frmTerminal::HelpAbout_Click()
{
    // Created on first use with the terminal's operator and the owned system keys, then reused.
    if (!m_aboutBox)
        m_aboutBox = new frmAbout(m_terminal.op(), *m_systemKeys, this);
    m_aboutBox->show();
    m_aboutBox->raise();
    m_aboutBox->activateWindow();
}

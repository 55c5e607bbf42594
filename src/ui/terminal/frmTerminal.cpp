#include "ui/terminal/frmTerminal.h"

#include "about/HelpDocuments.h"
#include "about/PathSystemKeys.h"
#include "link/PortKind.h"
#include "link/SystemPorts.h"
#include "macros/MacroSession.h"
#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "session/Session.h"
#include "terminal/CommandEncoding.h"
#include "terminal/CommandSender.h"
#include "terminal/Operator.h"
#include "terminal/Pacer.h"
#include "terminal/ResponseReader.h"
#include "terminal/SettingsStore.h"
#include "terminal/Terminal.h"
#include "ui/about/DesktopDocumentOpener.h"
#include "ui/about/frmAbout.h"
#include "ui/link/ConfigScrn.h"
#include "ui/macros/frmMacro.h"
#include "ui/script/FrmPause.h"
#include "ui/terminal/TranscriptView.h"
#include "widgets/ExactCompletion.h"
#include "widgets/FitFont.h"
#include "widgets/Named.h"
#include "widgets/Twips.h"
#include "widgets/WaitReach.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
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
#include <QStatusBar>

#include <type_traits>
#include <variant>

frmTerminal::frmTerminal(Session &session, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_terminal(session.terminal())
    , m_documentOpener(std::make_unique<DesktopDocumentOpener>(this))
    , m_systemKeys(std::make_unique<PathSystemKeys>())
{
    m_session.help().setOpener(m_documentOpener.get());
    setObjectName(QStringLiteral("frmTerminal"));
    buildControls();
    m_scale = FitFont::fitLayout(m_client);
    buildMenus();
    connectControls();
    // The packet-size box stands right of the design width; the window opens wide enough
    // to show it, and can be made no smaller than every control above the transcript and a
    // few lines of it.
    QRect controls;
    for (const QWidget *w : m_client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w != Term && w != Line1 && w != Indata)
            controls |= w->geometry();
    }
    const int width = qMax(Twips::toPixels(8535 * m_scale), controls.right() + 8);
    const int lines = 4 * QFontMetrics(Term->font()).lineSpacing() + 8;
    m_client->setMinimumSize(width, Twips::toPixels(Line1Y * m_scale) + lines);
    const int chrome = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    resize(qMax(width, FitFont::titleWidth(this)),
           Twips::toPixels(DesignHeight * m_scale) + chrome);
    showControls();
}

frmTerminal::~frmTerminal()
{
    m_session.help().setOpener(nullptr);
}

namespace {

// A control of the main window above the transcript: the member that holds it, its object
// name, its caption (or initial text) and its design rect in twips. Its kind is the
// member's type.
template<typename W> using Slot = W *frmTerminal::*;
using Member = std::variant<Slot<QLabel>, Slot<QComboBox>, Slot<QPushButton>, Slot<QLineEdit>,
                            Slot<QCheckBox>, Slot<QRadioButton>, Slot<QPlainTextEdit>>;

struct Control
{
    Member member;
    const char *name;
    const char *caption;
    int left, top, width, height;
    // What a screen reader calls a box that has no caption of its own.
    const char *accessibleName = nullptr;
};

// A history box: typed text is sent as typed, completed only inline, Up and Down walk the
// history.
void makeHistoryBox(QComboBox *box)
{
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    ExactCompletion::apply(box);
    ExactCompletion::walkLikeAShell(box);
}

} // namespace

void frmTerminal::buildControls()
{
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    placeControls();

    Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PackSize->setText(TerminalControls().packSize);
    PackSize->setAlignment(Qt::AlignCenter);
    AutoQuery->setChecked(true);
    Echo->setChecked(true);
    Option3->setChecked(true);
    auto *group = new QButtonGroup(this);
    for (QRadioButton *option : {Option1, Option2, Option3})
        group->addButton(option);
    // As Stop it ends a run in the middle of its WAIT.
    WaitReach::mark(DoBreak);

    Indata->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Indata->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on as in every other field; Ctrl+I sends HT.
    Indata->setTabChangesFocus(true);
    Indata->installEventFilter(this);

    Line1 = named(new QFrame(m_client), "Line1");
    Line1->setFrameShape(QFrame::NoFrame);
    Line1->setAutoFillBackground(true);
    QPalette linePalette = Line1->palette();
    linePalette.setColor(QPalette::Window, QColor(128, 128, 128));
    Line1->setPalette(linePalette);

    Term = named(new TranscriptView(m_terminal.transcript(), m_client), "Term");
    // Tab reaches the pane, to read and select it by keyboard; a click leaves the focus
    // where it is, and typing there goes on in the Interactive box.
    Term->setFocusPolicy(Qt::TabFocus);
    Term->setTabChangesFocus(true);
    Term->installEventFilter(this);
    Term->setAccessibleName(QStringLiteral("Transcript pane"));

    m_statusLine = named(new QLabel(this), "StatusLine");
    statusBar()->addWidget(m_statusLine, 1);
    statusBar()->setSizeGripEnabled(true);

    setKeyboardOrder();
}

void frmTerminal::placeControls()
{
    // In the order they are made, which is the order they are stacked in.
    static const Control controls[] = {
        {&frmTerminal::Label2, "Label2", "Status - ", 120, 0, 732, 192},
        {&frmTerminal::Label1, "Label1", "", 840, 0, 3795, 195},
        {&frmTerminal::Label6, "Label6", "Port:", 4740, 0, 615, 195},
        {&frmTerminal::CurPort, "CurPort", "", 5460, 0, 1635, 195},
        {&frmTerminal::Label7, "Label7", "Packet Size", 7560, 120, 1035, 255},
        {&frmTerminal::Label5, "Label5", "Script File", 240, 240, 855, 255},
        {&frmTerminal::FileNameTextBox, "FileNameTextBox", "", 1200, 240, 3975, 315,
         "Script File"},
        {&frmTerminal::GetFileName, "GetFileName", "&...", 5280, 240, 375, 252,
         "Choose Script File"},
        {&frmTerminal::SendScript, "SendScript", "Send S&cript", 5760, 240, 1335, 252},
        {&frmTerminal::PackSize, "PackSize", "", 7620, 420, 795, 315, "Packet Size"},
        {&frmTerminal::AutoQuery, "AutoQuery", "Auto &Query", 60, 600, 1095, 255},
        {&frmTerminal::SendCommand, "SendCommand", "Se&nd Command", 1200, 600, 1335, 252},
        {&frmTerminal::Getresp, "Getresp", "Get &Response", 2520, 600, 1455, 252},
        {&frmTerminal::DoBreak, "DoBreak", "&Break", 3960, 600, 855, 255},
        {&frmTerminal::LoopButton, "LoopButton", "&Loop", 4800, 600, 735, 255},
        {&frmTerminal::Echo, "Echo", "&Transcript", 5760, 600, 1095, 252},
        {&frmTerminal::Option1, "Option1", "He&x", 5640, 840, 615, 195},
        {&frmTerminal::Option2, "Option2", "&Dec", 6480, 840, 615, 195},
        {&frmTerminal::Option3, "Option3", "N&ormal", 5760, 1080, 855, 195},
        {&frmTerminal::Label3, "Label3", "Command", 240, 960, 855, 255},
        {&frmTerminal::SendInfo, "SendInfo", "", 1200, 960, 4455, 315, "Command"},
        {&frmTerminal::Label4, "Label4", "Interactive", 240, 1320, 855, 255},
        {&frmTerminal::Indata, "Indata", "", 1200, 1320, 5895, 288, "Interactive"},
    };
    for (const Control &control : controls) {
        std::visit(
            [this, &control](auto slot) {
                using W = std::remove_pointer_t<std::remove_reference_t<decltype(this->*slot)>>;
                W *widget = named(new W(m_client), control.name);
                this->*slot = widget;
                if constexpr (std::is_same_v<W, QComboBox>)
                    makeHistoryBox(widget);
                else if constexpr (!std::is_same_v<W, QPlainTextEdit>)
                    widget->setText(QString::fromLatin1(control.caption));
                Twips::place(widget, control.left, control.top, control.width, control.height);
                if (control.accessibleName)
                    widget->setAccessibleName(QLatin1String(control.accessibleName));
            },
            control.member);
    }
}

void frmTerminal::setKeyboardOrder()
{
    // Tab order in reading order, row by row; the display options are one stop, on the
    // chosen one (the arrow keys move between them).
    QWidget *order[] = {FileNameTextBox, GetFileName, SendScript, PackSize, AutoQuery,
                        SendCommand,     Getresp,     DoBreak,    LoopButton, Echo,
                        Option1,         Option2,     Option3,    SendInfo,  Indata,
                        Term};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    for (QRadioButton *option : {Option1, Option2, Option3}) {
        connect(option, &QRadioButton::toggled, this, [option](bool on) {
            option->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
        });
        option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void frmTerminal::connectControls()
{
    Terminal &t = m_terminal;
    Session &s = m_session;
    connect(MOpenLog, &QAction::triggered, &s, &Session::MOpenLog_Click);
    connect(MCloseLog, &QAction::triggered, &s, &Session::MCloseLog_Click);
    connect(MFileExit, &QAction::triggered, this, &frmTerminal::Form_Unload);
    connect(MClearTranscript, &QAction::triggered, this, &frmTerminal::MClearTranscript_Click);
    connect(MVirtualPrinter, &QAction::triggered, this, &frmTerminal::virtualPrinterRequested);
    connect(MSettings, &QAction::triggered, this, &frmTerminal::MSettings_Click);
    connect(MAutoReconnect, &QAction::toggled, this,
            [&t](bool on) { t.lease().setAutoReconnect(on); });
    connect(DoMacros, &QAction::triggered, this, &frmTerminal::DoMacros_Click);
    connect(Operation, &QAction::triggered, this, &frmTerminal::Operation_Click);
    connect(CVCommands, &QAction::triggered, this, &frmTerminal::CVCommands_Click);
    connect(PGMGuide, &QAction::triggered, this, &frmTerminal::PGMGuide_Click);
    connect(HelpAbout, &QAction::triggered, this, &frmTerminal::HelpAbout_Click);

    // The box hands Enter to its line edit directly, past any event filter.
    connect(SendInfo->lineEdit(), &QLineEdit::returnPressed, this, &frmTerminal::SendInfo_Enter);
    connect(SendCommand, &QPushButton::clicked, &s, &Session::SendCommand_Click);
    connect(Getresp, &QPushButton::clicked, &s, &Session::Getresp_Click);
    // Break first ends an answer that keeps coming; in Loop it also ends the cycle.
    connect(DoBreak, &QPushButton::clicked, &s, [&s] {
        if (s.stop())
            return;
        if (!s.stopReading() || s.scripts().state().loopActive())
            s.DoBreak_Click();
    });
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
    const auto mode = [&t](DisplayMode m) {
        return [&t, m](bool on) {
            if (on)
                t.input().displayMode = m;
        };
    };
    connect(Option1, &QRadioButton::toggled, this, mode(DisplayMode::Hex));
    connect(Option2, &QRadioButton::toggled, this, mode(DisplayMode::Dec));
    connect(Option3, &QRadioButton::toggled, this, mode(DisplayMode::Normal));
    for (QAbstractButton *b :
         {static_cast<QAbstractButton *>(Echo), static_cast<QAbstractButton *>(Option1),
          static_cast<QAbstractButton *>(Option2), static_cast<QAbstractButton *>(Option3)})
        connect(b, &QAbstractButton::clicked, this, &frmTerminal::focusIndata);

    MacroManager &macros = s.macros().manager();
    connect(&macros, &MacroManager::loaded, this, &frmTerminal::showMacroManager);
    connect(&macros, &MacroManager::raiseRequested, this, &frmTerminal::showMacroManager);
    connect(&t, &Terminal::controlsChanged, this, &frmTerminal::showControls);
    connect(&t.lease(), &PortLease::portStateChanged, this, &frmTerminal::showStatus);
    connect(&s, &Session::busyChanged, this, &frmTerminal::showControls);
    connect(&t, &Terminal::transcriptAppended, Term, &TranscriptView::scheduleUpdate);
    connect(&t, &Terminal::focusInteractive, this, &frmTerminal::focusIndata);
    connect(&t, &Terminal::interactiveCleared, Indata, &QPlainTextEdit::clear);
    connect(&t, &Terminal::focusScriptFile, this,
            [this] { FileNameTextBox->setFocus(Qt::OtherFocusReason); });
    ScriptState &script = s.scripts().state();
    connect(&script, &ScriptState::pauseShown, this, &frmTerminal::showPause);
    connect(&script, &ScriptState::pauseHidden, this, [this] {
        if (m_pause)
            m_pause->hide();
    });
}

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
    if (box->currentText() != text)
        box->setEditText(text);
}

void frmTerminal::showControls()
{
    const TerminalControls &c = m_terminal.controls();
    const bool idle = !m_session.busy();
    setWindowTitle(c.caption);
    // While a script, a print file or Loop runs, Break is its Stop.
    const bool stop = m_session.stoppable();
    DoBreak->setEnabled(stop || (c.breakEnabled && m_session.breakAccepted()));
    QString breakCaption = stop ? QStringLiteral("&Stop") : c.breakCaption;
    if (breakCaption == QLatin1String("Break"))
        breakCaption = QStringLiteral("&Break");
    if (DoBreak->text() != breakCaption) {
        DoBreak->setText(breakCaption);
        // Break holds the line without returning to the event loop: "Wait" is painted now
        // or not at all.
        if (DoBreak->isVisible())
            DoBreak->repaint();
    }
    SendCommand->setEnabled(c.sendCommandEnabled && idle);
    Getresp->setEnabled(c.getrespEnabled && idle);
    SendScript->setEnabled(idle);
    LoopButton->setEnabled(idle);
    MSendCommand->setEnabled(SendCommand->isEnabled());
    MGetResponse->setEnabled(Getresp->isEnabled());
    MSendScript->setEnabled(idle);
    MLoop->setEnabled(idle);
    MStop->setEnabled(stop);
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
    MVirtualPrinter->setEnabled(PortKinds::kindOf(m_terminal.lease().settings().IOPort) ==
                                PortKind::Sim);
    showStatus();
}

void frmTerminal::showCurPort()
{
    // The top row as laid out, the first time it is needed.
    if (m_topRow.isEmpty())
        m_topRow = {Label1->geometry(), Label6->geometry(), CurPort->geometry()};
    Label1->setGeometry(m_topRow[0]);
    Label6->setGeometry(m_topRow[1]);
    CurPort->setGeometry(m_topRow[2]);

    // A port chosen from the list carries its description. The label grows into the free
    // room of its row, right up to "Packet Size" and left over the short state text, taking
    // "Port:" with it; a text longer still is shown as the port's name (and rate), the
    // whole text being on the status line.
    const QString full = m_terminal.controls().curPort;
    const int margins = CurPort->width() - CurPort->contentsRect().width();
    const int needed = QFontMetrics(CurPort->font()).horizontalAdvance(full) + margins;
    QString shown = full;
    if (needed > CurPort->width()) {
        constexpr int gap = 4;
        QRect port = CurPort->geometry();
        port.setRight(qMax(port.right(), Label7->geometry().left() - gap - 1));
        port.setLeft(qMin(port.left(), port.right() + 1 - needed));
        QRect label6 = Label6->geometry();
        label6.moveRight(port.left() - gap);
        QRect label1 = Label1->geometry();
        label1.setRight(label6.left() - gap);
        const int stateNeeded =
            QFontMetrics(Label1->font()).horizontalAdvance(Label1->text()) + margins;
        if (label1.width() >= stateNeeded) {
            Label1->setGeometry(label1);
            Label6->setGeometry(label6);
            CurPort->setGeometry(port);
        } else {
            const QString &name = m_terminal.lease().settings().IOPort;
            shown = SystemPorts::deviceFor(name);
            if (full.startsWith(name))
                shown += full.mid(name.size());
        }
    }
    CurPort->setText(shown);
    CurPort->setToolTip(shown == full ? QString() : full);
}

void frmTerminal::showStatus()
{
    Label1->setText(m_terminal.lease().portStateText());
    showCurPort();
    // While an operation runs, the controls that would start another are disabled; the
    // status line says why.
    m_statusLine->setText(m_terminal.lease().statusLine() +
                          (m_session.busy() ? QStringLiteral("    Busy") : QString()));
}

void frmTerminal::showPause(int secondsLeft)
{
    if (!m_pause) {
        m_pause = new FrmPause(this);
        connect(m_pause, &FrmPause::closedByOperator, this,
                [this] { m_session.scripts().state().endPause(); });
        connect(m_pause, &FrmPause::stopRequested, &m_session, &Session::stop);
    }
    m_pause->showSecondsLeft(secondsLeft);
}

void frmTerminal::focusIndata()
{
    Indata->setFocus(Qt::OtherFocusReason);
}

void frmTerminal::attachPacer(RealPacer &pacer)
{
    pacer.interrupted = [this] { return m_session.cancelled(); };
    pacer.reachableDuringSleep = [this](QObject *receiver, QEvent *event) {
        return WaitReach::accepts(receiver, event,
                                  m_session.stoppable() || m_terminal.reading());
    };
}

void frmTerminal::Form_Load()
{
    Terminal &t = m_terminal;
    t.changeControls([](TerminalControls &c) { c.fileName.clear(); });
    m_session.help().setStartDir(QDir::currentPath());
    m_session.scripts().state().resetCounters();
    const QPointF stored = SettingsStore::load(t);
    QPoint position(Twips::toPixels(stored.x()), Twips::toPixels(stored.y()));
    // A position that lies off every screen (a monitor since removed) is moved onto the
    // primary screen.
    if (!QGuiApplication::screenAt(position + QPoint(20, 20))) {
        if (QScreen *primary = QGuiApplication::primaryScreen())
            position = primary->availableGeometry().topLeft() + QPoint(7, 7);
    }
    move(position);
    MAutoReconnect->setChecked(t.lease().autoReconnect());
    t.DispPort();
    t.changeControls([](TerminalControls &) {});
    t.lease().resetModes();
    // The focus is visible from the start, where typing goes.
    focusIndata();
}

void frmTerminal::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    Terminal &t = m_terminal;
    // Whatever the running operation waits for (a WAIT, a PAUSE, a retry, an answer, a box),
    // it ends at its next event pass.
    m_session.cancel();
    if (!isMinimized()) {
        const QPointF position(Twips::fromPixels(x()), Twips::fromPixels(y()));
        if (const auto problem = SettingsStore::save(t, position))
            t.op().message(*problem, Operator::Buttons::Ok, Operator::Icon::Exclamation);
    }
    m_session.shutDown();
    if (m_endProgram)
        m_endProgram();
}

QRect frmTerminal::termGeometryTwips(int W, int H)
{
    if (H > Line1Y)
        return QRect(0, Line1Y, W, H - Line1Y + 15);
    return QRect(0, Line1Y, W, H);
}

void frmTerminal::Form_Resize()
{
    // The layout rule works on the design's twips; the controls stand at m_scale times them.
    const int W = qRound(Twips::fromPixels(m_client->width()) / m_scale);
    const int H = qRound(Twips::fromPixels(m_client->height()) / m_scale);
    const int lineY = Twips::toPixels(Line1Y * m_scale);
    Line1->setGeometry(0, lineY, m_client->width(), 1);
    const QRect term = termGeometryTwips(W, H);
    Term->setGeometry(0, lineY + 1, m_client->width(),
                      qMax(0, Twips::toPixels((term.y() + term.height()) * m_scale) - lineY - 1));
    // The Interactive box ends inside the window, clear of its right edge.
    const int margin = Twips::toPixels(60 * m_scale);
    Indata->setGeometry(Indata->x(), Indata->y(), qMax(0, m_client->width() - Indata->x() - margin),
                        Indata->height());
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

void frmTerminal::MClearTranscript_Click()
{
    m_terminal.clearTranscript();
    Term->updateNow();
}

void frmTerminal::MSettings_Click()
{
    if (!m_session.MSettings_Click())
        return;
    // One dialog at a time: a second click brings the open one to the front.
    if (!m_configScrn)
        m_configScrn = new ConfigScrn(m_terminal, this);
    m_configScrn->show();
    m_configScrn->raise();
    m_configScrn->activateWindow();
    m_terminal.DispPort();
}

void frmTerminal::DoMacros_Click()
{
    m_session.DoMacros_Click();
}

void frmTerminal::showMacroManager()
{
    if (!m_macroWindow) {
        m_macroWindow = new frmMacro(m_session, this);
        // Recording is typed into the Command and Interactive boxes: they stay in view.
        const QRect boxes(SendInfo->mapToGlobal(QPoint(0, 0)),
                          Indata->mapToGlobal(QPoint(Indata->width(), Indata->height())));
        m_macroWindow->Form_Initialize(this, boxes);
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
    if (!m_aboutBox)
        m_aboutBox = new frmAbout(m_terminal.op(), *m_systemKeys, this);
    m_aboutBox->show();
    m_aboutBox->raise();
    m_aboutBox->activateWindow();
}

/*
 * Builds the macro window's controls at fixed twip positions and wires them to the MacroManager.
 * Typing and the two check boxes write straight into the manager's input, while each button asks
 * the session to run the matching manager operation. Clicks never change the widgets directly;
 * showControls redraws them from the manager's controls whenever the manager reports a change or
 * the session's busy state flips. Closing also goes through the session, which may refuse while an
 * operation runs.
 */
#include "ui/macros/frmMacro.h"

#include "macros/MacroManager.h"
#include "macros/MacroSession.h"
#include "session/Session.h"
#include "widgets/FitFont.h"
#include "widgets/Named.h"
#include "widgets/Placement.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <QPushButton>

frmMacro::frmMacro(Session &session, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_session(session)
    , m_manager(session.macros().manager())
{
    setObjectName(QStringLiteral("frmMacro"));
    setWindowTitle(QStringLiteral("Corvane Macros"));
    buildControls();
    const double scale = FitFont::fitLayout(this);
    // The fixed height adds MessageHeight below the design for the message line, scaled by the
    // same factor as the layout.
    setFixedSize(qMax(Twips::toPixels(DesignWidth * scale), FitFont::titleWidth(this)),
                 Twips::toPixels((DesignHeight + MessageHeight) * scale));
    // connectControls needs the widgets from buildControls; showControls then fills them once from
    // the manager's current state.
    connectControls();
    showControls();
    // Opens on the name, which every button reads.
    MacroName->setFocus(Qt::OtherFocusReason);
}

void frmMacro::buildControls()
{
    Label1 = named(new QLabel(QStringLiteral("Macro Name"), this), "Label1");
    Twips::place(Label1, 240, 120, 1095, 255);
    MacroName = named(new QLineEdit(this), "MacroName");
    Twips::place(MacroName, 240, 360, 2535, 285);
    MacroName->setAccessibleName(QStringLiteral("Macro Name"));
    OKButton = named(new QPushButton(QStringLiteral("&OK"), this), "OKButton");
    Twips::place(OKButton, 3000, 600, 1215, 375);
    Helpme = named(new QPushButton(QStringLiteral("&Help"), this), "Helpme");
    Twips::place(Helpme, 3000, 120, 1215, 375);
    MacroPlay = named(new QPushButton(QStringLiteral("&Play"), this), "MacroPlay");
    Twips::place(MacroPlay, 120, 840, 1095, 375);
    MacroDel = named(new QPushButton(QStringLiteral("Re&move"), this), "MacroDel");
    Twips::place(MacroDel, 120, 1320, 1095, 375);
    MacroRecord = named(new QPushButton(QStringLiteral("Record"), this), "MacroRecord");
    Twips::place(MacroRecord, 120, 1800, 1095, 375);
    MacroQuery = named(new QPushButton(QStringLiteral("&Query"), this), "MacroQuery");
    Twips::place(MacroQuery, 120, 2280, 1095, 375);

    Label2 = named(new QLabel(QStringLiteral("Size   Type   Name"), this), "Label2");
    Twips::place(Label2, 1560, 960, 3615, 255);
    MacroStatus = named(new QPlainTextEdit(this), "MacroStatus");
    MacroStatus->setReadOnly(true);
    MacroStatus->setAccessibleName(QStringLiteral("Macro listing"));
    MacroStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MacroStatus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Twips::place(MacroStatus, 1560, 1200, 2655, 2175);
    Silent = named(new QCheckBox(QStringLiteral("&Silent Record"), this), "Silent");
    Twips::place(Silent, 1680, 3480, 1335, 255);
    PrtQuery = named(new QCheckBox(QStringLiteral("Pri&nt Query"), this), "PrtQuery");
    Twips::place(PrtQuery, 3120, 3480, 1335, 255);

    ExtStrFram = named(new QGroupBox(QStringLiteral("Extended Store"), this), "ExtStrFram");
    Twips::place(ExtStrFram, 0, 2760, 1335, 1095);
    Transfer = named(new QPushButton(QStringLiteral("&Transfer"), ExtStrFram), "Transfer");
    Twips::place(Transfer, 120, 240, 1095, 375);
    Clearext = named(new QPushButton(QStringLiteral("&Clear"), ExtStrFram), "Clearext");
    Twips::place(Clearext, 120, 660, 1095, 375);
    for (QPushButton *b : {Transfer, Clearext})
        b->setToolTip(QStringLiteral("Place the Image in the printer"));

    // Below the design: whether the printer is recording, and why a command did not go out.
    MacroMessage = named(new QLabel(this), "MacroMessage");
    MacroMessage->setWordWrap(true);
    MacroMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Sits at the design's bottom edge, 120 twips in from each side (width DesignWidth - 240) and
    // 60 twips short of the added room.
    Twips::place(MacroMessage, 120, DesignHeight, DesignWidth - 240, MessageHeight - 60);

    // Tab order in reading order: the name, the buttons beside it, the column of buttons,
    // the listing, the Extended Store buttons and the two boxes under the listing.
    QWidget *order[] = {MacroName,   Helpme,     OKButton,    MacroPlay, MacroDel, MacroRecord,
                        MacroQuery,  MacroStatus, Transfer,   Clearext,  Silent,   PrtQuery};
    // Links each neighbouring pair, so the 12 controls make 11 setTabOrder calls.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void frmMacro::connectControls()
{
    MacroManager &m = m_manager;
    // Each edit reaches the manager's input at once, so the operations, which run on the manager,
    // see the current name and boxes.
    connect(MacroName, &QLineEdit::textChanged, this,
            [&m](const QString &text) { m.input().macroName = text; });
    connect(Silent, &QCheckBox::toggled, this, [&m](bool on) { m.input().silent = on; });
    connect(PrtQuery, &QCheckBox::toggled, this, [&m](bool on) { m.input().prtQuery = on; });

    const std::pair<QPushButton *, void (MacroManager::*)()> buttons[] = {
        {OKButton, &MacroManager::OKButton_Click},
        {Helpme, &MacroManager::Helpme_Click},
        {MacroPlay, &MacroManager::MacroPlay_Click},
        {MacroDel, &MacroManager::MacroDel_Click},
        {MacroRecord, &MacroManager::MacroRecord_Click},
        {MacroQuery, &MacroManager::MacroQuery_Click},
        {Transfer, &MacroManager::Transfer_Click},
        {Clearext, &MacroManager::Clearext_Click},
    };
    for (const auto &[button, operation] : buttons) {
        // The session is both the context and the runner, so the connection lasts only while the
        // button and the session both exist.
        connect(button, &QPushButton::clicked, &m_session,
                [this, operation] { m_session.macroOperation(operation); });
    }
    // Busy changes re-enable or disable the buttons, so no second operation can be started from
    // here while one runs.
    connect(&m_session, &Session::busyChanged, this, &frmMacro::showControls);

    connect(&m, &MacroManager::controlsChanged, this, &frmMacro::showControls);
    // A click on a line of the listing puts its name in the name box.
    MacroStatus->viewport()->installEventFilter(this);
    // The manager's unload only hides the window; hide sends no close event, so closeEvent and its
    // Form_Unload call are not run again.
    connect(&m, &MacroManager::unloaded, this, &QWidget::hide);
}

void frmMacro::showControls()
{
    const MacroControls &c = m_manager.controls();
    // Writing only when the text differs leaves the cursor where the user is typing.
    if (MacroName->text() != c.macroName)
        MacroName->setText(c.macroName);
    Silent->setChecked(c.silent);
    PrtQuery->setChecked(c.prtQuery);
    // Rewriting the listing only when it changed keeps its scroll position.
    if (MacroStatus->toPlainText() != c.macroStatus)
        MacroStatus->setPlainText(c.macroStatus);
    // "Record" and "End Record", each with its mnemonic.
    const bool record = c.recordCaption == QLatin1String("Record");
    MacroRecord->setText(record ? QStringLiteral("&Record") : QStringLiteral("&End Record"));
    MacroMessage->setText(c.messageLine);
    const bool idle = !m_session.busy();
    for (QPushButton *button : {OKButton, Helpme, MacroPlay, MacroDel, MacroRecord, MacroQuery})
        button->setEnabled(idle);
    // The frame follows only the extended-store flag, while its two buttons also need an idle
    // session.
    ExtStrFram->setEnabled(c.extStoreEnabled);
    Transfer->setEnabled(c.extStoreEnabled && idle);
    Clearext->setEnabled(c.extStoreEnabled && idle);
}

void frmMacro::Form_Initialize(const QWidget *mainWindow, const QRect &keepClear)
{
    // Beside the main window, so that its Command box, which recording needs, stays in view.
    Placement::moveBeside(this, mainWindow, keepClear);
}

bool frmMacro::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MacroStatus->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The release point, in viewport coordinates, picks the text block under it; listedName
        // takes the name from that line, and a line without one leaves the box alone.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QString name =
            MacroManager::listedName(MacroStatus->cursorForPosition(at).block().text());
        if (!name.isEmpty())
            MacroName->setText(name);
    }
    // The event is never consumed, so the listing still handles the click itself.
    return QWidget::eventFilter(watched, event);
}

void frmMacro::closeEvent(QCloseEvent *event)
{
    // Closing ends macro mode, which must wait for the running operation.
    if (!m_session.macroOperation(&MacroManager::Form_Unload)) {
        // When the session refuses, the window stays open and the close can be tried again later.
        event->ignore();
        return;
    }
    event->accept();
}

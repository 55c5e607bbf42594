/*
 * Builds the terminal window's menu bar and keeps each action in a member, so the rest of the
 * window can connect, enable or tick it. Every menu and action, and even the File separator, gets
 * an object name; tests reach the items by these names, for example by triggering HelpAbout. The
 * Actions entries do no work of their own: each one clicks an existing push button, so those
 * buttons must be created before this runs. Opening the Port menu first refreshes the window's
 * controls.
 */
#include "ui/terminal/frmTerminal.h"

#include "terminal/Terminal.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

void frmTerminal::buildMenus()
{
    QMenu *MFile = menuBar()->addMenu(QStringLiteral("&File"));
    MFile->setObjectName(QStringLiteral("MFile"));
    MOpenLog = MFile->addAction(QStringLiteral("&Open Log File..."));
    MOpenLog->setObjectName(QStringLiteral("MOpenLog"));
    MOpenLog->setShortcut(Qt::Key_F9);
    MCloseLog = MFile->addAction(QStringLiteral("&Close Log File"));
    MCloseLog->setObjectName(QStringLiteral("MCloseLog"));
    MCloseLog->setShortcut(Qt::SHIFT | Qt::Key_F9);
    // Close Log File starts disabled, so it cannot be chosen until other code enables it.
    MCloseLog->setEnabled(false);
    MFile->addSeparator()->setObjectName(QStringLiteral("M3"));
    MFileExit = MFile->addAction(QStringLiteral("E&xit"));
    MFileExit->setObjectName(QStringLiteral("MFileExit"));

    QMenu *MEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    MEdit->setObjectName(QStringLiteral("MEdit"));
    MClearTranscript = MEdit->addAction(QStringLiteral("Clear &Transcript"));
    MClearTranscript->setObjectName(QStringLiteral("MClearTranscript"));

    QMenu *MPort = menuBar()->addMenu(QStringLiteral("&Port"));
    MPort->setObjectName(QStringLiteral("MPort"));
    MSettings = MPort->addAction(QStringLiteral("&Settings..."));
    MSettings->setObjectName(QStringLiteral("MSettings"));
    MVirtualPrinter = MPort->addAction(QStringLiteral("&Virtual Printer"));
    MVirtualPrinter->setObjectName(QStringLiteral("MVirtualPrinter"));
    MAutoReconnect = MPort->addAction(QStringLiteral("&Auto Reconnect"));
    MAutoReconnect->setObjectName(QStringLiteral("MAutoReconnect"));
    MAutoReconnect->setCheckable(true);
    // The tick is copied once from the lease's autoReconnect setting when the menu is built;
    // nothing in this method keeps it in step afterwards.
    MAutoReconnect->setChecked(m_terminal.lease().autoReconnect());
    // The port may have been typed into the settings dialog since the last display.
    connect(MPort, &QMenu::aboutToShow, this, &frmTerminal::showControls);

    // The buttons' operations with their keys, which are function keys: a control key in the
    // Interactive box is a byte for the printer. Stop's Escape is taken only while a run
    // can be stopped; otherwise Escape is the ESC byte.
    QMenu *MActions = menuBar()->addMenu(QStringLiteral("&Actions"));
    MActions->setObjectName(QStringLiteral("MActions"));
    // Adds one Actions entry with its key and makes triggering it call the button's click(). The
    // menu entry, the key and the button therefore all run the same clicked handler. While a
    // button is disabled, click() does nothing, so its menu entry and key do nothing either.
    const auto addRun = [this, MActions](const char *text, const char *name, QKeySequence key,
                                         QPushButton *button) {
        QAction *action = MActions->addAction(QLatin1String(text));
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        connect(action, &QAction::triggered, button, &QPushButton::click);
        return action;
    };
    MSendCommand = addRun("Send &Command", "MSendCommand", Qt::Key_F5, SendCommand);
    MGetResponse = addRun("Get &Response", "MGetResponse", Qt::Key_F6, Getresp);
    MSendScript = addRun("Send &Script", "MSendScript", Qt::Key_F7, SendScript);
    MLoop = addRun("&Loop", "MLoop", Qt::Key_F8, LoopButton);
    MStop = addRun("S&top", "MStop", Qt::Key_Escape, DoBreak);

    QMenu *Mac = menuBar()->addMenu(QStringLiteral("&Macros"));
    Mac->setObjectName(QStringLiteral("Mac"));
    DoMacros = Mac->addAction(QStringLiteral("&Program"));
    DoMacros->setObjectName(QStringLiteral("DoMacros"));

    QMenu *HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    // Triggering these entries opens the help documents and the About box; the tests find the
    // entries by these object names.
    Operation = HelpMenu->addAction(QStringLiteral("&Operation"));
    Operation->setObjectName(QStringLiteral("Operation"));
    CVCommands = HelpMenu->addAction(QStringLiteral("&CV4200 Commands"));
    CVCommands->setObjectName(QStringLiteral("CVCommands"));
    PGMGuide = HelpMenu->addAction(QStringLiteral("P&rogrammers Guide"));
    PGMGuide->setObjectName(QStringLiteral("PGMGuide"));
    HelpAbout = HelpMenu->addAction(QStringLiteral("&About"));
    HelpAbout->setObjectName(QStringLiteral("HelpAbout"));
}

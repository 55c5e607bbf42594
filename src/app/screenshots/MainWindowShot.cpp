/*
 * Sets up the main-window screenshot on the context's terminal. It chooses a port and shows it,
 * then fills both histories and their current entries in one changeControls call. Four answers go
 * through Show_Info and text goes into the Indata box. The returned window stays owned by the
 * context.
 */
#include "ScreenshotContext.h"
#include "ScreenshotRegistry.h"

#include "terminal/Terminal.h"
#include "ui/terminal/frmTerminal.h"

#include <QPlainTextEdit>

namespace {

// The main window after a command and its answer, with both histories filled.
QWidget *mainWindow(ScreenshotContext &context)
{
    Terminal &t = context.terminal();
    frmTerminal &window = context.mainWindow();
    t.lease().choosePort(QStringLiteral("ttyUSB0"));
    t.DispPort();
    t.changeControls([](TerminalControls &c) {
        c.commandHistory = {QStringLiteral("[ESC]a<1>Corvane 4200<10>"), QStringLiteral("[GS]r<1>"),
                            QStringLiteral("[ESC]@")};
        // The visible command line and file name repeat the first history entries.
        c.commandLine = c.commandHistory.first();
        c.scriptHistory = {QStringLiteral("/home/demo/scripts/receipt.dmo")};
        c.fileName = c.scriptHistory.first();
    });
    t.Show_Info(QStringLiteral("\r\n[ESC]@"));
    t.Show_Info(QStringLiteral("\r\n[ESC]a[SOH]Corvane 4200[LF]"));
    t.Show_Info(QStringLiteral("\r\n[GS]r[SOH]"));
    t.Show_Info(QStringLiteral("\r\n[ACK]<08>\r\n**Cover is Open**"));
    // Keys typed so far in the Interactive box.
    if (auto *indata = window.findChild<QPlainTextEdit *>(QStringLiteral("Indata")))
        indata->setPlainText(QStringLiteral("Hello printer"));
    return &window;
}

// Runs at static initialization; the bool only holds what add returns.
const bool registered = ScreenshotRegistry::add(QStringLiteral("main-window"), mainWindow);

} // namespace

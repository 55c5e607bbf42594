/*
 * Builds the virtual-printer screenshot: a printer fed a short receipt, then marked paper-low with
 * drawer 1 open, shown in a window owned by the main window.
 */
#include "ScreenshotContext.h"
#include "ScreenshotRegistry.h"

#include "printer/VirtualPrinter.h"
#include "ui/printer/VirtualPrinterWindow.h"
#include "ui/terminal/frmTerminal.h"

namespace {

// The Virtual Printer window after a demonstration receipt, with paper low and drawer 1 open.
QWidget *virtualPrinter(ScreenshotContext &context)
{
    auto *printer = new VirtualPrinter;
    auto *window = new VirtualPrinterWindow(*printer, &context.mainWindow());
    // Parented to the window, the printer is deleted along with it.
    printer->setParent(window);
    // The literal is split after each \x1b because a following "a" would otherwise be read into
    // the hex escape.
    QByteArray receipt("\x1b@\x1b"
                       "a\x01"
                       "CORVANE DEMO STORE\n12 Harbour Road\n\n\x1b"
                       "a");
    // Appended alone, since a NUL inside the literal would end it.
    receipt += '\0';
    receipt += "Coffee                      2.50\n"
               "Bagel                       1.95\n"
               "--------------------------------\n"
               "Total                       4.45\n\n"
               "Thank you for visiting!\n";
    printer->receive(receipt);
    printer->setPaperLow(true);
    printer->setDrawerOpen(1, true);
    window->resize(window->sizeHint().width(), 360);
    return window;
}

const bool registered = ScreenshotRegistry::add(QStringLiteral("virtual-printer"), virtualPrinter);

} // namespace

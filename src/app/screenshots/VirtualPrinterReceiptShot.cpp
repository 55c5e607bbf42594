#include "ScreenshotContext.h"
#include "ScreenshotRegistry.h"

#include "printer/VirtualPrinter.h"
#include "terminal/Terminal.h"
#include "ui/printer/VirtualPrinterWindow.h"
#include "ui/terminal/frmTerminal.h"

namespace {

QByteArray qrCommand(char function, const QByteArray &parameters)
{
    const qsizetype length = parameters.size() + 2;
    return QByteArray("\x1d(k") + char(length & 0xFF) + char(length >> 8) + '1' + function +
           parameters;
}

// A receipt with what the renderer draws: a bold double-size centred title, underline,
// white on black, a barcode with its text, a QR code and a partial cut, then the start of
// the next receipt.
QByteArray demoReceipt()
{
    const QByteArray esc("\x1b"), gs("\x1d");
    QByteArray r = esc + "@" + esc + "a" + char(1) + esc + "!" + char(0x38) + "CORVANE\n" + esc +
                   "!" + char(0) + "DEMO STORE\n12 Harbour Road, Port Ellis\n" + esc + "a" +
                   char(0) + "\n";
    r += "Coffee                                      2.50\n"
         "Bagel                                       1.95\n"
         "------------------------------------------------\n";
    r += esc + "-" + char(1) + "Total" + esc + "-" + char(0) +
         "                                       4.45\n";
    r += gs + "B" + char(1) + " PAID " + gs + "B" + char(0) + "\n\n";
    r += esc + "a" + char(1) + gs + "H" + char(2) + gs + "h" + char(64) + gs + "w" + char(2) + gs +
         "k" + char(2) + "501234567890" + char(0) + "\n";
    r += qrCommand('C', QByteArray(1, char(5))) + qrCommand('E', "1") +
         qrCommand('P', "0CORVANE RECEIPT 1042") + qrCommand('Q', "0") + "\n";
    r += esc + "!" + char(1) + "Thank you for visiting!\n" + esc + "!" + char(0);
    r += esc + "d" + char(2) + gs + "V" + char(1);
    r += esc + "a" + char(1) + esc + "!" + char(0x38) + "CORVANE\n";
    return r;
}

// The Virtual Printer window after a demonstration receipt has been printed and cut.
QWidget *virtualPrinterReceipt(ScreenshotContext &context)
{
    auto *printer = new VirtualPrinter;
    auto *window = new VirtualPrinterWindow(*printer, &context.mainWindow());
    printer->setParent(window);
    window->setOperator(&context.terminal().op());
    printer->receive(demoReceipt());
    window->resize(window->sizeHint().width(), 900);
    return window;
}

const bool registered =
    ScreenshotRegistry::add(QStringLiteral("virtual-printer-receipt"), virtualPrinterReceipt);

} // namespace

#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class Operator;
class QLabel;
class QPushButton;
class ReceiptView;
class SystemPorts;
class VirtualPrinter;

// The "Virtual Printer" window: the receipt the built-in virtual printer prints, drawn as
// it prints with the newest line at the bottom, a button that saves the receipt on the paper
// as PNG or PDF, and check boxes that open its cover and drawers and run its paper low or
// out, so that an operator can watch a demonstration print and provoke every status message.
class VirtualPrinterWindow : public QWidget
{
    Q_OBJECT
public:
    explicit VirtualPrinterWindow(VirtualPrinter &printer, QWidget *parent = nullptr);

    // The operator asks where to save a receipt; without one, receipts are not saved.
    void setOperator(Operator *op);

    // Shows a window over the ports' virtual printer the first time the "SIM" port opens,
    // beside the main window, which owns it.
    static void showOnFirstOpen(SystemPorts &ports, QWidget *mainWindow, Operator *op = nullptr);
    // Shows the window again (creating it if it never opened) at the operator's request,
    // and brings it to the front.
    static void showAgain(SystemPorts &ports, QWidget *mainWindow, Operator *op = nullptr);
    // Where the window goes, given the main window's frame, its own size and the screen.
    static QPoint placeBeside(const QRect &main, const QSize &size, const QRect &screen);

protected:
    bool event(QEvent *event) override;

private:
    // The main window's one Virtual Printer window, created on first use.
    static VirtualPrinterWindow *windowFor(SystemPorts &ports, QWidget *mainWindow, Operator *op);
    void saveReceipt();
    void showState();

    VirtualPrinter &m_printer;
    Operator *m_operator = nullptr;
    ReceiptView *m_paper = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_status = nullptr;
    QCheckBox *m_cover = nullptr;
    QCheckBox *m_paperLow = nullptr;
    QCheckBox *m_paperOut = nullptr;
    QCheckBox *m_drawer1 = nullptr;
    QCheckBox *m_drawer2 = nullptr;
    // The window that had the keyboard when this one opened on its own, while it may still
    // be activated by a window system that activates every new window.
    QPointer<QWidget> m_giveBack;
};

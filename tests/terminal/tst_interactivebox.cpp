/*
 * Checks that keys and clicks in the main window reach the terminal core: Enter and Ctrl+Enter in
 * the Interactive box, Send Command with its history, and the three display buttons. The window is
 * only built and shown, without Form_Load or a chosen port.
 */
#include "support/TestTerminal.h"
#include "ui/terminal/frmTerminal.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// The main window's command line, Interactive box and display buttons reach the core.
class tst_InteractiveBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void enterSendsCrLfAndEmptiesTheBox();
    void ctrlEnterSendsLfCr();
    void sendCommandTakesTheLineAndShowsTheHistory();
    void displayButtonsSetTheMode();
};

namespace {

struct Window
{
    Window()
        : form(t.session)
    {
        form.show();
    }
    TestTerminal t;
    frmTerminal form;
    template<typename W> W *child(const char *name) { return form.findChild<W *>(name); }
};

} // namespace

void tst_InteractiveBox::enterSendsCrLfAndEmptiesTheBox()
{
    Window w;
    auto *indata = w.child<QPlainTextEdit>("Indata");
    QVERIFY(indata);
    // Typed text is held in the box until Enter.
    QTest::keyClicks(indata, QStringLiteral("ab"));
    QCOMPARE(indata->toPlainText(), QStringLiteral("ab"));
    QTest::keyClick(indata, Qt::Key_Return);
    QCOMPARE(w.t.line().received, QByteArray("ab\r\n"));
    // The transcript names the control bytes sent and then ends the line.
    QCOMPARE(w.t.transcript, QStringLiteral("ab[CR][LF]\r\n"));
    QCOMPARE(indata->toPlainText(), QString());
    // The box takes new text after it was emptied.
    QTest::keyClick(indata, Qt::Key_C);
    QCOMPARE(indata->toPlainText(), QStringLiteral("c"));
}

void tst_InteractiveBox::ctrlEnterSendsLfCr()
{
    Window w;
    auto *indata = w.child<QPlainTextEdit>("Indata");
    QTest::keyClick(indata, Qt::Key_Return, Qt::ControlModifier);
    // Ctrl+Enter reverses the pair: LF, then CR.
    QCOMPARE(w.t.line().received, QByteArray("\n\r"));
    QCOMPARE(w.t.transcript, QStringLiteral("[LF][CR]\r\n"));
}

void tst_InteractiveBox::sendCommandTakesTheLineAndShowsTheHistory()
{
    Window w;
    w.t.terminal.input().autoQuery = false;
    auto *sendInfo = w.child<QComboBox>("SendInfo");
    QVERIFY(sendInfo);
    sendInfo->setEditText(QStringLiteral("[ESC]@"));
    w.child<QPushButton>("SendCommand")->click();
    sendInfo->setEditText(QStringLiteral("<x1D>r<1>"));
    w.child<QPushButton>("SendCommand")->click();
    // [ESC]@ gives 0x1B 0x40, and <x1D>r<1> gives 0x1D, r and 0x01.
    QCOMPARE(w.t.line().received, QByteArray("\x1b@\x1dr\x01"));
    QCOMPARE(sendInfo->count(), 2);
    // History is newest first, and the box keeps showing the last command.
    QCOMPARE(sendInfo->itemText(0), QStringLiteral("<x1D>r<1>"));
    QCOMPARE(sendInfo->itemText(1), QStringLiteral("[ESC]@"));
    QCOMPARE(sendInfo->currentText(), QStringLiteral("<x1D>r<1>"));
}

void tst_InteractiveBox::displayButtonsSetTheMode()
{
    Window w;
    w.child<QRadioButton>("Option1")->click();
    // Option1, Option2 and Option3 select Hex, Dec and Normal in that order.
    QCOMPARE(w.t.terminal.input().displayMode, DisplayMode::Hex);
    w.child<QRadioButton>("Option2")->click();
    QCOMPARE(w.t.terminal.input().displayMode, DisplayMode::Dec);
    w.child<QRadioButton>("Option3")->click();
    QCOMPARE(w.t.terminal.input().displayMode, DisplayMode::Normal);
}

QTEST_MAIN(tst_InteractiveBox)
#include "tst_interactivebox.moc"

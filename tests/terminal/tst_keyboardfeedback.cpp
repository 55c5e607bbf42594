#include "link/SystemPorts.h"
#include "printer/VirtualPrinter.h"
#include "support/Mnemonics.h"
#include "support/TestOperator.h"
#include "support/TestPacer.h"
#include "support/TestTerminal.h"
#include "terminal/Terminal.h"
#include "ui/printer/VirtualPrinterWindow.h"
#include "ui/terminal/TranscriptView.h"
#include "ui/terminal/frmTerminal.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

// The main window as a new operator meets it: where the keyboard goes, what Ctrl+C, Tab and
// Enter do, and what the window shows while the port changes and while Break holds the line.
class tst_KeyboardFeedback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void virtualPrinterOpensWithoutTakingTheKeyboard();
    void virtualPrinterCanBeShownAgain();
    void ctrlCCopiesASelectionAndOtherwiseSendsEtx_data();
    void ctrlCCopiesASelectionAndOtherwiseSendsEtx();
    void tabMovesOnCtrlISendsHt_data();
    void tabMovesOnCtrlISendsHt();
    void enterInTheCommandBoxSendsTheCommand();
    void breakShowsWaitBeforeTheLineIsHeld();
    void statusLineFollowsThePort();
    void clearTranscriptEmptiesThePane();
    void transcriptIsFixedPitchAndWrapsLongAnswers();
    void theKeyboardReachesEveryControlInReadingOrder();
    void mnemonicsAreUniqueAndShortcutsShown();
};

namespace {

struct Window
{
    Window()
        : form(t.session)
    {
        form.setEndProgram([] {});
        form.Form_Load();
        form.show();
        form.activateWindow();
    }
    template<typename W = QWidget> W *child(const char *name)
    {
        return form.findChild<W *>(QLatin1String(name));
    }
    // What the printer received since the last call, as hex.
    QString received()
    {
        const QByteArray bytes = t.line().received.mid(m_seen);
        m_seen = t.line().received.size();
        return QString::fromLatin1(bytes.toHex());
    }

    TestTerminal t;
    frmTerminal form;
    qsizetype m_seen = 0;
};

// Types text as a user does: each key goes to whatever has the keyboard at that moment.
void typeAsUser(const QString &text)
{
    for (const QChar ch : text) {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, ch.toLatin1());
    }
}

// A key with the text the keyboard gives it (Ctrl+C gives ETX, Tab and Ctrl+I give HT).
void pressKey(QWidget *widget, Qt::Key key, const QString &text, Qt::KeyboardModifiers modifiers)
{
    QTest::sendKeyEvent(QTest::Press, widget, key, text, modifiers);
    QTest::sendKeyEvent(QTest::Release, widget, key, text, modifiers);
}

} // namespace

void tst_KeyboardFeedback::virtualPrinterOpensWithoutTakingTheKeyboard()
{
    SystemPorts ports;
    TestOperator op;
    TestPacer pacer;
    CoreWiring core(ports, op, pacer, pacer);
    Terminal &terminal = core.terminal;
    terminal.lease().choosePort(QStringLiteral("SIM"));
    frmTerminal form(core.session);
    form.setEndProgram([] {});
    VirtualPrinterWindow::showOnFirstOpen(ports, &form);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *indata = form.findChild<QPlainTextEdit *>(QStringLiteral("Indata"));
    indata->setFocus();
    QCOMPARE(QApplication::focusWidget(), indata);

    // The first key opens the port, which shows the Virtual Printer window.
    typeAsUser(QStringLiteral("Hi there all"));
    auto *printerWindow = form.findChild<VirtualPrinterWindow *>();
    QVERIFY(printerWindow && printerWindow->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), &form);
    QCOMPARE(QApplication::focusWidget(), indata);
    typeAsUser(QStringLiteral("!"));
    QVERIFY2(terminal.transcript().text().contains(QStringLiteral("Hi there all!")),
             qPrintable(terminal.transcript().text()));
    QVERIFY(ports.virtualPrinter().paperText().contains("Hi there all!"));
}

void tst_KeyboardFeedback::virtualPrinterCanBeShownAgain()
{
    SystemPorts ports;
    TestOperator op;
    TestPacer pacer;
    CoreWiring core(ports, op, pacer, pacer);
    Terminal &terminal = core.terminal;
    frmTerminal form(core.session);
    form.setEndProgram([] {});
    QObject::connect(&form, &frmTerminal::virtualPrinterRequested, &form,
                     [&] { VirtualPrinterWindow::showAgain(ports, &form); });
    form.Form_Load();
    auto *item = form.findChild<QAction *>(QStringLiteral("MVirtualPrinter"));
    QVERIFY(item);
    QVERIFY(!item->isEnabled()); // the port is "None"

    terminal.lease().choosePort(QStringLiteral("SIM    Virtual Corvane printer"));
    terminal.DispPort();
    QVERIFY(item->isEnabled());
    item->trigger();
    auto *shown = form.findChild<VirtualPrinterWindow *>();
    QVERIFY(shown && shown->isVisible());
    shown->close();
    QVERIFY(!shown->isVisible());
    item->trigger();
    QVERIFY(shown->isVisible());
    QCOMPARE(form.findChildren<VirtualPrinterWindow *>().size(), 1);
}

void tst_KeyboardFeedback::ctrlCCopiesASelectionAndOtherwiseSendsEtx_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("transcript text selected") << true << QString() << QStringLiteral("Corvane");
    QTest::newRow("nothing selected") << false << QStringLiteral("03") << QStringLiteral("before");
}

void tst_KeyboardFeedback::ctrlCCopiesASelectionAndOtherwiseSendsEtx()
{
    QFETCH(bool, selected);
    QFETCH(QString, sent);
    QFETCH(QString, clipboard);
    Window w;
    w.t.terminal.lease().choosePort(QStringLiteral("COM1"));
    w.t.terminal.Show_Info(QStringLiteral("Corvane printer"));
    auto *term = w.child<TranscriptView>("Term");
    term->updateNow();
    if (selected) {
        QTextCursor cursor(term->document());
        cursor.setPosition(0);
        cursor.setPosition(7, QTextCursor::KeepAnchor);
        term->setTextCursor(cursor);
    }
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    auto *indata = w.child<QPlainTextEdit>("Indata");
    indata->setFocus();
    w.received();

    // As the keyboard delivers it: Ctrl+C carries the control character ETX.
    pressKey(indata, Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);

    QCOMPARE(w.received(), sent);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    QCOMPARE(QApplication::focusWidget(), indata);
}

void tst_KeyboardFeedback::tabMovesOnCtrlISendsHt_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << "\t" << int(Qt::NoModifier) << QString()
                         << "Term";
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << "\t" << int(Qt::ShiftModifier)
                               << QString() << "SendInfo";
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << "\t" << int(Qt::ControlModifier) << "09"
                            << "Indata";
}

void tst_KeyboardFeedback::tabMovesOnCtrlISendsHt()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(QString, sent);
    QFETCH(QString, focus);
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    w.t.terminal.lease().choosePort(QStringLiteral("COM1"));
    auto *indata = w.child<QPlainTextEdit>("Indata");
    indata->setFocus();
    pressKey(indata, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w.received(), sent);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

void tst_KeyboardFeedback::enterInTheCommandBoxSendsTheCommand()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    w.t.terminal.lease().choosePort(QStringLiteral("COM1"));
    w.t.terminal.input().autoQuery = false;
    auto *box = w.child<QComboBox>("SendInfo");
    box->lineEdit()->setFocus();
    // Keys go where the keyboard is, as they do from a real keyboard.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("<27>@"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(w.received(), QStringLiteral("1b40"));
    QCOMPARE(w.t.terminal.controls().commandHistory, QStringList{"<27>@"});
    // The next line is typed into the Command box again, not key by key to the printer.
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(w.received(), QStringLiteral("1b40"));
}

void tst_KeyboardFeedback::breakShowsWaitBeforeTheLineIsHeld()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    w.t.terminal.lease().choosePort(QStringLiteral("COM1"));
    w.t.terminal.DispPort();
    auto *button = w.child<QPushButton>("DoBreak");
    QVERIFY(button->isEnabled());

    // Records each painting of the button with the caption it carried.
    struct PaintLog : QObject
    {
        QStringList painted;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted.append(static_cast<QPushButton *>(watched)->text());
            return false;
        }
    } log;
    button->installEventFilter(&log);
    QStringList paintedBeforeSleep;
    QString lineAtSleep;
    w.t.pacer.onSleep = [&](int) {
        paintedBeforeSleep = log.painted;
        lineAtSleep = w.t.line().calls.last();
    };

    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(lineAtSleep, QStringLiteral("break on"));
    QVERIFY2(paintedBeforeSleep.contains(QStringLiteral("Wait")),
             qPrintable(paintedBeforeSleep.join(u',')));
    QCOMPARE(button->text(), QStringLiteral("&Break"));
}

void tst_KeyboardFeedback::statusLineFollowsThePort()
{
    Window w;
    Terminal &t = w.t.terminal;
    auto *state = w.child<QLabel>("Label1");
    auto *line = w.child<QLabel>("StatusLine");
    QVERIFY(state && line);
    // At first no port is chosen, and the status line says where to choose one.
    QCOMPARE(state->text(), QStringLiteral("no port chosen"));
    QVERIFY(line->text().contains(QLatin1String("Port > Settings")));

    t.lease().choosePort(QStringLiteral("COM1"));
    t.lease().editedSettings().BaudRate = 9600;
    t.lease().editedSettings().Parity = Line::Parity::Even;
    t.lease().editedSettings().Bits = Line::DataBits::Seven;
    t.lease().editedSettings().Flow = Line::Flow::XonXoff;
    t.lease().preparePort();
    QCOMPARE(state->text(), QStringLiteral("open"));
    QCOMPARE(line->text(),
             QStringLiteral("Port: COM1    Line: 9600 7-E-1, Xon/Xoff    State: open"));

    t.lease().releasePort();
    w.t.pacer.advance(5000);
    QCOMPARE(state->text(), QStringLiteral("idle - released"));

    // The device goes away while the port is open.
    t.lease().preparePort();
    w.t.line().open = false;
    t.printer().ReadData(1);
    QCOMPARE(state->text(), QStringLiteral("lost: refused by the test"));
    QVERIFY(line->text().endsWith(QStringLiteral("State: lost: refused by the test")));

    w.t.line().canOpen = false;
    t.lease().preparePort();
    QCOMPARE(state->text(), QStringLiteral("lost: COM1: refused by the test"));

    // A network printer's line settings are not in use.
    w.t.line().canOpen = true;
    t.lease().choosePort(QStringLiteral("tcp://printer7"));
    t.lease().preparePort();
    QCOMPARE(line->text(), QStringLiteral("Port: tcp://printer7    Line: network, raw TCP to "
                                          "printer7:9100    State: open"));
}

void tst_KeyboardFeedback::clearTranscriptEmptiesThePane()
{
    Window w;
    w.t.terminal.Show_Info(QStringLiteral("old answer\r\n"));
    auto *term = w.child<TranscriptView>("Term");
    term->updateNow();
    QVERIFY(!term->toPlainText().isEmpty());
    w.child<QAction>("MClearTranscript")->trigger();
    QCOMPARE(term->toPlainText(), QString());
    QCOMPARE(w.t.terminal.transcript().text(), QString());
    w.t.terminal.Show_Info(QStringLiteral("new"));
    term->updateNow();
    QCOMPARE(term->toPlainText(), QStringLiteral("new"));
}

void tst_KeyboardFeedback::transcriptIsFixedPitchAndWrapsLongAnswers()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    auto *term = w.child<TranscriptView>("Term");
    // Measured, not asked: fontconfig reports some monospace fonts (Noto Sans Mono) without
    // fixed spacing although every glyph has the same advance.
    const QFontMetricsF metrics(term->font());
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('M'));
    for (const QChar c : QStringLiteral("il.|W0 [_"))
        QVERIFY2(qFuzzyCompare(metrics.horizontalAdvance(c), advance), qPrintable(QString(c)));
    // A Hex answer is one line of "1B " groups, far wider than the pane.
    QString answer;
    for (int i = 0; i < 200; ++i)
        answer += QStringLiteral("1B ");
    w.t.terminal.Show_Info(answer);
    term->updateNow();
    QCoreApplication::processEvents();
    QCOMPARE(term->document()->blockCount(), 1);
    QVERIFY(term->document()->firstBlock().layout()->lineCount() > 1);
    QVERIFY(!term->horizontalScrollBar()->isVisible());
}

void tst_KeyboardFeedback::theKeyboardReachesEveryControlInReadingOrder()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    // The focus is where typing goes from the start.
    QCOMPARE(QApplication::focusWidget(), w.child("Indata"));
    w.t.terminal.lease().choosePort(QStringLiteral("COM1"));
    w.t.terminal.DispPort(); // Break is enabled, and a stop
    // Dec chosen: the display options are one stop, on it.
    w.child<QRadioButton>("Option2")->click();
    w.child("FileNameTextBox")->setFocus(Qt::TabFocusReason);
    QStringList stops;
    for (int i = 0; i < 15; ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        stops.append(focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(stops, (QStringList{"FileNameTextBox", "GetFileName", "SendScript", "PackSize",
                                 "AutoQuery", "SendCommand", "Getresp", "DoBreak", "LoopButton",
                                 "Echo", "Option2", "SendInfo", "Indata", "Term",
                                 "FileNameTextBox"}));
    // Typing in the transcript pane goes on in the Interactive box.
    w.child("Term")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::NoModifier);
    QCOMPARE(w.received(), QStringLiteral("61"));
    QCOMPARE(QApplication::focusWidget(), w.child("Indata"));
}

void tst_KeyboardFeedback::mnemonicsAreUniqueAndShortcutsShown()
{
    Window w;
    // The menu titles and the window's buttons and boxes share Alt: no letter twice, and
    // none within a menu twice.
    const QStringList found = Mnemonics::problems(&w.form);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    // The keys of the operations and the log are in the menus.
    const QStringList withKeys{"MSendCommand", "MGetResponse", "MSendScript", "MLoop", "MStop",
                               "MOpenLog", "MCloseLog"};
    for (const QString &name : withKeys)
        QVERIFY2(!w.form.findChild<QAction *>(name)->shortcut().isEmpty(), qPrintable(name));
}

QTEST_MAIN(tst_KeyboardFeedback)
#include "tst_keyboardfeedback.moc"

/*
 * Types into the command and script-file history boxes with real key events and checks what
 * reaches the line, the box's text and the stored history. Each case seeds one history entry
 * through changeControls. It then types text that differs from that entry only by case, is its
 * start, or matches it, and sends with Return or the Send Script button. Script cases use files in
 * the test's folder whose contents tell which name was opened. Further cases cover the port box in
 * the settings dialog, a click while the completion list is open, and Up and Down walking the
 * history.
 */
#include "support/TestTerminal.h"
#include "ui/link/ConfigScrn.h"
#include "ui/terminal/frmTerminal.h"

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// The history boxes send or run what the operator typed, never an entry that merely starts
// like it or differs in letter case, and keep such entries apart; a command line the code
// page cannot carry is not sent at all.
class tst_ExactHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void typedTextIsWhatGoesOut_data();
    void typedTextIsWhatGoesOut();
    void portBoxKeepsTheTypedPort();
    void aClickWithTheListOpenReachesTheButton_data();
    void aClickWithTheListOpenReachesTheButton();
    void upAndDownWalkTheHistoryAsAShellDoes_data();
    void upAndDownWalkTheHistoryAsAShellDoes();

private:
    QTemporaryDir m_dir;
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
        t.terminal.lease().choosePort(QStringLiteral("COM1"));
        t.terminal.input().autoQuery = false;
    }
    QLineEdit *edit(const QString &box) { return form.findChild<QComboBox *>(box)->lineEdit(); }

    TestTerminal t;
    frmTerminal form;
};

} // namespace

void tst_ExactHistory::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Two scripts whose names differ only in letter case, each sending its own text.
    for (const char *name : {"c.dmo", "C.DMO", "a.dmo", "A.DMO", "b.dmo"}) {
        QFile file(m_dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(name).toUpper() == name ? "UPPER" : "lower");
    }
}

void tst_ExactHistory::typedTextIsWhatGoesOut_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("history");

    const QString command = QStringLiteral("SendInfo");
    // The typed text becomes the newest entry, and the older one that differs only in case stays
    // below it.
    QTest::newRow("capitals after small letters")
        << command << "abc"
        << "ABC" << QByteArray("ABC") << QStringList{"ABC", "abc"};
    QTest::newRow("the start of an entry") << command << "abc"
                                           << "A" << QByteArray("A") << QStringList{"A", "abc"};
    QTest::newRow("an entry's start in small letters")
        << command << "abc"
        << "ab" << QByteArray("ab") << QStringList{"ab", "abc"};
    // The number group <27> goes out as the single byte 0x1B, and the longer entry it starts is
    // kept apart.
    QTest::newRow("a number group that starts an entry")
        << command << "<27>@"
        << "<27>" << QByteArray("\x1b") << QStringList{"<27>", "<27>@"};
    // Sending an entry again adds no second copy.
    QTest::newRow("the entry itself") << command << "abc"
                                      << "abc" << QByteArray("abc") << QStringList{"abc"};
    // The letter goes out as the one Latin-1 byte E9.
    QTest::newRow("a Latin-1 letter")
        << command << "abc" << QStringLiteral("caf\u00e9") << QByteArray("caf\xe9")
        << QStringList{QStringLiteral("caf\u00e9"), "abc"};
    // Refused with a message: nothing goes out, the history is as it was, the line stays.
    QTest::newRow("a character outside the code page")
        << command << "abc" << QStringLiteral("5\u20ac") << QByteArray() << QStringList{"abc"};

    const QString script = QStringLiteral("FileNameTextBox");
    QTest::newRow("script in capitals after small letters")
        << script << "c.dmo"
        << "C.DMO" << QByteArray("UPPER") << QStringList{"C.DMO", "c.dmo"};
    QTest::newRow("script in small letters after capitals")
        << script << "A.DMO"
        << "a.dmo" << QByteArray("lower") << QStringList{"a.dmo", "A.DMO"};
}

void tst_ExactHistory::typedTextIsWhatGoesOut()
{
    QFETCH(QString, box);
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, history);
    const bool isScript = box == QLatin1String("FileNameTextBox");
    // Script names are typed as whole paths into the test's folder.
    const auto path = [&](const QString &name) { return isScript ? m_dir.filePath(name) : name; };
    Window w;
    w.t.terminal.changeControls([&](TerminalControls &c) {
        (isScript ? c.scriptHistory : c.commandHistory) = QStringList{path(entry)};
    });
    // Key events reach the focus widget only once the window is active, so the test waits for that
    // first.
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QLineEdit *edit = w.edit(box);
    edit->setFocus();
    // Keys go where the keyboard is, as they do from a real keyboard.
    for (const QChar c : path(typed)) {
        // Test key clicks know ASCII only; other characters come as a key with their text.
        if (c.unicode() < 0x80)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }
    // The box still shows exactly what was typed; no completion has replaced it with the longer or
    // differently cased entry.
    QCOMPARE(edit->text(), path(typed));

    if (isScript)
        QTest::mouseClick(w.form.findChild<QPushButton *>(QStringLiteral("SendScript")),
                          Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QCOMPARE(w.t.line().received, sent);
    // An empty expected send marks the refused row, which shows exactly one message; every other
    // row shows none.
    QCOMPARE(w.t.op.texts().size(), sent.isEmpty() ? 1 : 0);
    // Histories hold what the box shows, so the expected entries go through the same path mapping.
    QStringList expected;
    for (const QString &name : history)
        expected.append(path(name));
    QCOMPARE(isScript ? w.t.terminal.controls().scriptHistory
                      : w.t.terminal.controls().commandHistory,
             expected);
    // After the send, or the refusal, the text stays in the box.
    QCOMPARE(edit->text(), path(typed));
}

void tst_ExactHistory::portBoxKeepsTheTypedPort()
{
    Window w;
    // The one listed port matches the typed TTY only when letter case is ignored.
    w.t.ports.portList = QStringList{QStringLiteral("ttyS0\tSerial port")};
    w.form.findChild<QAction *>(QStringLiteral("MSettings"))->trigger();
    auto *dialog = w.form.findChild<ConfigScrn *>();
    QVERIFY(dialog);
    auto *ports = dialog->findChild<QComboBox *>(QStringLiteral("AvalPorts"));
    ports->lineEdit()->clear();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    ports->lineEdit()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("TTY"));
    // The box still reads TTY; nothing completed it to the listed port.
    QCOMPARE(ports->currentText(), QStringLiteral("TTY"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("OKButton")), Qt::LeftButton);
    // The settings keep TTY exactly as typed.
    QCOMPARE(w.t.terminal.lease().settings().IOPort, QStringLiteral("TTY"));
}

void tst_ExactHistory::aClickWithTheListOpenReachesTheButton_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("sent");
    // The command line sends the text b.dmo itself, not the longer history entry.
    QTest::newRow("Send Command") << "SendInfo"
                                  << "SendCommand" << QByteArray("b.dmo");
    // The script row opens b.dmo, whose contents are lower.
    QTest::newRow("Send Script") << "FileNameTextBox"
                                 << "SendScript" << QByteArray("lower");
}

void tst_ExactHistory::aClickWithTheListOpenReachesTheButton()
{
    QFETCH(QString, box);
    QFETCH(QString, button);
    QFETCH(QByteArray, sent);
    const bool isScript = box == QLatin1String("FileNameTextBox");
    // The history entry is the typed text plus x, so typing opens the completion list with that
    // entry.
    const QString typed = isScript ? m_dir.filePath(QStringLiteral("b.dmo")) : QString("b.dmo");
    Window w;
    w.t.terminal.changeControls([&](TerminalControls &c) {
        (isScript ? c.scriptHistory : c.commandHistory) = QStringList{typed + QStringLiteral("x")};
    });
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QLineEdit *edit = w.edit(box);
    edit->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QAbstractItemView *list = w.form.findChild<QComboBox *>(box)->completer()->popup();
    QVERIFY(list->isVisible());

    // The click comes as the window system delivers it, into the window under the list.
    auto *target = w.form.findChild<QPushButton *>(button);
    // The click goes to the window at the button's centre in window coordinates, not to the button
    // widget, so the open list sees it first.
    QTest::mouseClick(w.form.windowHandle(), Qt::LeftButton, {},
                      target->mapTo(&w.form, target->rect().center()));

    // The list has closed and the click still reached the button, which sent the typed text.
    QVERIFY(!list->isVisible());
    QCOMPARE(w.t.line().received, sent);
}

void tst_ExactHistory::upAndDownWalkTheHistoryAsAShellDoes_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("Command") << "SendInfo";
    QTest::newRow("Script File") << "FileNameTextBox";
}

void tst_ExactHistory::upAndDownWalkTheHistoryAsAShellDoes()
{
    QFETCH(QString, box);
    Window w;
    // Newest first, as the terminal keeps them.
    w.t.terminal.changeControls([&](TerminalControls &c) {
        (box == QLatin1String("SendInfo") ? c.commandHistory : c.scriptHistory) =
            QStringList{"third", "second", "first"};
    });
    QLineEdit *edit = w.edit(box);
    // draft is the unsent text that walking down past the newest entry brings back.
    QTest::keyClicks(edit, QStringLiteral("draft"));
    QStringList seen;
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down,
                              Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(edit, key);
        seen.append(edit->text());
    }
    // Up goes third, second, first and stays at first; Down goes back to second, third, then the
    // draft, and stays there; a last Up returns to third.
    QCOMPARE(seen, (QStringList{"third", "second", "first", "first", "second", "third", "draft",
                                "draft", "third"}));
}

QTEST_MAIN(tst_ExactHistory)
#include "tst_exacthistory.moc"

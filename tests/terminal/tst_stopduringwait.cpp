#include "session/CoreWiring.h"
#include "support/ScriptedPorts.h"
#include "support/TestOperator.h"
#include "support/TestPacer.h"
#include "terminal/Pacer.h"
#include "ui/terminal/frmTerminal.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

// The program's own pacer during a script's WAIT: a close request, File > Exit, the Stop
// button and Escape come through the wait and end the run at once, with nothing more sent.
class tst_StopDuringWait : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aRequestDuringAWaitEndsTheRun_data();
    void aRequestDuringAWaitEndsTheRun();
};

namespace {

// The real pacer, which runs the operator's request as the first event of the long wait.
class RequestingPacer : public RealPacer
{
public:
    void sleep(int ms) override
    {
        if (ms == 8000 && request)
            QTimer::singleShot(0, request);
        RealPacer::sleep(ms);
    }
    std::function<void()> request;
};

struct Fixture
{
    Fixture()
    {
        QObject::connect(&core.terminal, &Terminal::transcriptAppended, &core.terminal,
                         [this](const QString &text) { transcript += text; });
        window.attachPacer(pacer);
        window.setEndProgram([this] { ++ended; });
        window.Form_Load();
        core.terminal.lease().choosePort(QStringLiteral("COM1"));
        core.terminal.DispPort();
        core.terminal.input().autoQuery = false;
        window.show();
    }

    ScriptedPorts ports;
    TestOperator op;
    RequestingPacer pacer;
    TestPacer timer;
    CoreWiring core{ports, op, pacer, timer};
    frmTerminal window{core.session};
    QString transcript;
    int ended = 0;
};

} // namespace

void tst_StopDuringWait::aRequestDuringAWaitEndsTheRun_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("closes");
    QTest::newRow("the close box") << "close" << true;
    QTest::newRow("File > Exit") << "exit" << true;
    QTest::newRow("the Stop button") << "stop" << false;
    QTest::newRow("Escape") << "escape" << false;
}

void tst_StopDuringWait::aRequestDuringAWaitEndsTheRun()
{
    QFETCH(QString, request);
    QFETCH(bool, closes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.dmo"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("HELLO\r\n{WAIT:8000}WORLD\r\n");
    file.close();

    Fixture f;
    f.window.findChild<QComboBox *>(QStringLiteral("FileNameTextBox"))->setEditText(path);
    auto *stop = f.window.findChild<QPushButton *>(QStringLiteral("DoBreak"));
    QWindow *handle = f.window.windowHandle();
    QString captionDuringWait;
    f.pacer.request = [&] {
        captionDuringWait = stop->text().remove(QLatin1Char('&'));
        if (request == QLatin1String("close"))
            f.window.close();
        else if (request == QLatin1String("exit"))
            f.window.findChild<QAction *>(QStringLiteral("MFileExit"))->trigger();
        else if (request == QLatin1String("stop"))
            QTest::mouseClick(handle, Qt::LeftButton, {},
                              stop->mapTo(&f.window, stop->rect().center()));
        else
            QTest::keyClick(handle, Qt::Key_Escape);
    };

    f.window.findChild<QPushButton *>(QStringLiteral("SendScript"))->click();

    QCOMPARE(f.ports.line.received, QByteArray("HELLO"));
    QVERIFY(!f.core.session.busy());
    QCOMPARE(f.ended, closes ? 1 : 0);
    QCOMPARE(captionDuringWait, QStringLiteral("Stop"));
    if (closes)
        return;
    // Stopped: what was sent stays shown, the transcript says so, the port is let go as
    // after a run to its end, and the button is Break again.
    QVERIFY(f.transcript.startsWith(QStringLiteral("\r\nHELLO")));
    QVERIFY(f.transcript.endsWith(Session::stoppedText()));
    QVERIFY(f.core.terminal.lease().idle());
    QCOMPARE(stop->text(), QStringLiteral("&Break"));
    QVERIFY(stop->isEnabled()); // a serial port's line break again
}

QTEST_MAIN(tst_StopDuringWait)
#include "tst_stopduringwait.moc"

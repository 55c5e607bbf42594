#include "session/CoreWiring.h"
#include "support/ScriptedPorts.h"
#include "support/TestOperator.h"
#include "support/TestPacer.h"
#include "terminal/Pacer.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Every Qt warning, from any thread, while it lives.
class WarningCatcher
{
public:
    WarningCatcher()
    {
        s_caught.clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::handle);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }

    static QStringList caught()
    {
        const QMutexLocker lock(&s_mutex);
        return s_caught;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        const QMutexLocker lock(&s_mutex);
        s_caught.append(text);
    }

    QtMessageHandler m_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_caught;
};

} // namespace

// A session run off the main thread, as corvane-cli runs each port's: its waits run on the
// program's own pacer without a Qt warning.
class tst_SessionThread : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aWaitOffTheMainThreadGivesNoWarning();
};

void tst_SessionThread::aWaitOffTheMainThreadGivesNoWarning()
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("WAIT.DMO"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("A{WAIT:600}B");
    file.close();

    QByteArray received;
    bool ran = false;
    const WarningCatcher warnings;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        ScriptedPorts ports;
        TestOperator op;
        RealPacer pacer;
        // The wait is cut short at once, as a stop would cut it: the test needs no real time.
        pacer.interrupted = [] { return true; };
        TestPacer timer;
        CoreWiring core(ports, op, pacer, timer);
        core.terminal.lease().choosePort(QStringLiteral("COM1"));
        core.terminal.input().autoQuery = false;
        core.terminal.input().fileName = script;
        ran = core.session.SendScript_Click();
        received = ports.line.received;
    }));
    thread->start();
    QVERIFY(thread->wait());
    QVERIFY(ran);
    QCOMPARE(received, QByteArray("AB"));
    QCOMPARE(warnings.caught(), QStringList());
}

QTEST_GUILESS_MAIN(tst_SessionThread)
#include "tst_sessionthread.moc"

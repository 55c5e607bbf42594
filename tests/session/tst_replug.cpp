#include "support/PtyMaster.h"
#include "support/SystemPortTerminal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A printer chosen by a stable name (a link such as /dev/serial/by-id/... gives) that is
// unplugged in the middle of a script and comes back on another kernel path: the run goes on
// there, with nothing sent twice and nothing lost, and says where it found the printer.
class tst_Replug : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aScriptGoesOnWhereThePrinterCameBack_data();
    void aScriptGoesOnWhereThePrinterCameBack();
};

void tst_Replug::aScriptGoesOnWhereThePrinterCameBack_data()
{
    QTest::addColumn<int>("questions");
    QTest::newRow("back before the question is answered") << 1;
    QTest::newRow("still away at the first OK, back by the second") << 2;
}

void tst_Replug::aScriptGoesOnWhereThePrinterCameBack()
{
    QFETCH(int, questions);
    PtyMaster first;
    PtyMaster second;
    if (!first.isValid() || !second.isValid())
        QSKIP("no pseudo-terminal available");
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("lines.dmo"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("AAAA{WAIT:10}\r\nBBBB{WAIT:10}\r\nCCCC{WAIT:10}\r\nDDDD{WAIT:10}\r\n");
    file.close();
    const QString link = dir.filePath(QStringLiteral("by-id-printer"));
    QVERIFY(QFile::link(first.path(), link));

    SystemPortTerminal f(link);
    f.core.terminal.lease().setAutoReconnect(true);
    f.core.terminal.input().fileName = script;
    QByteArray beforeLoss;
    // Unplugged during the first WAIT, once AAAA has arrived: the link goes with it.
    f.pacer.onSleep = [&](int) {
        if (beforeLoss.isEmpty()) {
            beforeLoss = first.read(4, 5000);
            first.close();
            QFile::remove(link);
        }
    };
    int asked = 0;
    f.op.onMessage = [&](const TestOperator::Shown &) {
        if (++asked == questions)
            QFile::link(second.path(), link);
    };
    f.op.answers = QList<Operator::Answer>(questions, Operator::Answer::Ok);
    QVERIFY(f.core.session.SendScript_Click());

    QCOMPARE(beforeLoss, QByteArray("AAAA"));
    QCOMPARE(second.read(12, 5000), QByteArray("BBBBCCCCDDDD"));
    QCOMPARE(second.read(1, 100), QByteArray());
    QCOMPARE(f.pacer.sleeps.count(10), 4);
    QCOMPARE(asked, questions);
    const QString found =
        QStringLiteral("** Found again on %1 (port %2) **").arg(second.path(), link);
    QVERIFY2(f.transcript.contains(found), qPrintable(f.transcript));
    QCOMPARE(f.transcript.count(QLatin1String("Found again")), 1);
    if (questions > 1) {
        const QString away = QStringLiteral("the printer %1 is not connected").arg(link);
        QVERIFY2(f.transcript.contains(away), qPrintable(f.transcript));
    }
    QVERIFY(f.core.terminal.printer().isOpen());
}

QTEST_GUILESS_MAIN(tst_Replug)
#include "tst_replug.moc"

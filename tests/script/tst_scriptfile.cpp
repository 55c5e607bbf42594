#include "script/ScriptFile.h"
#include "support/SystemErrors.h"

#include <cerrno>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A script or print file read to its end, or stopped by a failure that names its cause: a
// read error, or a file that ends before the size it had when opened.
class tst_ScriptFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsToTheEndOrSaysWhyNot_data();
    void readsToTheEndOrSaysWhyNot();
};

void tst_ScriptFile::readsToTheEndOrSaysWhyNot_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("lines");
    QTest::addColumn<QString>("failure");
    const QString cut = QStringLiteral("the file ended after 65536 of its 200000 bytes (it was cut "
                                       "short while being read)");
    QTest::newRow("whole file, blocks") << "whole" << false << QString();
    QTest::newRow("whole file, lines") << "whole" << true << QString();
    QTest::newRow("cut short, blocks") << "cut" << false << cut;
    QTest::newRow("cut short, lines") << "cut" << true << cut;
    QTest::newRow("I/O error") << "mem" << false << systemError(EIO);
    // Files in /proc say they hold nothing: what they do hold is read, and no failure.
    QTest::newRow("a /proc file reporting size 0") << "proc" << false << QString();
}

void tst_ScriptFile::readsToTheEndOrSaysWhyNot()
{
    QFETCH(QString, kind);
    QFETCH(bool, lines);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("job.prn"));
    // Lines of 100 bytes, each ending in a line feed.
    QByteArray content;
    for (int i = 0; content.size() < 200000; ++i)
        content += QByteArray::number(i).rightJustified(99, '.') + '\n';
    content.truncate(200000);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    if (kind == QLatin1String("mem")) {
        path = dir.filePath(QStringLiteral("mem.prn"));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    } else if (kind == QLatin1String("proc")) {
        path = QStringLiteral("/proc/self/status");
        QFile status(path);
        QVERIFY(status.open(QIODevice::ReadOnly));
        content = status.readAll().left(20);
    }
    ScriptFile file;
    QCOMPARE(file.open(path), std::nullopt);
    QByteArray read = lines ? file.readLine() : file.readBlock(65536);
    // Another program cuts the file after its first block was read.
    if (kind == QLatin1String("cut"))
        QVERIFY(QFile::resize(path, 65536));
    while (!file.endMet())
        read += lines ? file.readLine() : file.readBlock(65536);
    QCOMPARE(file.failure().value_or(QString()), failure);
    if (kind == QLatin1String("cut"))
        QCOMPARE(read, content.left(65536));
    else if (kind == QLatin1String("proc"))
        QVERIFY(read.startsWith(content));
    else
        QCOMPARE(read, failure.isEmpty() ? content : QByteArray());
}

QTEST_GUILESS_MAIN(tst_ScriptFile)
#include "tst_scriptfile.moc"

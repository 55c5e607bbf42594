#include "link/PortPermission.h"

#include <QFileInfo>
#include <QTest>

namespace {
const QString Fixture = QStringLiteral(TEST_DATA_DIR "/ports/ttyFixture");
}

// The advice for a serial device the user may not open.
class tst_PortPermission : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void groupIsReadFromTheDeviceFile();
    void adviceNamesTheGroupToJoin_data();
    void adviceNamesTheGroupToJoin();
    void adviceForADeviceReadsItsGroup();
};

void tst_PortPermission::groupIsReadFromTheDeviceFile()
{
    const QString group = QFileInfo(Fixture).group();
    QVERIFY(!group.isEmpty());
    QCOMPARE(PortPermission::deviceGroup(Fixture), std::optional<QString>(group));
    QCOMPARE(PortPermission::deviceGroup(Fixture + QStringLiteral(".missing")), std::nullopt);
}

void tst_PortPermission::adviceNamesTheGroupToJoin_data()
{
    QTest::addColumn<std::optional<QString>>("group");
    QTest::addColumn<QString>("command");
    QTest::newRow("dialout") << std::optional<QString>(QStringLiteral("dialout"))
                             << "sudo usermod -aG dialout $USER";
    QTest::newRow("another group")
        << std::optional<QString>(QStringLiteral("uucp")) << "sudo usermod -aG uucp $USER";
    // Joining root's group is never the answer, nor a group that cannot be named.
    QTest::newRow("root") << std::optional<QString>(QStringLiteral("root")) << QString();
    QTest::newRow("unknown group") << std::optional<QString>() << QString();
}

void tst_PortPermission::adviceNamesTheGroupToJoin()
{
    QFETCH(std::optional<QString>, group);
    QFETCH(QString, command);
    const QString advice = PortPermission::advice(QStringLiteral("/dev/ttyUSB0"), group);
    QVERIFY2(advice.startsWith(QLatin1String("permission denied on /dev/ttyUSB0: ")),
             qPrintable(advice));
    if (command.isEmpty()) {
        QVERIFY2(!advice.contains(QLatin1String("usermod")), qPrintable(advice));
        QVERIFY2(advice.contains(QLatin1String("udev rule")), qPrintable(advice));
    } else {
        QVERIFY2(advice.contains(QStringLiteral("group \"%1\"").arg(*group)), qPrintable(advice));
        QVERIFY2(advice.contains(command), qPrintable(advice));
        QVERIFY2(advice.contains(QLatin1String("log in again")), qPrintable(advice));
    }
}

void tst_PortPermission::adviceForADeviceReadsItsGroup()
{
    QCOMPARE(PortPermission::adviceFor(Fixture),
             PortPermission::advice(Fixture, QFileInfo(Fixture).group()));
}

QTEST_GUILESS_MAIN(tst_PortPermission)
#include "tst_portpermission.moc"

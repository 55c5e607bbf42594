#include "cli/FleetLimits.h"

#include <QTest>

// The ports a fleet keeps in flight fit every limit the process was given: descriptors,
// threads and address space (under `prlimit --as=1G` a fleet of hundreds of ports must not
// run out of memory for its threads).
class tst_FleetLimits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void jobsFitTheLimits_data();
    void jobsFitTheLimits();
};

void tst_FleetLimits::jobsFitTheLimits_data()
{
    using FleetLimits::Limits;
    QTest::addColumn<qlonglong>("descriptors");
    QTest::addColumn<qlonglong>("processes");
    QTest::addColumn<qlonglong>("addressSpace");
    QTest::addColumn<int>("jobs");
    const qlonglong none = -1;
    const qlonglong gib = 1LL << 30;
    QTest::newRow("no limit") << none << none << none << FleetLimits::MostJobs;
    QTest::newRow("64 descriptors") << 64LL << none << none << 4;
    QTest::newRow("20 processes") << none << 20LL << none << 10;
    QTest::newRow("1 GiB of address space") << none << none << gib << 176;
    QTest::newRow("the tightest limit holds") << 1024LL << 4000LL << gib / 2 << 48;
    QTest::newRow("less than the process needs") << none << none << (100LL << 20) << 1;
    QTest::newRow("no descriptor to spare") << 10LL << none << none << 1;
}

void tst_FleetLimits::jobsFitTheLimits()
{
    QFETCH(qlonglong, descriptors);
    QFETCH(qlonglong, processes);
    QFETCH(qlonglong, addressSpace);
    QFETCH(int, jobs);
    QCOMPARE(FleetLimits::jobsFor({descriptors, processes, addressSpace}), jobs);
}

QTEST_GUILESS_MAIN(tst_FleetLimits)
#include "tst_fleetlimits.moc"

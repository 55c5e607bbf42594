#include "receipt/ReceiptPainter.h"
#include "receipt/ReceiptRenderer.h"
#include "support/BarcodeReader.h"
#include "support/ImageDifference.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString ClientsDir = QStringLiteral(TEST_DATA_DIR "/clients");

QJsonArray jobs()
{
    QFile file(ClientsDir + QStringLiteral("/manifest.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("jobs")).toArray();
}

QList<ReceiptLine> render(const QString &job)
{
    QFile file(ClientsDir + QLatin1Char('/') + job);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    ReceiptRenderer renderer;
    renderer.feed(file.readAll());
    renderer.finishLine();
    return renderer.takeLines();
}

// "rpe/feature.bin" drawn on the paper of the default model, as corvane-sim draws it.
QImage draw(const QList<ReceiptLine> &lines)
{
    return ReceiptPainter(ReceiptRenderer().format()).image(lines);
}

QString goldenPath(const QString &job)
{
    return ClientsDir + QStringLiteral("/golden/") +
           QString(job).replace(QLatin1String(".bin"), QLatin1String(".png"));
}

} // namespace

// Receipts that three point-of-sale client libraries really send: each is drawn as its golden
// image shows it, and every barcode and QR code in it reads back as the value sent.
// CORVANE_UPDATE_REFERENCE=1 writes the golden images (tools/golden-receipts).
class tst_ClientJobs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void drawsEachJobAsItsGoldenImage_data();
    void drawsEachJobAsItsGoldenImage();
    void everySymbolSentReadsBackAsItsValue_data();
    void everySymbolSentReadsBackAsItsValue();
};

void tst_ClientJobs::initTestCase()
{
    QVERIFY2(jobs().size() >= 3, "no client jobs in tests/data/clients/manifest.json");
}

void tst_ClientJobs::drawsEachJobAsItsGoldenImage_data()
{
    QTest::addColumn<QString>("job");
    for (const QJsonValue &job : jobs()) {
        const QString path = job.toObject().value(QLatin1String("job")).toString();
        QTest::newRow(qPrintable(path)) << path;
    }
}

void tst_ClientJobs::drawsEachJobAsItsGoldenImage()
{
    QFETCH(QString, job);
    const QImage drawn = draw(render(job));
    QVERIFY(!drawn.isNull());
    const QString golden = goldenPath(job);
    if (qEnvironmentVariableIntValue("CORVANE_UPDATE_REFERENCE")) {
        QVERIFY(QDir().mkpath(QFileInfo(golden).path()));
        QVERIFY(drawn.save(golden));
    }
    const QImage reference(golden);
    QVERIFY2(!reference.isNull(), qPrintable(golden));
    // A line more or less, or a line broken elsewhere, changes the height.
    QCOMPARE(drawn.size(), reference.size());
    const qsizetype differing = differingPixels(drawn, reference);
    if (differing > drawn.width() * drawn.height() / 1000) {
        const QString kept = QDir::temp().filePath(QFileInfo(golden).fileName());
        drawn.save(kept);
        QFAIL(qPrintable(QStringLiteral("%1 pixels differ; drawn as %2").arg(differing).arg(kept)));
    }
}

void tst_ClientJobs::everySymbolSentReadsBackAsItsValue_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QStringList>("values");
    for (const QJsonValue &value : jobs()) {
        const QJsonObject job = value.toObject();
        QStringList values;
        for (const QJsonValue &symbol : job.value(QLatin1String("symbols")).toArray()) {
            // zbar reads no PDF417; it gives GS1-128 as the element string, without the
            // brackets written around the application identifiers.
            const QString symbology = symbol[QLatin1String("symbology")].toString();
            QString value = symbol[QLatin1String("value")].toString();
            if (symbology == QLatin1String("GS1-128"))
                value.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
            if (symbology != QLatin1String("PDF417"))
                values << value;
        }
        if (!values.isEmpty())
            QTest::newRow(qPrintable(job.value(QLatin1String("job")).toString()))
                << job.value(QLatin1String("job")).toString() << values;
    }
}

void tst_ClientJobs::everySymbolSentReadsBackAsItsValue()
{
    QFETCH(QString, job);
    QFETCH(QStringList, values);
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        QSKIP("zbarimg (Debian's zbar-tools, installed by tools/deps) is missing");
    // A client may print one symbol right under another (one prints its PDF417 under its QR
    // code with no feed between), which no reader takes apart: each picture is read alone
    // as well as the whole receipt.
    const QList<ReceiptLine> lines = render(job);
    QStringList read;
    for (const QString &line : barcodesIn(draw(lines)))
        read << line.section(QLatin1Char(':'), 1);
    for (const ReceiptLine &line : lines) {
        if (line.kind == ReceiptLine::Kind::Image) {
            for (const QString &symbol : barcodesIn(draw({line})))
                read << symbol.section(QLatin1Char(':'), 1);
        }
    }
    for (const QString &value : values)
        QVERIFY2(read.contains(value), qPrintable(value + QStringLiteral(" not read; read: ") +
                                                  read.join(QStringLiteral(", "))));
}

QTEST_MAIN(tst_ClientJobs)
#include "tst_clientjobs.moc"

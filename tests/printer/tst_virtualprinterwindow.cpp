#include "link/SystemPorts.h"
#include "printer/VirtualPrinter.h"
#include "support/TestOperator.h"
#include "ui/printer/ReceiptView.h"
#include "ui/printer/VirtualPrinterWindow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// The Virtual Printer window: its paper and the check boxes that set the printer's state.
class tst_VirtualPrinterWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void paperShowsPrintedLinesNewestAtTheBottom();
    void checkBoxesSetThePrinterAndFollowIt_data();
    void checkBoxesSetThePrinterAndFollowIt();
    void showsItselfTheFirstTimeTheSimPortOpens();
    void savesTheCurrentReceipt_data();
    void savesTheCurrentReceipt();
    void assistiveTechnologyReadsThePaper();
    void aFloodOfWritesIsOneUpdateAndKeepsTheLineLimit();
    void opensBesideTheMainWindowWhereItFits_data();
    void opensBesideTheMainWindowWhereItFits();
};

void tst_VirtualPrinterWindow::paperShowsPrintedLinesNewestAtTheBottom()
{
    VirtualPrinter printer;
    printer.receive("Before\n");
    VirtualPrinterWindow window(printer);
    auto *paper = window.findChild<ReceiptView *>(QStringLiteral("paper"));
    QVERIFY(paper);
    printer.receive("\x1b"
                    "a\x01"
                    "Corvane\r\nTotal 9.95");
    printer.receive("\n");
    for (int i = 0; i < 40; ++i)
        printer.receive(QByteArray::number(i) + '\n');
    const QStringList lines = paper->plainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(0, 3), QStringList({"Before", "Corvane", "Total 9.95"}));
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("39"));
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    printer.receive("Last\n");
    QCOMPARE(paper->verticalScrollBar()->value(), paper->verticalScrollBar()->maximum());
    QVERIFY(paper->verticalScrollBar()->maximum() > 0);
}

void tst_VirtualPrinterWindow::checkBoxesSetThePrinterAndFollowIt_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("cover") << "coverOpen" << QByteArray("\x05\x08");
    QTest::newRow("paper low") << "paperLow" << QByteArray("\x05\x03");
    QTest::newRow("paper out") << "paperOut" << QByteArray("\x05\x04");
    QTest::newRow("drawer 1") << "drawer1Open" << QByteArray("\x05\x01");
    QTest::newRow("drawer 2") << "drawer2Open" << QByteArray("\x05\x02");
}

void tst_VirtualPrinterWindow::checkBoxesSetThePrinterAndFollowIt()
{
    QFETCH(QString, box);
    QFETCH(QByteArray, query);
    VirtualPrinter printer;
    QByteArray answers;
    connect(&printer, &VirtualPrinter::answered, this, [&](const QByteArray &a) { answers += a; });
    VirtualPrinterWindow window(printer);
    auto *check = window.findChild<QCheckBox *>(box);
    QVERIFY(check);
    QVERIFY(!check->isChecked());
    check->click();
    printer.receive(query);
    QCOMPARE(answers, "\x15" + query.mid(1));
    check->click();
    printer.receive(query);
    QCOMPARE(answers.mid(2), "\x06" + query.mid(1));

    // A change made elsewhere (the command line, a test) shows in the box.
    printer.setCoverOpen(true);
    printer.setPaperLow(true);
    printer.setPaperOut(true);
    printer.setDrawerOpen(1, true);
    printer.setDrawerOpen(2, true);
    QVERIFY(check->isChecked());
}

void tst_VirtualPrinterWindow::showsItselfTheFirstTimeTheSimPortOpens()
{
    SystemPorts ports;
    QWidget mainWindow;
    VirtualPrinterWindow::showOnFirstOpen(ports, &mainWindow);
    QVERIFY(!mainWindow.findChild<VirtualPrinterWindow *>());
    auto backend = ports.create(QStringLiteral("SIM"));
    backend->open(QStringLiteral("baud=19200 parity=N data=8 stop=1"));
    const auto windows = mainWindow.findChildren<VirtualPrinterWindow *>();
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows.first()->isVisible());
    QVERIFY(windows.first()->isWindow());
    QCOMPARE(windows.first()->windowTitle(), QStringLiteral("Virtual Printer"));

    windows.first()->close();
    backend->close();
    backend = ports.create(QStringLiteral("SIM"));
    backend->open(QString());
    QCOMPARE(mainWindow.findChildren<VirtualPrinterWindow *>().size(), 1);
    QVERIFY(!windows.first()->isVisible());

    backend->write("Shown\n");
    auto *paper = windows.first()->findChild<ReceiptView *>(QStringLiteral("paper"));
    QVERIFY(paper->plainText().startsWith(QStringLiteral("Shown")));
}

void tst_VirtualPrinterWindow::savesTheCurrentReceipt_data()
{
    // The chosen filter gives the format, and its extension to a name typed without one.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("written");
    QTest::newRow("PNG") << "receipt.png" << 0 << "receipt.png";
    QTest::newRow("PDF") << "receipt.PDF" << 1 << "receipt.PDF";
    QTest::newRow("PDF, no extension") << "receipt" << 1 << "receipt.pdf";
    QTest::newRow("PNG, no extension") << "receipt" << 0 << "receipt.png";
}

void tst_VirtualPrinterWindow::savesTheCurrentReceipt()
{
    QFETCH(QString, name);
    QFETCH(int, filter);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(written);
    VirtualPrinter printer;
    VirtualPrinterWindow window(printer);
    auto *save = window.findChild<QPushButton *>(QStringLiteral("saveReceipt"));
    QVERIFY(save);
    QVERIFY(!save->isEnabled());
    TestOperator op;
    window.setOperator(&op);
    QVERIFY(save->isEnabled());

    // The first receipt is cut off; the second, three lines long, is saved.
    printer.receive(QByteArray("Old receipt\n\n\n\n\x1dV\x01", 19));
    printer.receive("\x1b"
                    "a\x01\x1b!\x38"
                    "CORVANE\n\x1b!\x01"
                    "Thank you\n");
    printer.receive("\x1dV1");
    op.files = {std::nullopt, dir.filePath(name)};
    op.filter = filter;
    save->click();
    QCOMPARE(op.requests.size(), 1);
    QVERIFY(op.requests.first().save);
    QVERIFY(op.requests.first().filter.contains(QLatin1String("*.pdf")));
    QVERIFY(!QFile::exists(path));
    save->click();
    QVERIFY(op.shown.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    if (filter == 0) {
        const QImage image = QImage::fromData(file.readAll(), "PNG");
        const ReceiptPainter &painter =
            window.findChild<ReceiptView *>(QStringLiteral("paper"))->receiptPainter();
        QCOMPARE(image.width(), painter.paperWidth());
        // Margin, the 48-dot title, the 30-dot line, the upper half of the cut.
        QCOMPARE(image.height(), ReceiptPainter::Margin + 48 + 30 + ReceiptRenderer::CutHeight / 2);
    } else {
        QVERIFY(file.readAll().startsWith("%PDF"));
    }

    // A path that cannot be written is reported.
    op.files = {dir.filePath(QStringLiteral("missing/receipt.png"))};
    save->click();
    QCOMPARE(op.shown.size(), 1);
    QVERIFY(op.shown.first().text.startsWith(QLatin1String("Cannot save")));
}

void tst_VirtualPrinterWindow::assistiveTechnologyReadsThePaper()
{
    VirtualPrinter printer;
    VirtualPrinterWindow window(printer);
    window.show();
    auto *view = window.findChild<ReceiptView *>(QStringLiteral("paper"));
    QAccessibleInterface *paper = QAccessible::queryAccessibleInterface(view);
    QVERIFY(paper);
    QCOMPARE(paper->text(QAccessible::Name), QStringLiteral("Receipt paper"));
    QCOMPARE(paper->text(QAccessible::Description), QString());
    // The text follows the paper as it prints, drawn lines and all.
    printer.receive(QByteArray("\x1b!\x38TOTAL 9.99\n\x1b!\x00Thank you\n", 27));
    QCOMPARE(paper->text(QAccessible::Description).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{"TOTAL 9.99", "Thank you"}));
}

void tst_VirtualPrinterWindow::aFloodOfWritesIsOneUpdateAndKeepsTheLineLimit()
{
    VirtualPrinter printer;
    VirtualPrinterWindow window(printer);
    window.resize(700, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *paper = window.findChild<ReceiptView *>(QStringLiteral("paper"));
    // Frames at every event pass, so that the test needs no clock.
    paper->setFrameInterval(0);
    PaintCounter counter;
    paper->viewport()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;
    QSignalSpy ranges(paper->verticalScrollBar(), &QScrollBar::rangeChanged);
    const int lines = ReceiptView::ShownLines + 1000;
    for (int i = 0; i < lines; ++i)
        printer.receive(QByteArray::number(i) + '\n');
    QCOMPARE(counter.paints, 0);
    QCOMPARE(ranges.size(), 0);
    // The frame runs at one event pass and the repaint it asks for at a later one.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 1);
    QCOMPARE(ranges.size(), 1);
    QCOMPARE(paper->lineCount(), ReceiptView::ShownLines);
    const QStringList text = paper->plainText().split(QLatin1Char('\n'));
    QCOMPARE(text.first(), QStringLiteral("1000"));
    QCOMPARE(text.at(text.size() - 2), QString::number(lines - 1));
    QCOMPARE(paper->verticalScrollBar()->value(), paper->verticalScrollBar()->maximum());
}

void tst_VirtualPrinterWindow::opensBesideTheMainWindowWhereItFits_data()
{
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("room on the right")
        << QRect(10, 20, 700, 460) << QRect(0, 0, 1920, 1080) << QPoint(717, 20);
    QTest::newRow("room only on the left")
        << QRect(1000, 20, 700, 460) << QRect(0, 0, 1920, 1080) << QPoint(322, 20);
    // Neither side: against the screen's right edge, leaving the main window's left part
    // (where the operator types) in view.
    QTest::newRow("narrow screen")
        << QRect(7, 7, 704, 457) << QRect(0, 0, 1280, 900) << QPoint(610, 7);
    QTest::newRow("narrow and short screen")
        << QRect(7, 300, 704, 457) << QRect(0, 0, 1280, 700) << QPoint(610, 120);
}

void tst_VirtualPrinterWindow::opensBesideTheMainWindowWhereItFits()
{
    QFETCH(QRect, main);
    QFETCH(QRect, screen);
    QFETCH(QPoint, placed);
    const QSize size(670, 580);
    const QPoint at = VirtualPrinterWindow::placeBeside(main, size, screen);
    QCOMPARE(at, placed);
    QVERIFY(screen.contains(QRect(at, size)));
}

QTEST_MAIN(tst_VirtualPrinterWindow)
#include "tst_virtualprinterwindow.moc"

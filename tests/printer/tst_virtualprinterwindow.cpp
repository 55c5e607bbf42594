/*
 * Tests the Virtual Printer window against a real VirtualPrinter. Each test feeds the printer
 * bytes through receive(), then checks the window's ReceiptView named "paper", its check boxes,
 * its save button or its static placement helpers. Child widgets are found by object name, so
 * those names are part of what is tested. Saving goes through a TestOperator set on the window: it
 * supplies the file names and type filter that a save asks for, and it records the requests and
 * the messages shown. PaintCounter and darkPixels measure repaints and ink on saved images.
 */
#include "link/SystemPorts.h"
#include "printer/VirtualPrinter.h"
#include "support/SystemErrors.h"
#include "support/TestOperator.h"
#include "ui/printer/ReceiptView.h"
#include "ui/printer/VirtualPrinterWindow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // Paint events seen so far; tests reset it to zero after the window's first paints, so only
    // later repaints are counted.
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes every event on to the widget, so counting never stops or changes
        // its painting.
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
    void savesTheReceiptOnThePaper_data();
    void savesTheReceiptOnThePaper();
    void withNothingPrintedNothingIsSaved_data();
    void withNothingPrintedNothingIsSaved();
    void theFileNameGivesTheFormat_data();
    void theFileNameGivesTheFormat();
    void aFileThatCannotBeWrittenIsNamedWithItsCause_data();
    void aFileThatCannotBeWrittenIsNamedWithItsCause();
    void assistiveTechnologyReadsThePaper();
    void aFloodOfWritesIsOneUpdateAndKeepsTheLineLimit();
    void opensBesideTheMainWindowWhereItFits_data();
    void opensBesideTheMainWindowWhereItFits();
};

void tst_VirtualPrinterWindow::paperShowsPrintedLinesNewestAtTheBottom()
{
    VirtualPrinter printer;
    // Printed before the window exists, so the paper must also show what the printer already
    // holds, not only later output.
    printer.receive("Before\n");
    VirtualPrinterWindow window(printer);
    auto *paper = window.findChild<ReceiptView *>(QStringLiteral("paper"));
    QVERIFY(paper);
    // The literal is split because 'a' and 'C' are hex digits and would otherwise extend the
    // preceding escape. The control bytes and the "\r\n" leave no text of their own, as the
    // three-line comparison below shows.
    printer.receive("\x1b"
                    "a\x01"
                    "Corvane\r\nTotal 9.95");
    printer.receive("\n");
    for (int i = 0; i < 40; ++i)
        printer.receive(QByteArray::number(i) + '\n');
    const QStringList lines = paper->plainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(0, 3), QStringList({"Before", "Corvane", "Total 9.95"}));
    // The text ends in a newline, so the last split element is empty and the newest printed line
    // is at size() - 2.
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("39"));
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    printer.receive("Last\n");
    QCOMPARE(paper->verticalScrollBar()->value(), paper->verticalScrollBar()->maximum());
    // Without a nonzero maximum the previous check could pass as 0 == 0 with nothing to scroll.
    QVERIFY(paper->verticalScrollBar()->maximum() > 0);
}

// Each row pairs a check box's object name with a two-byte status query sent to the printer.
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
    // While the box is set, the answer is 0x15 followed by the query's second byte; when cleared,
    // it is 0x06 followed by that byte.
    check->click();
    printer.receive(query);
    QCOMPARE(answers, "\x15" + query.mid(1));
    // mid(2) skips the first two-byte answer so only the reply after unchecking is compared.
    check->click();
    printer.receive(query);
    QCOMPARE(answers.mid(2), "\x06" + query.mid(1));

    // A change made elsewhere (the command line, a test) shows in the box.
    printer.setCoverOpen(true);
    // All five states are set, so whichever box this row tests is covered; the box must follow the
    // printer's setters without being clicked.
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
    // Only installs the hook; no window may exist until a SIM backend is opened.
    VirtualPrinterWindow::showOnFirstOpen(ports, &mainWindow);
    QVERIFY(!mainWindow.findChild<VirtualPrinterWindow *>());
    auto backend = ports.create(QStringLiteral("SIM"));
    // The window becomes a child of mainWindow yet is a top-level window (isWindow), and is shown
    // on this first open.
    backend->open(QStringLiteral("baud=19200 parity=N data=8 stop=1"));
    const auto windows = mainWindow.findChildren<VirtualPrinterWindow *>();
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows.first()->isVisible());
    QVERIFY(windows.first()->isWindow());
    QCOMPARE(windows.first()->windowTitle(), QStringLiteral("Virtual Printer"));

    // After the window is closed, a second open with empty settings must neither create another
    // window nor show the closed one again.
    windows.first()->close();
    backend->close();
    backend = ports.create(QStringLiteral("SIM"));
    backend->open(QString());
    QCOMPARE(mainWindow.findChildren<VirtualPrinterWindow *>().size(), 1);
    QVERIFY(!windows.first()->isVisible());

    // Output still reaches the hidden window's paper, so nothing printed while it is closed is
    // lost.
    backend->write("Shown\n");
    auto *paper = windows.first()->findChild<ReceiptView *>(QStringLiteral("paper"));
    QVERIFY(paper->plainText().startsWith(QStringLiteral("Shown")));
}

namespace {

// The two receipts of the save tests: a cut-off title and line, 48 + 30 dots of paper.
const QByteArray OldReceipt("Old receipt\n\n\n\n\x1dV\x01", 19);
// Split for the same hex-digit reason: "CORVANE" begins with a hex digit that would join the
// "\x38" escape.
const QByteArray TitleAndLine("\x1b"
                              "a\x01\x1b!\x38"
                              "CORVANE\n\x1b!\x01"
                              "Thank you\n");

// Ink on an image: pixels darker than the paper.
int darkPixels(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    }
    return dark;
}

// Gives each save test a printer, its window and an operator already wired to it, along with the
// window's save button.
struct SaveFixture
{
    SaveFixture()
    {
        // Set before any click so the save button asks this operator for file names and reports to
        // it.
        window.setOperator(&op);
        save = window.findChild<QPushButton *>(QStringLiteral("saveReceipt"));
    }
    const ReceiptPainter &painter() const
    {
        // The paper's painter supplies the paper width that saved images must match.
        return window.findChild<ReceiptView *>(QStringLiteral("paper"))->receiptPainter();
    }

    VirtualPrinter printer;
    // Declared after printer, so printer is already constructed when the window is built on it;
    // reordering these members would hand the window an unconstructed printer.
    VirtualPrinterWindow window{printer};
    TestOperator op;
    QPushButton *save = nullptr;
};

} // namespace

void tst_VirtualPrinterWindow::savesTheReceiptOnThePaper_data()
{
    // What was printed, and the height of the receipt saved: the margin, its lines, and
    // either the upper half of the cut that ends it or the bottom margin.
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<int>("height");
    // Only the receipt after OldReceipt's cut is saved: the top margin, 48 dots for the title, 30
    // for the line, and half the cut's height.
    const int cutOff = ReceiptPainter::Margin + 48 + 30 + ReceiptRenderer::CutHeight / 2;
    QTest::newRow("just cut") << OldReceipt + TitleAndLine + "\x1dV1" << cutOff;
    // Feeds and an empty cut after the last cut add nothing, so these rows keep the cutOff height.
    QTest::newRow("cut, then a feed") << OldReceipt + TitleAndLine + "\x1dV1\n" << cutOff;
    QTest::newRow("cut, then feeds and an empty cut")
        << OldReceipt + TitleAndLine + "\x1dV1\n\n\x1dV1\n"
        << cutOff;
    // No cut ends the receipt yet, so it closes with a bottom margin instead of half a cut.
    QTest::newRow("being printed")
        << OldReceipt + TitleAndLine << ReceiptPainter::Margin + 48 + 30 + ReceiptPainter::Margin;
    // The feed after the old cut becomes 30 blank dots at the top of the new receipt, so the
    // height grows to Margin + 30 + 48 + 30 + Margin.
    QTest::newRow("being printed after a cut")
        << OldReceipt + "\n" + TitleAndLine
        << ReceiptPainter::Margin + 30 + 48 + 30 + ReceiptPainter::Margin;
}

void tst_VirtualPrinterWindow::savesTheReceiptOnThePaper()
{
    QFETCH(QByteArray, printed);
    QFETCH(int, height);
    QTemporaryDir dir;
    SaveFixture f;
    f.printer.receive(printed);
    const QString path = dir.filePath(QStringLiteral("receipt.png"));
    f.op.files = {path};
    f.save->click();
    // An empty message list is how success shows; any failure would be reported through the
    // operator.
    QCOMPARE(f.op.texts(), QStringList());
    const QImage image(path, "PNG");
    QCOMPARE(image.width(), f.painter().paperWidth());
    QCOMPARE(image.height(), height);
    // The title's and the line's characters are on it, not blank paper.
    QVERIFY2(darkPixels(image) > 500, qPrintable(QString::number(darkPixels(image))));
}

void tst_VirtualPrinterWindow::withNothingPrintedNothingIsSaved_data()
{
    QTest::addColumn<QByteArray>("printed");
    QTest::newRow("nothing") << QByteArray();
    // Only feeds and cuts, so no printed content exists and nothing may be saved.
    QTest::newRow("feeds and cuts") << QByteArray("\n\n\x1dV1\n\x1bJ\x40\x1dV1\n");
}

void tst_VirtualPrinterWindow::withNothingPrintedNothingIsSaved()
{
    QFETCH(QByteArray, printed);
    QTemporaryDir dir;
    SaveFixture f;
    f.printer.receive(printed);
    f.op.files = {dir.filePath(QStringLiteral("receipt.png"))};
    f.save->click();
    // No file request at all: the empty paper is detected before any file name is asked for.
    QCOMPARE(f.op.requests.size(), 0);
    QCOMPARE(f.op.texts(), QStringList{"There is no receipt to save: nothing has been printed on "
                                       "the paper yet."});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void tst_VirtualPrinterWindow::theFileNameGivesTheFormat_data()
{
    // A name ending in .png or .pdf keeps its name and gets that format, whatever the type
    // box says; any other name gets the chosen type and its extension.
    QTest::addColumn<QString>("name");
    // The filter index picks the type: 0 for PNG and 1 for PDF in these rows.
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("pdf");
    QTest::newRow("png, PNG chosen") << "receipt.png" << 0 << "receipt.png" << false;
    QTest::newRow("pdf, PDF chosen") << "receipt.pdf" << 1 << "receipt.pdf" << true;
    QTest::newRow("pdf, PNG chosen") << "x.pdf" << 0 << "x.pdf" << true;
    QTest::newRow("png, PDF chosen") << "x.png" << 1 << "x.png" << false;
    QTest::newRow("PDF in capitals, PNG chosen") << "receipt.PDF" << 0 << "receipt.PDF" << true;
    QTest::newRow("no extension, PDF chosen") << "receipt" << 1 << "receipt.pdf" << true;
    QTest::newRow("no extension, PNG chosen") << "receipt" << 0 << "receipt.png" << false;
    // An unknown extension is kept, and the chosen type's extension is added after it.
    QTest::newRow("another extension") << "receipt.txt" << 1 << "receipt.txt.pdf" << true;
    // A trailing dot yields "receipt.png", not "receipt..png".
    QTest::newRow("a dot at the end") << "receipt." << 0 << "receipt.png" << false;
}

void tst_VirtualPrinterWindow::theFileNameGivesTheFormat()
{
    QFETCH(QString, name);
    QFETCH(int, filter);
    QFETCH(QString, written);
    QFETCH(bool, pdf);
    QTemporaryDir dir;
    SaveFixture f;
    // The button is enabled before anything is printed; the empty case is handled by the message
    // above instead.
    QVERIFY(f.save->isEnabled());
    f.printer.receive(OldReceipt + TitleAndLine);
    f.op.files = {dir.filePath(name)};
    f.op.filter = filter;
    f.save->click();
    QCOMPARE(f.op.requests.size(), 1);
    QVERIFY(f.op.requests.first().save);
    // The save request is for saving, and its filter offers PDF.
    QVERIFY(f.op.requests.first().filter.contains(QLatin1String("*.pdf")));
    QCOMPARE(f.op.texts(), QStringList());
    // Exactly one file exists, with the expected name, so no second file was written under the
    // typed name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    QFile file(dir.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    if (pdf) {
        // A PDF file begins with the "%PDF" signature.
        QVERIFY(content.startsWith("%PDF"));
    } else {
        const QImage image = QImage::fromData(content, "PNG");
        QCOMPARE(image.height(), ReceiptPainter::Margin + 48 + 30 + ReceiptPainter::Margin);
    }
}

void tst_VirtualPrinterWindow::aFileThatCannotBeWrittenIsNamedWithItsCause_data()
{
    // A name in a missing folder, or a link to a device that is always full.
    QTest::addColumn<QString>("name");
    // full makes the path a symbolic link to /dev/full; the other rows fail on the path itself.
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing folder, PNG") << "missing/receipt.png" << false << systemError(ENOENT);
    QTest::newRow("missing folder, PDF") << "missing/receipt.pdf" << false << systemError(ENOENT);
    QTest::newRow("a file for a folder") << "file/receipt.png" << false << systemError(ENOTDIR);
    QTest::newRow("full device, PNG") << "full.png" << true << systemError(ENOSPC);
    QTest::newRow("full device, PDF") << "full.pdf" << true << systemError(ENOSPC);
}

void tst_VirtualPrinterWindow::aFileThatCannotBeWrittenIsNamedWithItsCause()
{
    QFETCH(QString, name);
    QFETCH(bool, full);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // An empty regular file named "file", so "file/receipt.png" puts a file where a folder is
    // expected and fails with ENOTDIR.
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    if (full) {
        // A fault that replaced the link's target by a new file would, for root, replace the
        // system's /dev/full.
        if (::geteuid() == 0)
            QSKIP("run as an unprivileged user: /dev/full is not risked as root");
        // Rows that need /dev/full are skipped where it cannot be written, instead of failing.
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
            QSKIP("no writable /dev/full here");
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    }
    SaveFixture f;
    f.printer.receive(TitleAndLine);
    f.op.files = {path};
    f.save->click();
    // Exactly one message, with an exclamation icon, naming both the path and the system's error
    // text.
    QCOMPARE(f.op.shown.size(), 1);
    QCOMPARE(f.op.shown.first().icon, Operator::Icon::Exclamation);
    QCOMPARE(f.op.shown.first().text,
             QStringLiteral("Cannot save the receipt to %1: %2").arg(path, cause));
    // A device is written in place, never replaced.
    if (full)
        QVERIFY(QFileInfo(path).isSymLink() && !QFileInfo(QStringLiteral("/dev/full")).isFile());
}

void tst_VirtualPrinterWindow::assistiveTechnologyReadsThePaper()
{
    VirtualPrinter printer;
    VirtualPrinterWindow window(printer);
    window.show();
    auto *view = window.findChild<ReceiptView *>(QStringLiteral("paper"));
    // The paper's accessible interface is queried as assistive technology would see it.
    QAccessibleInterface *paper = QAccessible::queryAccessibleInterface(view);
    QVERIFY(paper);
    QCOMPARE(paper->text(QAccessible::Name), QStringLiteral("Receipt paper"));
    // Nothing printed yet, so the description is empty.
    QCOMPARE(paper->text(QAccessible::Description), QString());
    // The text follows the paper as it prints, drawn lines and all.
    printer.receive(QByteArray("\x1b!\x38TOTAL 9.99\n\x1b!\x00Thank you\n", 27));
    // SkipEmptyParts drops blank lines, so only the two printed lines are compared, without their
    // formatting bytes.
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
    // The first paints after showing are flushed before the counter is reset, so they are not
    // counted.
    QCoreApplication::processEvents();
    counter.paints = 0;
    QSignalSpy ranges(paper->verticalScrollBar(), &QScrollBar::rangeChanged);
    // 1000 more lines than the paper shows, numbered 0 to lines - 1, so the oldest 1000 must be
    // dropped and "1000" becomes the first line.
    const int lines = ReceiptView::ShownLines + 1000;
    for (int i = 0; i < lines; ++i)
        printer.receive(QByteArray::number(i) + '\n');
    // The receive loop never returns to the event loop, so no paint or range change may happen
    // during it.
    QCOMPARE(counter.paints, 0);
    QCOMPARE(ranges.size(), 0);
    // The frame runs at one event pass and the repaint it asks for at a later one.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    // The whole flood produces a single repaint and a single scroll range change.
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
    // main is the main window's frame, screen the available area, and placed the expected top-left
    // corner of a 670 × 580 window.
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("placed");
    // 717 lies 8 pixels past main's right() of 709; the y stays at main's 20.
    QTest::newRow("room on the right")
        << QRect(10, 20, 700, 460) << QRect(0, 0, 1920, 1080) << QPoint(717, 20);
    // No room on the right (1700 + 670 > 1920), so x is 1000 − 670 − 8 = 322.
    QTest::newRow("room only on the left")
        << QRect(1000, 20, 700, 460) << QRect(0, 0, 1920, 1080) << QPoint(322, 20);
    // Neither side: against the screen's right edge, leaving the main window's left part
    // (where the operator types) in view.
    QTest::newRow("narrow screen")
        << QRect(7, 7, 704, 457) << QRect(0, 0, 1280, 900) << QPoint(610, 7);
    // 300 + 580 would pass 700, so y is raised to 700 − 580 = 120.
    QTest::newRow("narrow and short screen")
        << QRect(7, 300, 704, 457) << QRect(0, 0, 1280, 700) << QPoint(610, 120);
}

void tst_VirtualPrinterWindow::opensBesideTheMainWindowWhereItFits()
{
    QFETCH(QRect, main);
    QFETCH(QRect, screen);
    QFETCH(QPoint, placed);
    const QSize size(670, 580);
    // placeBeside is a static calculation on rectangles, so no window or screen is needed.
    const QPoint at = VirtualPrinterWindow::placeBeside(main, size, screen);
    QCOMPARE(at, placed);
    // Whatever the case, the placed window must lie wholly on the screen.
    QVERIFY(screen.contains(QRect(at, size)));
}

QTEST_MAIN(tst_VirtualPrinterWindow)
#include "tst_virtualprinterwindow.moc"

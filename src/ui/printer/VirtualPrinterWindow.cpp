/*
 * Shows the virtual printer's paper and state in a window, and lets the operator flip its cover,
 * paper and drawer switches. The constructor replays the paper already printed into a ReceiptView.
 * After that, each later printed chunk goes to the view and each stateChanged goes to showState,
 * which brings the check boxes and the status line in line with the printer. Check box toggles go
 * straight to the printer's setters. Saving a receipt needs an Operator, which supplies the file
 * dialog and the error messages. windowFor keeps one window per main window, found by object name,
 * and both showOnFirstOpen and showAgain go through it.
 */
#include "ui/printer/VirtualPrinterWindow.h"

#include "link/SystemPorts.h"
#include "printer/VirtualPrinter.h"
#include "terminal/Operator.h"
#include "ui/printer/ReceiptView.h"
#include "widgets/Placement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long after opening on its own an activation of the window is the window system's,
// not the operator's.
constexpr int GiveBackMs = 500;

// setChecked runs here, before the constructor connects toggled, so giving a box its initial state
// does not write back to the printer.
QCheckBox *stateBox(const QString &text, const char *name, bool checked, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

// A save target whose extension has been settled, and whether it is written as PDF rather than
// PNG.
struct ReceiptFile
{
    QString path;
    bool pdf = false;
};

// The file a receipt is saved to and its format. A name ending in .png or .pdf (in any
// letter case) is saved in that format, whatever the type box says, so that the content
// always matches the name; any other name gets the chosen type's extension added.
ReceiptFile receiptFile(const QString &chosen, bool pdfChosen)
{
    // For example, "Receipt.PDF" is kept as a PDF. "notes.txt" with PNG chosen becomes
    // "notes.txt.png". "receipt." with PDF chosen has an empty suffix, loses its dot and becomes
    // "receipt.pdf".
    const QString suffix = QFileInfo(chosen).suffix();
    if (suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return {chosen, true};
    if (suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
        return {chosen, false};
    QString path = chosen;
    // "receipt." gets one dot, not two.
    if (path.endsWith(QLatin1Char('.')))
        path.chop(1);
    path += pdfChosen ? QStringLiteral(".pdf") : QStringLiteral(".png");
    return {path, pdfChosen};
}

} // namespace

VirtualPrinterWindow::VirtualPrinterWindow(VirtualPrinter &printer, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_printer(printer)
{
    setObjectName(QStringLiteral("VirtualPrinterWindow"));
    setWindowTitle(QStringLiteral("Virtual Printer"));
    // It opens beside the main window while the operator is typing there: it must not take
    // the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);

    // The paper is as wide as the model's roll; what was printed before the window opened
    // is printed onto it first.
    m_paper = new ReceiptView(PaperFormat::forModel(printer.model()), this);
    m_paper->setObjectName(QStringLiteral("paper"));
    // A few lines at least; a small screen scrolls the rest.
    m_paper->setMinimumHeight(6 * ReceiptRenderer::DefaultSpacing);
    // The view is filled with the history before the printed signal is connected below, so the
    // same bytes are not shown twice.
    m_paper->print(printer.paperRaw());

    m_save = new QPushButton(QStringLiteral("&Save Receipt..."), this);
    m_save->setObjectName(QStringLiteral("saveReceipt"));
    // Stays disabled until setOperator supplies an Operator, since saving needs its dialogs.
    m_save->setEnabled(false);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));

    m_cover = stateBox(QStringLiteral("&Cover open"), "coverOpen", printer.coverOpen(), this);
    m_paperLow = stateBox(QStringLiteral("Paper &low"), "paperLow", printer.paperLow(), this);
    m_paperOut = stateBox(QStringLiteral("Paper &out"), "paperOut", printer.paperOut(), this);
    m_drawer1 =
        stateBox(QStringLiteral("Drawer &1 open"), "drawer1Open", printer.drawerOpen(1), this);
    m_drawer2 =
        stateBox(QStringLiteral("Drawer &2 open"), "drawer2Open", printer.drawerOpen(2), this);

    auto *boxes = new QGridLayout;
    boxes->addWidget(m_cover, 0, 0);
    boxes->addWidget(m_paperLow, 0, 1);
    boxes->addWidget(m_paperOut, 0, 2);
    boxes->addWidget(m_drawer1, 1, 0);
    boxes->addWidget(m_drawer2, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_paper, 1);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_save);
    layout->addLayout(statusRow);
    layout->addLayout(boxes);

    // The lambdas capture the printer, not the window. Because this window is their context
    // object, the connections end when the window is destroyed.
    VirtualPrinter *p = &m_printer;
    connect(m_cover, &QCheckBox::toggled, this, [p](bool on) { p->setCoverOpen(on); });
    connect(m_paperLow, &QCheckBox::toggled, this, [p](bool on) { p->setPaperLow(on); });
    connect(m_paperOut, &QCheckBox::toggled, this, [p](bool on) { p->setPaperOut(on); });
    connect(m_drawer1, &QCheckBox::toggled, this, [p](bool on) { p->setDrawerOpen(1, on); });
    connect(m_drawer2, &QCheckBox::toggled, this, [p](bool on) { p->setDrawerOpen(2, on); });
    connect(p, &VirtualPrinter::printed, this,
            [this](const QByteArray &raw) { m_paper->print(raw); });
    connect(p, &VirtualPrinter::stateChanged, this, &VirtualPrinterWindow::showState);
    connect(m_save, &QPushButton::clicked, this, &VirtualPrinterWindow::saveReceipt);
    // Fills in the status line; the boxes already got their states from stateBox.
    showState();
}

void VirtualPrinterWindow::setOperator(Operator *op)
{
    m_operator = op;
    m_save->setEnabled(op != nullptr);
}

void VirtualPrinterWindow::saveReceipt()
{
    if (!m_operator)
        return;
    // Empty while nothing shows on the paper. The operator is told so instead of being asked for a
    // file name.
    const QList<ReceiptLine> receipt = m_paper->receiptToSave();
    if (receipt.isEmpty()) {
        m_operator->message(QStringLiteral("There is no receipt to save: nothing has been printed "
                                           "on the paper yet."),
                            Operator::Buttons::Ok, Operator::Icon::Exclamation, windowTitle());
        return;
    }
    Operator::FileRequest request;
    request.title = QStringLiteral("Save Receipt");
    request.filter = QStringLiteral("PNG Image (*.png)|*.png|PDF Document (*.pdf)|*.pdf");
    request.defaultExtension = QStringLiteral("png");
    request.fileName = QStringLiteral("receipt.png");
    request.save = true;
    // No value means the operator cancelled the dialog, so nothing is written.
    const std::optional<QString> chosen = m_operator->openFile(request);
    if (!chosen)
        return;
    // Filter index 1 is the second pair in request.filter, the PDF entry; index 0 is PNG.
    // receiptFile still lets a typed .png or .pdf override this choice.
    const ReceiptFile file = receiptFile(*chosen, m_operator->chosenFilter() == 1);
    const ReceiptPainter &painter = m_paper->receiptPainter();
    // A returned string is the reason the save failed; no value means the file was written.
    const std::optional<QString> failure =
        file.pdf ? painter.savePdf(receipt, file.path) : painter.savePng(receipt, file.path);
    if (failure) {
        m_operator->message(QStringLiteral("Cannot save the receipt to %1: %2")
                                .arg(QDir::toNativeSeparators(file.path), *failure),
                            Operator::Buttons::Ok, Operator::Icon::Exclamation, windowTitle());
    }
}

void VirtualPrinterWindow::showState()
{
    // The boxes are blocked while they mirror the printer. Otherwise each setChecked would emit
    // toggled and call the printer's setter again from inside its own stateChanged.
    const QSignalBlocker b1(m_cover), b2(m_paperLow), b3(m_paperOut), b4(m_drawer1), b5(m_drawer2);
    m_cover->setChecked(m_printer.coverOpen());
    m_paperLow->setChecked(m_printer.paperLow());
    m_paperOut->setChecked(m_printer.paperOut());
    m_drawer1->setChecked(m_printer.drawerOpen(1));
    m_drawer2->setChecked(m_printer.drawerOpen(2));
    QString buffer = QStringLiteral("buffer empty");
    // A non-empty buffer means printing is held. The cause is reported as the cover when it is
    // open, and as paper out otherwise.
    if (!m_printer.bufferEmpty())
        buffer = m_printer.coverOpen() ? QStringLiteral("printing held: cover open")
                                       : QStringLiteral("printing held: paper out");
    QString text = m_printer.model() + QStringLiteral(", ") + buffer;
    if (m_printer.recording()) {
        // A recording without a name is reported without one; a name is shown as Latin-1 text.
        const QByteArray &name = m_printer.recordingName();
        text += name.isEmpty() ? QStringLiteral(", recording")
                               : QStringLiteral(", recording ") + QString::fromLatin1(name);
    }
    m_status->setText(text);
}

QPoint VirtualPrinterWindow::placeBeside(const QRect &main, const QSize &size, const QRect &screen)
{
    // Kept as a static entry point so the position can be computed without a window.
    return Placement::beside(main, size, screen);
}

VirtualPrinterWindow *VirtualPrinterWindow::windowFor(SystemPorts &ports, QWidget *mainWindow,
                                                      Operator *op)
{
    // Searches only the direct children, by the object name the constructor sets, so each main
    // window ends up with at most one of these windows.
    if (auto *existing = mainWindow->findChild<VirtualPrinterWindow *>(
            QStringLiteral("VirtualPrinterWindow"), Qt::FindDirectChildrenOnly))
        return existing;
    // The main window becomes the parent and owner. adjustSize runs before moveBeside so the
    // placement uses the window's final size.
    auto *window = new VirtualPrinterWindow(ports.virtualPrinter(), mainWindow);
    window->setOperator(op);
    window->adjustSize();
    Placement::moveBeside(window, mainWindow);
    return window;
}

void VirtualPrinterWindow::showOnFirstOpen(SystemPorts &ports, QWidget *mainWindow, Operator *op)
{
    // Runs when the printer's port opens. Because it captures ports by reference, ports must
    // outlive this callback.
    ports.setVirtualPrinterOpened([&ports, mainWindow, op] {
        VirtualPrinterWindow *window = windowFor(ports, mainWindow, op);
        // Remembers which window had the keyboard before show(), so that event() can hand
        // activation back to it.
        window->m_giveBack = QApplication::activeWindow();
        window->show();
        // Past this, an activation is the operator's own click.
        QTimer::singleShot(GiveBackMs, window, [window] { window->m_giveBack = nullptr; });
    });
}

bool VirtualPrinterWindow::event(QEvent *event)
{
    // Only the first activation after an unrequested show is handed back, and m_giveBack is
    // cleared first so it happens once. The QPointer is null if the previous window is gone.
    if (event->type() == QEvent::WindowActivate && m_giveBack) {
        // Shown while the operator types elsewhere: the keyboard goes back at once.
        QWidget *previous = m_giveBack;
        m_giveBack = nullptr;
        previous->activateWindow();
    }
    return QWidget::event(event);
}

void VirtualPrinterWindow::showAgain(SystemPorts &ports, QWidget *mainWindow, Operator *op)
{
    VirtualPrinterWindow *window = windowFor(ports, mainWindow, op);
    // Cleared so that the deliberate activation below is not handed back, even when the window
    // opened on its own less than GiveBackMs ago.
    window->m_giveBack = nullptr;
    window->show();
    window->raise();
    window->activateWindow();
}

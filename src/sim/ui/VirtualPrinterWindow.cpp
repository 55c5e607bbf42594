/*
 * A window that shows the virtual printer's paper and state, and lets the operator set the cover,
 * paper and drawer states with check boxes. Each box writes to the printer through its setter; the
 * printer's stateChanged and printed signals bring the window back in step. windowFor keeps one
 * window per main window, found again by its object name. showOnFirstOpen registers a callback
 * that shows the window without taking the keyboard: m_giveBack holds the window that was active,
 * and event() hands the first activation back to it until the GiveBackMs timer clears it.
 */
#include "sim/ui/VirtualPrinterWindow.h"

#include "link/SystemPorts.h"
#include "sim/VirtualPrinter.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Lines of paper kept in view; the printer keeps its own record.
constexpr int ShownLines = 5000;
// How long after opening on its own an activation of the window is the window system's,
// not the operator's.
constexpr int GiveBackMs = 500;
// A receipt roll is about this many characters wide.
constexpr int PaperColumns = 42;

// The box is checked here, before any toggled connection exists, so building it writes nothing to
// the printer.
QCheckBox *stateBox(const QString &text, const char *name, bool checked, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

} // namespace

VirtualPrinterWindow::VirtualPrinterWindow(VirtualPrinter &printer, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_printer(printer)
{
    // windowFor finds an existing window by this exact name, so the two must stay equal.
    setObjectName(QStringLiteral("VirtualPrinterWindow"));
    setWindowTitle(QStringLiteral("Virtual Printer"));
    // It opens beside the main window while the operator is typing there: it must not take
    // the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_paper = new QPlainTextEdit(this);
    m_paper->setObjectName(QStringLiteral("paper"));
    m_paper->setReadOnly(true);
    // Past ShownLines blocks the oldest lines are dropped from view only; the printer's own paper
    // text is untouched.
    m_paper->setMaximumBlockCount(ShownLines);
    m_paper->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_paper->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette roll = m_paper->palette();
    roll.setColor(QPalette::Base, QColor(255, 255, 250));
    roll.setColor(QPalette::Text, QColor(20, 20, 20));
    m_paper->setPalette(roll);
    const QFontMetrics metrics(m_paper->font());
    // Room for PaperColumns of the widest letter, plus the scroll bar and 12 pixels of margin, so
    // a full roll line fits with no wrapping.
    m_paper->setMinimumWidth(metrics.horizontalAdvance(QString(PaperColumns, QLatin1Char('M'))) +
                             m_paper->verticalScrollBar()->sizeHint().width() + 12);
    m_paper->setMinimumHeight(metrics.lineSpacing() * 16);
    // Paper bytes are taken as Latin-1, here and in addPaper, so what was printed before the
    // window opened looks the same as what follows.
    m_paper->setPlainText(QString::fromLatin1(printer.paperText()));

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));

    m_cover = stateBox(QStringLiteral("Cover open"), "coverOpen", printer.coverOpen(), this);
    m_paperLow = stateBox(QStringLiteral("Paper low"), "paperLow", printer.paperLow(), this);
    m_paperOut = stateBox(QStringLiteral("Paper out"), "paperOut", printer.paperOut(), this);
    m_drawer1 =
        stateBox(QStringLiteral("Drawer 1 open"), "drawer1Open", printer.drawerOpen(1), this);
    m_drawer2 =
        stateBox(QStringLiteral("Drawer 2 open"), "drawer2Open", printer.drawerOpen(2), this);

    auto *boxes = new QGridLayout;
    boxes->addWidget(m_cover, 0, 0);
    boxes->addWidget(m_paperLow, 0, 1);
    boxes->addWidget(m_paperOut, 0, 2);
    boxes->addWidget(m_drawer1, 1, 0);
    boxes->addWidget(m_drawer2, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_paper, 1);
    layout->addWidget(m_status);
    layout->addLayout(boxes);

    // The connections use this window as context, so they end with it; the printer must outlive
    // the window, which holds it by reference.
    VirtualPrinter *p = &m_printer;
    connect(m_cover, &QCheckBox::toggled, this, [p](bool on) { p->setCoverOpen(on); });
    connect(m_paperLow, &QCheckBox::toggled, this, [p](bool on) { p->setPaperLow(on); });
    connect(m_paperOut, &QCheckBox::toggled, this, [p](bool on) { p->setPaperOut(on); });
    connect(m_drawer1, &QCheckBox::toggled, this, [p](bool on) { p->setDrawerOpen(1, on); });
    connect(m_drawer2, &QCheckBox::toggled, this, [p](bool on) { p->setDrawerOpen(2, on); });
    // Only the text half of a print run is shown; the raw bytes are ignored here.
    connect(p, &VirtualPrinter::printed, this,
            [this](const QByteArray &, const QByteArray &text) { addPaper(text); });
    connect(p, &VirtualPrinter::stateChanged, this, &VirtualPrinterWindow::showState);
    showState();
}

void VirtualPrinterWindow::addPaper(const QByteArray &text)
{
    // A run made only of control bytes leaves empty text and changes nothing.
    if (text.isEmpty())
        return;
    QTextCursor end(m_paper->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromLatin1(text));
    // Each insertion scrolls to the end, as paper coming out of the printer.
    m_paper->verticalScrollBar()->setValue(m_paper->verticalScrollBar()->maximum());
}

void VirtualPrinterWindow::showState()
{
    // Without the blockers each setChecked would fire toggled and call the printer's setter, which
    // emits stateChanged and comes back here.
    const QSignalBlocker b1(m_cover), b2(m_paperLow), b3(m_paperOut), b4(m_drawer1), b5(m_drawer2);
    m_cover->setChecked(m_printer.coverOpen());
    m_paperLow->setChecked(m_printer.paperLow());
    m_paperOut->setChecked(m_printer.paperOut());
    m_drawer1->setChecked(m_printer.drawerOpen(1));
    m_drawer2->setChecked(m_printer.drawerOpen(2));
    QString buffer = QStringLiteral("buffer empty");
    // With both the cover open and the paper out, the cover is named, since it is tested first.
    if (!m_printer.bufferEmpty())
        buffer = m_printer.coverOpen() ? QStringLiteral("printing held: cover open")
                                       : QStringLiteral("printing held: paper out");
    QString text = m_printer.model() + QStringLiteral(", ") + buffer;
    if (m_printer.recording()) {
        const QByteArray &name = m_printer.recordingName();
        text += name.isEmpty() ? QStringLiteral(", recording")
                               : QStringLiteral(", recording ") + QString::fromLatin1(name);
    }
    m_status->setText(text);
}

VirtualPrinterWindow *VirtualPrinterWindow::windowFor(SystemPorts &ports, QWidget *mainWindow)
{
    // Only direct children are searched, so each main window has at most one printer window.
    if (auto *existing = mainWindow->findChild<VirtualPrinterWindow *>(
            QStringLiteral("VirtualPrinterWindow"), Qt::FindDirectChildrenOnly))
        return existing;
    auto *window = new VirtualPrinterWindow(ports.virtualPrinter(), mainWindow);
    window->adjustSize();
    const QRect main = mainWindow->frameGeometry();
    const QPoint beside = main.topRight() + QPoint(8, 0);
    const QScreen *screen = mainWindow->screen();
    // The window moves beside the main window only when its whole frame fits on that screen;
    // otherwise it keeps the position the window system gives it.
    if (screen &&
        screen->availableGeometry().contains(QRect(beside, window->frameGeometry().size())))
        window->move(beside);
    return window;
}

void VirtualPrinterWindow::showOnFirstOpen(SystemPorts &ports, QWidget *mainWindow)
{
    ports.setVirtualPrinterOpened([&ports, mainWindow] {
        VirtualPrinterWindow *window = windowFor(ports, mainWindow);
        // Taken before show(): once shown, the new window may itself be the active one.
        window->m_giveBack = QApplication::activeWindow();
        window->show();
        // Past this, an activation is the operator's own click.
        QTimer::singleShot(GiveBackMs, window, [window] { window->m_giveBack = nullptr; });
    });
}

bool VirtualPrinterWindow::event(QEvent *event)
{
    // Only one activation is handed back, because m_giveBack is cleared before the previous window
    // is activated.
    if (event->type() == QEvent::WindowActivate && m_giveBack) {
        // Shown while the operator types elsewhere: the keyboard goes back at once.
        QWidget *previous = m_giveBack;
        m_giveBack = nullptr;
        previous->activateWindow();
    }
    return QWidget::event(event);
}

void VirtualPrinterWindow::showAgain(SystemPorts &ports, QWidget *mainWindow)
{
    VirtualPrinterWindow *window = windowFor(ports, mainWindow);
    // An explicit request from the operator: any pending give-back is cancelled so the window
    // keeps the keyboard.
    window->m_giveBack = nullptr;
    window->show();
    window->raise();
    window->activateWindow();
}

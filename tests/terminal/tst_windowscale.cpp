/*
 * Builds each window of the program through a factory in a data row, shows it over a loaded main
 * window, and checks it at the scale the run uses. The window rows are filled once by
 * everyWindowShowsItsTextsWhole_data, and the other data functions call it, so every check runs
 * over the same windows. Each test constructs a Shown, shows the returned window, inspects it and
 * hides it. Title, caption and overlap findings come from problems below, and button letters come
 * from Mnemonics::problems.
 */
#include "about/PathSystemKeys.h"
#include "macros/MacroManager.h"
#include "macros/MacroSession.h"
#include "printer/VirtualPrinter.h"
#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "support/Mnemonics.h"
#include "support/TestTerminal.h"
#include "ui/about/HelpWindow.h"
#include "ui/about/frmAbout.h"
#include "ui/link/ConfigScrn.h"
#include "ui/macros/frmMacro.h"
#include "ui/printer/VirtualPrinterWindow.h"
#include "ui/script/FrmPause.h"
#include "ui/terminal/WidgetOperator.h"
#include "ui/terminal/frmTerminal.h"
#include "widgets/FitFont.h"
#include "widgets/Twips.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QAction>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

// Every window at the scale the environment sets (CTest runs this at 1, 1.5 and 2 through
// QT_SCALE_FACTOR, which must be set before the application starts): no caption of a label,
// button or frame and no window title is wider than its control, no two controls touch, and
// every button has an Alt letter of its own.
class tst_WindowScale : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyWindowShowsItsTextsWhole_data();
    void everyWindowShowsItsTextsWhole();
    // Reuses the window rows, so each window listed there is also sized against a small screen.
    void everyWindowFitsASmallScreen_data() { everyWindowShowsItsTextsWhole_data(); }
    void everyWindowFitsASmallScreen();
    void everyControlHasAnAccessibleName_data() { everyWindowShowsItsTextsWhole_data(); }
    void everyControlHasAnAccessibleName();
    void everyButtonHasALetterOfItsOwn_data() { everyWindowShowsItsTextsWhole_data(); }
    void everyButtonHasALetterOfItsOwn();
};

namespace {

// Builds one window, shown, over the test's terminal and main window.
using Factory = std::function<QWidget *(TestTerminal &, frmTerminal &)>;

// The main window shown, and the window the factory opens from it.
struct Shown
{
    // The main form is loaded and shown before the factory runs, because some factories find their
    // window as a child of main after triggering it.
    explicit Shown(const Factory &factory)
    {
        // An empty end-program handler, so the form's end-program call does nothing in the test.
        main.setEndProgram([] {});
        main.Form_Load();
        main.show();
        window = factory(t, main);
    }
    // t must stay declared before main: members are built in declaration order, and main takes
    // t.session in its initializer.
    TestTerminal t;
    frmTerminal main{t.session};
    QWidget *window = nullptr;
};

// Returns one readable message per finding, and an empty list when the window passes.
QStringList problems(const QWidget *window)
{
    QStringList found;
    if (!FitFont::titleFits(window))
        found.append(QStringLiteral("title \"%1\" needs %2 px, has %3")
                         .arg(window->windowTitle())
                         .arg(FitFont::titleWidth(window))
                         .arg(window->width()));
    QList<const QWidget *> placed;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        // Skips hidden widgets, and widgets inside another top-level window parented here, since
        // those are checked as their own rows.
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        if (!FitFont::captionFits(w))
            found.append(
                QStringLiteral("%1 (%2) is cut at %3 x %4")
                    .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                    .arg(w->width())
                    .arg(w->height()));
        // The comparison is on the exact meta-object, so only plain QFrame is left out and QFrame
        // subclasses such as QLabel still take part.
        if (w->property(Twips::designProperty).isValid() &&
            w->metaObject() != &QFrame::staticMetaObject)
            placed.append(w);
    }
    for (const QWidget *a : placed) {
        for (const QWidget *b : placed) {
            // a < b on the pointers reports each pair once and never pairs a widget with itself.
            // The 1 px growth makes adjacency count: a at x 0, width 10, ends at 9, grows to 10
            // and meets b starting at x 10.
            if (a < b && a->parentWidget() == b->parentWidget() &&
                a->geometry().adjusted(-1, -1, 1, 1).intersects(b->geometry()))
                found.append(a->objectName() + QStringLiteral(" touches ") + b->objectName());
        }
    }
    return found;
}

} // namespace

void tst_WindowScale::initTestCase()
{
    // Logs the scale so each run's output shows which of the scales it came from.
    qInfo("QT_SCALE_FACTOR=%s", qgetenv("QT_SCALE_FACTOR").constData());
}

void tst_WindowScale::everyWindowShowsItsTextsWhole_data()
{
    QTest::addColumn<Factory>("factory");
    QTest::newRow("main window") << Factory([](TestTerminal &t, frmTerminal &main) -> QWidget * {
        // The main window is checked after DispPort with a port whose description is long.
        t.terminal.lease().choosePort(QStringLiteral("ttyUSB0    USB serial adapter (Prolific)"));
        t.terminal.DispPort();
        return &main;
    });
    QTest::newRow("settings") << Factory([](TestTerminal &, frmTerminal &main) -> QWidget * {
        // Settings is opened by triggering the menu action, then found among main's children.
        main.findChild<QAction *>(QStringLiteral("MSettings"))->trigger();
        return main.findChild<ConfigScrn *>();
    });
    QTest::newRow("macro manager") << Factory([](TestTerminal &t, frmTerminal &main) -> QWidget * {
        auto *window = new frmMacro(t.session, &main);
        // The record click follows construction, so the window is checked as it stands once
        // recording has started.
        t.session.macros().manager().MacroRecord_Click();
        return window;
    });
    QTest::newRow("about") << Factory([](TestTerminal &t, frmTerminal &main) -> QWidget * {
        // Static because frmAbout takes keys by reference, and the object must outlive this
        // lambda.
        static PathSystemKeys keys;
        return new frmAbout(t.op, keys, &main);
    });
    QTest::newRow("pause") << Factory([](TestTerminal &t, frmTerminal &main) -> QWidget * {
        // The pause window is created by the script state and not by the factory, so it is looked
        // up under main.
        t.session.scripts().state().showPause(88);
        return main.findChild<FrmPause *>();
    });
    QTest::newRow("virtual printer") << Factory([](TestTerminal &, frmTerminal &main) -> QWidget * {
        // Parented to main, so the printer is destroyed with the main window at the end of the
        // row.
        auto *printer = new VirtualPrinter(&main);
        printer->setCoverOpen(true);
        // The literal is split after \x1f so the following 'b', a hex digit, is not absorbed into
        // that escape.
        printer->receive("\x1b\x1f"
                         "bDemo\0"
                         "Total\n");
        return new VirtualPrinterWindow(*printer, &main);
    });
    QTest::newRow("help") << Factory(
        [](TestTerminal &, frmTerminal &main) -> QWidget * { return new HelpWindow(&main); });
    // title and buttons are captured by value, and title points to a string literal that lasts for
    // the whole run.
    const auto messageBox = [](const char *title, Operator::Buttons buttons) {
        return Factory([title, buttons](TestTerminal &, frmTerminal &main) -> QWidget * {
            auto *box = new QMessageBox(&main);
            WidgetOperator::prepare(*box, QStringLiteral("OK?"), buttons, Operator::Icon::None,
                                    QLatin1String(title));
            return box;
        });
    };
    for (const char *title : {"", "Extended Store"}) {
        // The empty title gives the row name "message box " with a trailing space.
        QTest::newRow(qPrintable(QStringLiteral("message box %1").arg(QLatin1String(title))))
            << messageBox(title, Operator::Buttons::Ok);
    }
    QTest::newRow("message box OK Cancel") << messageBox("", Operator::Buttons::OkCancel);
    QTest::newRow("message box Retry Cancel") << messageBox("", Operator::Buttons::RetryCancel);
    QTest::newRow("message box Yes No Cancel") << messageBox("", Operator::Buttons::YesNoCancel);
}

void tst_WindowScale::everyWindowShowsItsTextsWhole()
{
    QFETCH(Factory, factory);
    Shown shown(factory);
    QWidget *window = shown.window;
    QVERIFY(window);
    window->show();
    // Waits until the window is exposed, so its geometry and fonts are in place before anything is
    // measured.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QStringList found = problems(window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    window->hide();
}

void tst_WindowScale::everyWindowFitsASmallScreen()
{
    QFETCH(Factory, factory);
    // A 1366 x 768 screen at scale 1, 1920 x 1080 at 1.5 and 2, in logical pixels.
    const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                             ? qgetenv("QT_SCALE_FACTOR").toDouble()
                             : 1.0;
    // QT_SCALE_FACTOR 1.5 gives 1280 x 720, and 2 gives 960 x 540. The double quotients are
    // truncated to int. An unset or unparsable value yields 1.0 or 0, so the 1366 x 768 case is
    // used.
    const QSize screen = scale > 1 ? QSize(1920 / scale, 1080 / scale) : QSize(1366, 768);
    Shown shown(factory);
    QWidget *window = shown.window;
    QVERIFY(window);
    window->show();
    QSize minimum = window->minimumSize();
    // A window with a layout can report a zero minimumSize, so the layout's total minimum is
    // folded in per dimension with expandedTo.
    if (window->layout())
        minimum = minimum.expandedTo(window->layout()->totalMinimumSize());
    qInfo("%s: minimum %d x %d", QTest::currentDataTag(), minimum.width(), minimum.height());
    QVERIFY2(minimum.width() <= screen.width() && minimum.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(minimum.width()).arg(minimum.height())));
    window->hide();
}

void tst_WindowScale::everyControlHasAnAccessibleName()
{
    QFETCH(Factory, factory);
    Shown shown(factory);
    QWidget *window = shown.window;
    QVERIFY(window);
    window->show();
    QStringList unnamed;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        // Scroll areas count even without focus, since they hold content a reader must reach.
        const bool control = w->focusPolicy() != Qt::NoFocus ||
                             qobject_cast<QAbstractScrollArea *>(w) != nullptr;
        // The line edit of an editable box is named through the box.
        if (!control || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        // A missing interface and a name that is only whitespace both count as unnamed.
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(w->objectName() + QLatin1Char(' ') +
                           QLatin1String(w->metaObject()->className()));
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    window->hide();
}

void tst_WindowScale::everyButtonHasALetterOfItsOwn()
{
    QFETCH(Factory, factory);
    Shown shown(factory);
    QWidget *window = shown.window;
    QVERIFY(window);
    window->show();
    // Each entry is a finding on the window's button letters, and the list is empty when none is
    // found.
    const QStringList found = Mnemonics::problems(window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    window->hide();
}

QTEST_MAIN(tst_WindowScale)
#include "tst_windowscale.moc"

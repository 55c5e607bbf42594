/*
 * Checks the main window against its design positions, given in twips and scaled by the window's
 * layoutScale(), and against its captions, menus and focus rules. init builds a fresh TestTerminal
 * and a frmTerminal on its session for every test function, shows the window and waits until it is
 * exposed, and cleanup destroys both again, so no test sees another's window or line. initTestCase
 * runs once and points native-format user-scope QSettings at a temporary directory, so any
 * settings the window stores land there. The _data functions supply rows that the matching test
 * reads with QFETCH.
 */
#include "support/TestTerminal.h"
#include "ui/terminal/frmTerminal.h"
#include "widgets/FitFont.h"
#include "widgets/Twips.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The main window: layout on resize, focus rules, controls and menus.
class tst_MainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void layoutFollowsTheClientArea_data();
    void layoutFollowsTheClientArea();
    void paneRuleBelowAndAboveTheLine_data();
    void paneRuleBelowAndAboveTheLine();
    void windowCannotHideItsControls();
    void focusReturnsToTheInteractiveBox_data();
    void focusReturnsToTheInteractiveBox();
    void controlsHaveTheirCaptionsAndPlaces_data();
    void controlsHaveTheirCaptionsAndPlaces();
    void menusHaveTheirCaptionsAndStates_data();
    void menusHaveTheirCaptionsAndStates();
    void everyCaptionFitsItsControl();

private:
    // Looks up a named descendant of the current window, returning null when there is none of type
    // W; only meaningful between init and cleanup, while m_window exists.
    template<typename W = QWidget> W *find(const QString &name)
    {
        return m_window->findChild<W *>(name);
    }

    // Kept for the whole test case, because the QSettings path set in initTestCase points into it
    // and must stay valid for every test function.
    QTemporaryDir m_storeDir;
    // Owns the session that m_window is built on; both are recreated in init and released in
    // cleanup.
    std::unique_ptr<TestTerminal> m_t;
    std::unique_ptr<frmTerminal> m_window;
};

void tst_MainWindow::initTestCase()
{
    QVERIFY(m_storeDir.isValid());
    // Applies to every QSettings opened afterwards in native format and user scope, including
    // those opened by windows built in init.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_storeDir.path());
}

void tst_MainWindow::init()
{
    m_t = std::make_unique<TestTerminal>();
    m_window = std::make_unique<frmTerminal>(m_t->session);
    m_window->setEndProgram([] {});
    m_window->Form_Load();
    m_window->show();
    // Geometry is only final once the window is exposed, and the tests compare pixel rectangles
    // right away.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_MainWindow::cleanup()
{
    // The window goes first, then the terminal whose session it was constructed from, which is the
    // reverse of the order in init.
    m_window.reset();
    m_t.reset();
}

void tst_MainWindow::layoutFollowsTheClientArea_data()
{
    // Client sizes as a factor of the size the window opens at.
    QTest::addColumn<double>("factor");
    QTest::newRow("opening size") << 1.0;
    QTest::newRow("larger") << 1.5;
}

void tst_MainWindow::layoutFollowsTheClientArea()
{
    QFETCH(double, factor);
    // The ratio between the design in twips and the actual pixel layout; every expected rectangle
    // below is scaled by it.
    const double scale = m_window->layoutScale();
    QWidget *area = m_window->centralWidget();
    // QSize times a double rounds each side; for a client of 475 x 342 pixels, factor 1.5 gives
    // 713 x 513, since 712.5 rounds up.
    const QSize pixels = area->size() * factor;
    // Taken before the resize so that the final check can show that Send Command does not move or
    // change size.
    const QRect sendCommand = find(QStringLiteral("SendCommand"))->geometry();
    // The menu bar and other chrome around the central widget; adding it back makes the client
    // area come out at exactly the wanted pixel size.
    const QSize frame = m_window->size() - area->size();
    m_window->resize(pixels + frame);
    // The resize is applied through events, so the comparison is retried until the central widget
    // reaches the size.
    QTRY_COMPARE(area->size(), pixels);

    const QRect line = find(QStringLiteral("Line1"))->geometry();
    // The rule is a single pixel high, spans the full client width and sits at Line1Y twips
    // scaled, whatever the window size.
    QCOMPARE(line, QRect(0, Twips::toPixels(frmTerminal::Line1Y * scale), pixels.width(), 1));
    // The pane starts under the line, spans the width and reaches the bottom (its border
    // one pixel below the client area).
    const QRect term = find(QStringLiteral("Term"))->geometry();
    QCOMPARE(term.top(), line.bottom() + 1);
    QCOMPARE(term.left(), 0);
    QCOMPARE(term.width(), pixels.width());
    // One pixel of tolerance for the pane's bottom border, which hangs just below the client area.
    QVERIFY2(qAbs(term.bottom() - pixels.height()) <= 1,
             qPrintable(QString::number(term.bottom())));
    // The Interactive box keeps its place and height and ends inside the window.
    const QRect indata = find(QStringLiteral("Indata"))->geometry();
    // Only the top-left is fixed to the design position 1200, 1320 twips; the box's width follows
    // the window.
    QCOMPARE(indata.topLeft(), Twips::scaledRect(QRect(1200, 1320, 5895, 288), scale).topLeft());
    QVERIFY(indata.right() < pixels.width() - 1);
    // The right edge stays inside the last pixel yet within 200 scaled twips of the client edge,
    // so the box stretches with the window.
    QVERIFY(indata.right() > pixels.width() - Twips::toPixels(200 * scale));
    QCOMPARE(find(QStringLiteral("SendCommand"))->geometry(), sendCommand);
}

void tst_MainWindow::paneRuleBelowAndAboveTheLine_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("term");
    // Height H - 1680 + 15 twips: the bottom border hangs below the client area.
    QTest::newRow("design size 7125 x 5130") << QSize(7125, 5130) << QRect(0, 1680, 7125, 3465);
    // 1695 - 1680 + 15 = 30 twips, the smallest client height that still runs the below-the-line
    // rule.
    QTest::newRow("just below the line") << QSize(7125, 1695) << QRect(0, 1680, 7125, 30);
    // At or above the line the pane keeps its top and takes the client height.
    QTest::newRow("height 1680 twips") << QSize(7125, 1680) << QRect(0, 1680, 7125, 1680);
    // A client shorter than the line still gets a pane at 1680 with the client's height, so it
    // lies entirely out of view.
    QTest::newRow("height 1200 twips") << QSize(7125, 1200) << QRect(0, 1680, 7125, 1200);
}

void tst_MainWindow::paneRuleBelowAndAboveTheLine()
{
    QFETCH(QSize, client);
    QFETCH(QRect, term);
    // A pure static function in twips, so no window size or scale takes part in these rows.
    QCOMPARE(frmTerminal::termGeometryTwips(client.width(), client.height()), term);
}

void tst_MainWindow::windowCannotHideItsControls()
{
    QWidget *area = m_window->centralWidget();
    // Asks for a window far smaller than the design; processEvents lets the resize and layout run
    // before anything is measured.
    m_window->resize(300, 150);
    QCoreApplication::processEvents();
    for (const QWidget *w : area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // These two are skipped because they span the width, and Term reaches past the bottom of
        // the client area, as checked above.
        if (w->objectName() == QLatin1String("Term") || w->objectName() == QLatin1String("Line1"))
            continue;
        QVERIFY2(area->rect().contains(w->geometry()), qPrintable(w->objectName()));
    }
    // And a few lines of the transcript stay in view.
    QVERIFY(find(QStringLiteral("Term"))->height() >=
            3 * find(QStringLiteral("Term"))->fontMetrics().lineSpacing());
}

void tst_MainWindow::focusReturnsToTheInteractiveBox_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("displayMode");
    QTest::addColumn<bool>("echo");
    QTest::newRow("Hex") << "Option1" << int(DisplayMode::Hex) << true;
    QTest::newRow("Dec") << "Option2" << int(DisplayMode::Dec) << true;
    QTest::newRow("Normal") << "Option3" << int(DisplayMode::Normal) << true;
    QTest::newRow("Transcript") << "Echo" << int(DisplayMode::Normal) << false;
    QTest::newRow("transcript pane") << "Term" << int(DisplayMode::Normal) << true;
}

void tst_MainWindow::focusReturnsToTheInteractiveBox()
{
    QFETCH(QString, control);
    QFETCH(int, displayMode);
    QFETCH(bool, echo);
    // Focus changes only take effect in the active window, so the window is activated first.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Starting in the Command box means a focus that ends in Indata can only come from the control
    // being acted on.
    find(QStringLiteral("SendInfo"))->setFocus();
    QTRY_VERIFY(find(QStringLiteral("SendInfo"))->hasFocus());

    QWidget *target = find(control);
    // Buttons are clicked 8 pixels from their left edge, on the indicator or the start of the
    // caption; the transcript pane is only focused.
    if (auto *button = qobject_cast<QAbstractButton *>(target))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    else
        target->setFocus();

    QTRY_COMPARE(QApplication::focusWidget(), find(QStringLiteral("Indata")));
    // Each radio button sets its own display mode; the Echo row toggles echo from its starting
    // true to false, and the pane row changes neither.
    QCOMPARE(int(m_t->terminal.controls().displayMode), displayMode);
    QCOMPARE(m_t->terminal.controls().echo, echo);
    // Moving the focus back must neither touch the line nor show anything to the operator.
    QVERIFY(m_t->line().calls.isEmpty());
    QVERIFY(m_t->op.shown.isEmpty());
}

void tst_MainWindow::controlsHaveTheirCaptionsAndPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<bool>("enabled");
    // Rectangles are design twips as x, y, width, height; DoBreak starts disabled because the port
    // is None when the window opens.
    QTest::newRow("Label2") << "Label2"
                            << "Status - " << QRect(120, 0, 732, 192) << true;
    QTest::newRow("Label6") << "Label6"
                            << "Port:" << QRect(4740, 0, 615, 195) << true;
    QTest::newRow("CurPort") << "CurPort"
                             << "None" << QRect(5460, 0, 1635, 195) << true;
    QTest::newRow("Label7") << "Label7"
                            << "Packet Size" << QRect(7560, 120, 1035, 255) << true;
    QTest::newRow("GetFileName") << "GetFileName"
                                 << "..." << QRect(5280, 240, 375, 252) << true;
    QTest::newRow("SendScript") << "SendScript"
                                << "Send Script" << QRect(5760, 240, 1335, 252) << true;
    QTest::newRow("PackSize") << "PackSize"
                              << "20" << QRect(7620, 420, 795, 315) << true;
    QTest::newRow("AutoQuery") << "AutoQuery"
                               << "Auto Query" << QRect(60, 600, 1095, 255) << true;
    QTest::newRow("SendCommand") << "SendCommand"
                                 << "Send Command" << QRect(1200, 600, 1335, 252) << true;
    QTest::newRow("Getresp") << "Getresp"
                             << "Get Response" << QRect(2520, 600, 1455, 252) << true;
    QTest::newRow("DoBreak") << "DoBreak"
                             << "Break" << QRect(3960, 600, 855, 255) << false;
    QTest::newRow("LoopButton") << "LoopButton"
                                << "Loop" << QRect(4800, 600, 735, 255) << true;
    QTest::newRow("Echo") << "Echo"
                          << "Transcript" << QRect(5760, 600, 1095, 252) << true;
    QTest::newRow("Option1") << "Option1"
                             << "Hex" << QRect(5640, 840, 615, 195) << true;
    QTest::newRow("Option2") << "Option2"
                             << "Dec" << QRect(6480, 840, 615, 195) << true;
    QTest::newRow("Option3") << "Option3"
                             << "Normal" << QRect(5760, 1080, 855, 195) << true;
    QTest::newRow("Label3") << "Label3"
                            << "Command" << QRect(240, 960, 855, 255) << true;
    // A combo box has no caption, so its currentText, read through the property, is compared with
    // the empty string.
    QTest::newRow("SendInfo") << "SendInfo"
                              << "" << QRect(1200, 960, 4455, 315) << true;
    QTest::newRow("Label4") << "Label4"
                            << "Interactive" << QRect(240, 1320, 855, 255) << true;
}

void tst_MainWindow::controlsHaveTheirCaptionsAndPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    QFETCH(bool, enabled);
    QWidget *control = find(name);
    QVERIFY(control);
    QString text;
    // Each kind of control keeps its caption in a different place; anything else falls back to the
    // currentText property.
    if (auto *label = qobject_cast<QLabel *>(control))
        text = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        text = button->text().remove(QLatin1Char('&')); // the mnemonic's marker is not shown
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        text = edit->text();
    else
        text = control->property("currentText").toString();
    QCOMPARE(text, caption);
    // The design position times the window's scale; neighbours that would touch are a few
    // pixels narrower or lower.
    const QRect scaled = Twips::scaledRect(twips, m_window->layoutScale());
    // The top-left must match exactly, while width and height may come out up to four pixels short
    // of the scaled design.
    QCOMPARE(control->geometry().topLeft(), scaled.topLeft());
    QVERIFY2(control->width() <= scaled.width() && control->width() >= scaled.width() - 4,
             qPrintable(QString::number(control->width())));
    QVERIFY(control->height() <= scaled.height() && control->height() >= scaled.height() - 4);
    QCOMPARE(control->isEnabled(), enabled);
    // The title does not depend on the row; it is checked in each of them.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Terminal"));
}

void tst_MainWindow::menusHaveTheirCaptionsAndStates_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    // One entry per action in the menu, separators included, in the same order as the items.
    QTest::addColumn<QList<bool>>("enabled");
    QTest::newRow("File") << "&File"
                          << QStringList{"&Open Log File...", "&Close Log File", "", "E&xit"}
                          << QList<bool>{true, false, true, true};
    QTest::newRow("Edit") << "&Edit" << QStringList{"Clear &Transcript"} << QList<bool>{true};
    QTest::newRow("Port") << "&Port"
                          << QStringList{"&Settings...", "&Virtual Printer", "&Auto Reconnect"}
                          << QList<bool>{true, false, true};
    QTest::newRow("Actions") << "&Actions"
                             << QStringList{"Send &Command", "Get &Response", "Send &Script",
                                            "&Loop", "S&top"}
                             << QList<bool>{true, true, true, true, false};
    QTest::newRow("Macros") << "&Macros" << QStringList{"&Program"} << QList<bool>{true};
    QTest::newRow("Help") << "&Help"
                          << QStringList{"&Operation", "&CV4200 Commands", "P&rogrammers Guide",
                                         "&About"}
                          << QList<bool>{true, true, true, true};
}

void tst_MainWindow::menusHaveTheirCaptionsAndStates()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    QFETCH(QList<bool>, enabled);
    QAction *top = nullptr;
    // The match is on the full text, & marker included; with duplicate titles the last match is
    // taken, and none leaves top null and fails below.
    for (QAction *a : m_window->menuBar()->actions()) {
        if (a->text() == menu)
            top = a;
    }
    QVERIFY(top && top->menu());
    const QList<QAction *> actions = top->menu()->actions();
    QStringList texts;
    QList<bool> states;
    for (const QAction *a : actions) {
        // Separators are recorded as empty strings so the list lines up with the data rows.
        texts.append(a->isSeparator() ? QString() : a->text());
        states.append(a->isEnabled());
    }
    QCOMPARE(texts, items);
    QCOMPARE(states, enabled);
}

void tst_MainWindow::everyCaptionFitsItsControl()
{
    // findChildren searches recursively, so controls nested inside others, such as a combo box's
    // line edit, are checked too.
    const auto controls = m_window->centralWidget()->findChildren<QWidget *>();
    for (const QWidget *w : controls)
        QVERIFY2(FitFont::captionFits(w), qPrintable(w->objectName()));
    // The font is the platform's own, as in the menus: never fitted down.
    QCOMPARE(m_window->centralWidget()->font().pointSizeF(), QApplication::font().pointSizeF());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"

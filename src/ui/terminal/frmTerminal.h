#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class ConfigScrn;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class FrmPause;
class RealPacer;
class Session;
class Terminal;
class TranscriptView;
class DesktopDocumentOpener;
class SystemKeys;
class frmAbout;
class frmMacro;

// The main window: builds the controls and menus, forwards the operator's actions to the
// session and shows what the terminal core reports. While an operation runs, the controls
// that would start another are disabled.
class frmTerminal : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmTerminal(Session &session, QWidget *parent = nullptr);
    ~frmTerminal() override;

    Session &session() { return m_session; }
    Terminal &terminal() { return m_terminal; }

    // What ends the program after the window has saved and closed everything; the
    // program exits at once, tests record the call instead.
    void setEndProgram(std::function<void()> end) { m_endProgram = std::move(end); }

    // Lets the pacer's waits end at a close or a Stop, and lets Stop, Escape and the menus
    // reach the window during them.
    void attachPacer(RealPacer &pacer);

    // Startup: restores the settings and histories and shows the port.
    void Form_Load();
    // Shutdown, also reached through File > Exit: saves (unless minimised), closes the port
    // and the log, and ends the program.
    void Form_Unload();

    // The factor by which the design positions are laid out, so that every caption fits at
    // the platform's font.
    double layoutScale() const { return m_scale; }

    // The design client area, in twips.
    static constexpr int DesignWidth = 7125;
    static constexpr int DesignHeight = 5130;
    static constexpr int Line1Y = 1680;
    // Where the transcript pane goes for a client area of W by H twips.
    static QRect termGeometryTwips(int W, int H);

Q_SIGNALS:
    // Port > Virtual Printer: the program shows the built-in printer's window again.
    void virtualPrinterRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    // Makes and places the controls of the table above the transcript.
    void placeControls();
    void setKeyboardOrder();
    void buildMenus();
    void connectControls();
    void showControls();
    void setHistory(QComboBox *box, const QStringList &entries, const QString &text);
    void focusIndata();
    void showStatus();
    void showCurPort();
    bool Indata_KeyFilter(QKeyEvent *key);
    void SendInfo_Enter();
    void MClearTranscript_Click();
    void showPause(int secondsLeft);
    void Form_Resize();

    // Menu handlers whose windows live outside the terminal core.
    void MSettings_Click();
    void DoMacros_Click();
    void Operation_Click();
    void CVCommands_Click();
    void PGMGuide_Click();
    void HelpAbout_Click();
    // Shows the macro manager window, creating it on its first showing.
    void showMacroManager();

    Session &m_session;
    Terminal &m_terminal;
    std::function<void()> m_endProgram;
    bool m_unloaded = false;
    double m_scale = 1.0;
    // Label1, Label6 and CurPort as laid out; a long port text moves them (showCurPort).
    QList<QRect> m_topRow;
    std::unique_ptr<DesktopDocumentOpener> m_documentOpener;
    std::unique_ptr<SystemKeys> m_systemKeys;
    frmMacro *m_macroWindow = nullptr;
    frmAbout *m_aboutBox = nullptr;

    QWidget *m_client = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *CurPort = nullptr;
    QComboBox *FileNameTextBox = nullptr;
    QPushButton *GetFileName = nullptr;
    QPushButton *SendScript = nullptr;
    QLineEdit *PackSize = nullptr;
    QCheckBox *AutoQuery = nullptr;
    QPushButton *SendCommand = nullptr;
    QPushButton *Getresp = nullptr;
    QPushButton *DoBreak = nullptr;
    QPushButton *LoopButton = nullptr;
    QCheckBox *Echo = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QRadioButton *Option3 = nullptr;
    QComboBox *SendInfo = nullptr;
    QPlainTextEdit *Indata = nullptr;
    QFrame *Line1 = nullptr;
    TranscriptView *Term = nullptr;
    // The port, its line settings and its state.
    QLabel *m_statusLine = nullptr;
    // Created on the first PAUSE, then only shown and hidden.
    FrmPause *m_pause = nullptr;

    QAction *MOpenLog = nullptr;
    QAction *MCloseLog = nullptr;
    QAction *MFileExit = nullptr;
    QAction *MClearTranscript = nullptr;
    QAction *MSettings = nullptr;
    QAction *MVirtualPrinter = nullptr;
    QAction *MAutoReconnect = nullptr;
    QAction *DoMacros = nullptr;
    QAction *MSendCommand = nullptr;
    QAction *MGetResponse = nullptr;
    QAction *MSendScript = nullptr;
    QAction *MLoop = nullptr;
    QAction *MStop = nullptr;
    QAction *Operation = nullptr;
    QAction *CVCommands = nullptr;
    QAction *PGMGuide = nullptr;
    QAction *HelpAbout = nullptr;

    QPointer<ConfigScrn> m_configScrn;
};

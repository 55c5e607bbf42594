#pragma once

#include <QWidget>

class MacroManager;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Session;

// The macro manager window "Corvane Macros": a fixed-size modeless window over the
// MacroManager core, whose operations it starts through the session. Closing it (OK or the
// close box) ends macro mode; while an operation runs, its buttons are disabled.
class frmMacro : public QWidget
{
    Q_OBJECT
public:
    explicit frmMacro(Session &session, QWidget *parent = nullptr);

    // On creation: beside the main window, clear of keepClear (global coordinates).
    void Form_Initialize(const QWidget *mainWindow, const QRect &keepClear = {});

    static constexpr int DesignWidth = 4395;
    static constexpr int DesignHeight = 3900;
    // Room under the design for the message line (two lines of text when it wraps).
    static constexpr int MessageHeight = 600;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void connectControls();
    void showControls();

    Session &m_session;
    MacroManager &m_manager;

    QLabel *Label1 = nullptr;
    QLineEdit *MacroName = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *Helpme = nullptr;
    QPushButton *MacroPlay = nullptr;
    QPushButton *MacroDel = nullptr;
    QPushButton *MacroRecord = nullptr;
    QPushButton *MacroQuery = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *MacroStatus = nullptr;
    QCheckBox *Silent = nullptr;
    QCheckBox *PrtQuery = nullptr;
    QGroupBox *ExtStrFram = nullptr;
    QPushButton *Transfer = nullptr;
    QPushButton *Clearext = nullptr;
    QLabel *MacroMessage = nullptr;
};

#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The pause window a script's PAUSE shows: "Demo Paused" and the seconds left. Closing it
// ends the pause; its Stop button ends the whole run.
class FrmPause : public QDialog
{
    Q_OBJECT
public:
    explicit FrmPause(QWidget *parent = nullptr);

    // Shows the window, without making it modal, with the seconds left in Time.
    void showSecondsLeft(int seconds);

    QLabel *Label1 = nullptr;
    QLineEdit *Time = nullptr;
    QPushButton *StopRun = nullptr;

Q_SIGNALS:
    // The operator closed the window: the script is to go on at once.
    void closedByOperator();
    // The operator chose Stop: the run is to end.
    void stopRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};

#include "ui/script/FrmPause.h"

#include "widgets/FitFont.h"
#include "widgets/Twips.h"
#include "widgets/WaitReach.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FrmPause::FrmPause(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmPause"));
    setWindowTitle(QStringLiteral("DEZizadire Pause"));
    setModal(false);

    Label1 = new QLabel(QStringLiteral("Demo Paused"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Twips::place(Label1, 360, 240, 2295, 375);

    Time = new QLineEdit(QStringLiteral("0"), this);
    Time->setObjectName(QStringLiteral("Time"));
    // The count is shown, not edited.
    Time->setReadOnly(true);
    Time->setAccessibleName(QStringLiteral("Seconds left"));
    Twips::place(Time, 480, 720, 2055, 615);
    // Beside the count: ends the whole run, not only the pause.
    StopRun = new QPushButton(QStringLiteral("&Stop"), this);
    StopRun->setObjectName(QStringLiteral("StopRun"));
    StopRun->setAutoDefault(false);
    WaitReach::mark(StopRun);
    Twips::place(StopRun, 2655, 900, 855, 255);
    connect(StopRun, &QPushButton::clicked, this, &FrmPause::stopRequested);

    QFont labelFont = FitFont::platformFont();
    labelFont.setPointSizeF(13.5);
    Label1->setFont(labelFont);
    QFont timeFont = FitFont::platformFont();
    timeFont.setPointSizeF(18);
    Time->setFont(timeFont);
    const double scale = FitFont::fitLayout(this);
    setFixedSize(qMax(Twips::toPixels(3630 * scale), FitFont::titleWidth(this)),
                 Twips::toPixels(1770 * scale));
    Time->setFocus(Qt::OtherFocusReason);
}

void FrmPause::showSecondsLeft(int seconds)
{
    Time->setText(QString::number(seconds));
    if (!isVisible())
        show();
    // Focusing the box on showing selects its text; the count reads better without.
    Time->deselect();
}

void FrmPause::closeEvent(QCloseEvent *event)
{
    event->accept();
    Q_EMIT closedByOperator();
}

void FrmPause::reject()
{
    // Esc closes the window as its close box does.
    hide();
    Q_EMIT closedByOperator();
}

/*
 * Builds the About dialog's icon, labels, two-colour rule and buttons at fixed twip positions and
 * fills their texts from AboutInfo. FitFont then scales the design, and the dialog's size is fixed
 * to the scaled design. OK accepts the dialog; System Info starts the tool through SystemInfo.
 */
#include "ui/about/frmAbout.h"

#include "about/AboutInfo.h"
#include "about/SystemInfo.h"
#include "widgets/FitFont.h"
#include "widgets/Named.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// Makes a frameless strip across the design, 15 twips high, painted in one flat colour through its
// palette's Window role with autoFillBackground.
QFrame *etchedLine(QWidget *parent, const char *name, int top, const QColor &color)
{
    auto *line = named(new QFrame(parent), name);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    Twips::place(line, 0, top, 5654, 15);
    return line;
}

} // namespace

frmAbout::frmAbout(Operator &op, SystemKeys &keys, QWidget *parent)
    : QDialog(parent)
    , m_operator(op)
    , m_keys(keys)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(false);
    buildControls();
    Form_Load();
    const double scale = FitFont::fitLayout(this);
    // Takes the larger of the scaled design width and FitFont::titleWidth, so the caption can
    // widen the dialog but never narrow it below the design.
    setFixedSize(qMax(Twips::toPixels(DesignWidth * scale), FitFont::titleWidth(this)),
                 Twips::toPixels(DesignHeight * scale));
}

void frmAbout::buildControls()
{
    picIcon = named(new QLabel(this), "picIcon");
    Twips::place(picIcon, 240, 240, 540, 540);
    QIcon icon = QApplication::windowIcon();
    // Without an application icon, the style's computer icon is used so the picture box still
    // shows something.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    picIcon->setPixmap(icon.pixmap(Twips::toPixels(540)));

    lblTitle = named(new QLabel(this), "lblTitle");
    lblTitle->setFont(Twips::sansFont(12));
    Twips::place(lblTitle, 1050, 240, 3885, 480);
    lblVersion = named(new QLabel(this), "lblVersion");
    Twips::place(lblVersion, 1080, 780, 3885, 225);
    Copyright = named(new QLabel(this), "Copyright");
    Copyright->setWordWrap(true);
    Twips::place(Copyright, 1080, 1080, 3975, 375);
    lblDescription = named(new QLabel(this), "lblDescription");
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Twips::place(lblDescription, 1050, 1560, 3885, 810);
    lblDisclaimer = named(new QLabel(this), "lblDisclaimer");
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Twips::place(lblDisclaimer, 255, 2625, 3870, 825);

    // Grey at 2445 and white at 2460 are each 15 twips high, so they touch, grey above white,
    // giving a sunken rule.
    etchedLine(this, "Line1_0", 2445, QColor(128, 128, 128));
    etchedLine(this, "Line1_1", 2460, QColor(255, 255, 255));

    cmdOK = named(new QPushButton(QStringLiteral("&OK"), this), "cmdOK");
    Twips::place(cmdOK, 4245, 2625, 1260, 345);
    cmdOK->setDefault(true);
    cmdSysInfo = named(new QPushButton(QStringLiteral("&System Info..."), this), "cmdSysInfo");
    // With autoDefault off, Enter still triggers the default OK button even while System Info has
    // focus.
    cmdSysInfo->setAutoDefault(false);
    Twips::place(cmdSysInfo, 4260, 3075, 1245, 345);
    setTabOrder(cmdOK, cmdSysInfo);
    cmdOK->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

void frmAbout::Form_Load()
{
    setWindowTitle(AboutInfo::caption());
    lblVersion->setText(AboutInfo::versionText());
    lblTitle->setText(AboutInfo::title());
    Copyright->setText(AboutInfo::copyright());
    lblDisclaimer->setText(AboutInfo::trademarks());
    lblDescription->setText(AboutInfo::description());
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    // A SystemInfo is built on each click from the operator and keys the dialog holds.
    SystemInfo(m_operator, m_keys).StartSysInfo();
}

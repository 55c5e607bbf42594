#include "ui/link/ConfigScrn.h"

#include "terminal/Terminal.h"
#include "widgets/ExactCompletion.h"
#include "widgets/FitFont.h"
#include "widgets/Twips.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <vector>

namespace {

// Where a control stands (in its frame, for option buttons) and its place in the tab order.
struct Place
{
    const char *name;
    int left, top, width, height;
    int tabIndex;
};

// A frame of option buttons: its caption and the line setting its buttons set. The frames
// are in reading order, which the tab order follows.
struct Frame
{
    Place place;
    const char *caption;
    Line::Setting setting;
};

constexpr Frame frames[] = {
    {{"Frame1", 240, 660, 4575, 975, 2}, "&Baud Rate", Line::Setting::BaudRate},
    {{"Frame4", 240, 1740, 1095, 1332, 12}, "&Parity", Line::Setting::Parity},
    {{"Frame2", 1440, 1740, 852, 1332, 6}, "&Data Bits", Line::Setting::Bits},
    {{"Frame3", 2400, 1740, 852, 1332, 9}, "&Stop Bits", Line::Setting::StopBits},
    {{"Frame5", 3360, 1740, 1452, 1332, 16}, "&Flow Control", Line::Setting::Flow},
};

// The option buttons' places; each stands in the frame of its setting and shows the
// caption the table of line settings gives it.
// clang-format off
constexpr Place optionButtons[] = {
    {"Baud48", 240, 240, 735, 255, 4},
    {"Baud96", 1320, 240, 735, 255, 5},
    {"Baud192", 2400, 240, 852, 192, 20},
    {"Baud384", 240, 601, 972, 252, 21},
    {"Baud576", 1318, 601, 975, 252, 22},
    {"Baud24", 2399, 600, 975, 255, 3},
    {"Baud230", 3480, 631, 852, 192, 24},
    {"NoParity", 180, 300, 795, 252, 13},
    {"OddParity", 180, 600, 675, 252, 14},
    {"EvenParity", 180, 900, 795, 252, 15},
    {"Data7", 240, 360, 375, 255, 7},
    {"Data8", 240, 720, 435, 255, 8},
    {"Stop1", 240, 360, 435, 255, 10},
    {"Stop2", 240, 720, 495, 255, 11},
    {"NoFlow", 120, 300, 855, 255, 19},
    {"XonFlow", 120, 600, 1095, 255, 17},
    {"Hardware", 120, 900, 1152, 252, 18},
};
// clang-format on

void place(QWidget *widget, const Place &p)
{
    widget->setObjectName(QLatin1StringView(p.name));
    Twips::place(widget, p.left, p.top, p.width, p.height);
}

} // namespace

ConfigScrn::ConfigScrn(Terminal &terminal, QWidget *parent)
    : QDialog(parent)
    , m_form(terminal.lease().editedSettings(), terminal.printer(),
             [&terminal] { terminal.DispPort(); })
{
    setObjectName(QStringLiteral("ConfigScrn"));
    setWindowTitle(QStringLiteral("Communication Settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    // Controls by tab index, for the tab order: the port box, the frames left to right and
    // top to bottom (each entered once, on its chosen option), then OK and Cancel.
    TabOrder order;
    buildPortAndButtons(order);
    buildOptionGroups(order);

    const double scale = FitFont::fitLayout(this);
    setFixedSize(qMax(Twips::toPixels(DesignWidth * scale), FitFont::titleWidth(this)),
                 Twips::toPixels(DesignHeight * scale));

    std::sort(order.begin(), order.end());
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1].second, order[i].second);

    connect(AvalPorts, &QComboBox::activated, this,
            [this] { m_form.AvalPorts_Click(AvalPorts->currentText()); });
    connect(OKButton, &QPushButton::clicked, this, &ConfigScrn::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(AvalPorts, &QComboBox::editTextChanged, this, &ConfigScrn::showGroupsFor);
    // Devices appear and vanish in /dev (and /dev/usb, /dev/serial/by-id) as they are
    // plugged in and out.
    m_devices = new QFileSystemWatcher(this);
    m_devices->setObjectName(QStringLiteral("DeviceWatcher"));
    watchDeviceFolders();
    connect(m_devices, &QFileSystemWatcher::directoryChanged, this, &ConfigScrn::refreshPorts);

    Form_Load();
    for (QRadioButton *button : findChildren<QRadioButton *>())
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    AvalPorts->setFocus(Qt::OtherFocusReason);
}

void ConfigScrn::buildPortAndButtons(TabOrder &order)
{
    AvalPorts = new QComboBox(this);
    AvalPorts->setObjectName(QStringLiteral("AvalPorts"));
    // Editable: pseudo-terminals and other devices that are never listed can be typed.
    AvalPorts->setEditable(true);
    AvalPorts->setInsertPolicy(QComboBox::NoInsert);
    ExactCompletion::apply(AvalPorts);
    Twips::place(AvalPorts, 240, 240, 3615, 315);
    order.emplace_back(-1, AvalPorts);
    PortLabel = new QLabel(QStringLiteral("P&ort"), this);
    PortLabel->setObjectName(QStringLiteral("PortLabel"));
    PortLabel->setBuddy(AvalPorts);
    Twips::place(PortLabel, 240, 0, 1215, 225);

    OKButton = new QPushButton(QStringLiteral("O&K"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    Twips::place(OKButton, 5280, 360, 975, 375);
    order.emplace_back(1000, OKButton);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    Twips::place(CancelButton, 5280, 960, 975, 375);
    order.emplace_back(1001, CancelButton);
}

void ConfigScrn::buildOptionGroups(TabOrder &order)
{
    std::vector<QGroupBox *> groups;
    for (const Frame &f : frames) {
        auto *box = new QGroupBox(QString::fromLatin1(f.caption), this);
        place(box, f.place);
        groups.push_back(box);
    }
    for (const Place &b : optionButtons) {
        const PortSettingsForm::Option *option =
            PortSettingsForm::option(QString::fromLatin1(b.name));
        Q_ASSERT(option);
        const auto frame =
            std::find_if(std::begin(frames), std::end(frames),
                         [option](const Frame &f) { return f.setting == option->setting; });
        const auto rank = frame - std::begin(frames);
        auto *button = new QRadioButton(QString::fromLatin1(option->caption), groups.at(rank));
        place(button, b);
        order.emplace_back(int(rank) * 100 + b.tabIndex, button);
        connect(button, &QRadioButton::toggled, button, [button](bool on) {
            button->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
        });
        connect(button, &QRadioButton::clicked, this,
                [this, option] { m_form.Option_Click(*option); });
    }
}

void ConfigScrn::Form_Load()
{
    AvalPorts->addItems(m_form.portList());
    // No entry is current, so that choosing any of them, the first included, is a change
    // that puts its text into the box.
    AvalPorts->setCurrentIndex(-1);
    AvalPorts->setEditText(m_form.portText());
    showGroupsFor(m_form.portText());
    for (QRadioButton *button : findChildren<QRadioButton *>()) {
        if (const auto *option = PortSettingsForm::option(button->objectName()))
            button->setChecked(m_form.isSelected(*option));
    }
}

void ConfigScrn::showGroupsFor(const QString &boxText)
{
    for (const Frame &f : frames) {
        if (auto *box = findChild<QGroupBox *>(QLatin1StringView(f.place.name)))
            box->setEnabled(PortSettingsForm::groupApplies(f.setting, boxText));
    }
}

void ConfigScrn::refreshPorts()
{
    const QStringList list = m_form.portList();
    QStringList shown;
    for (int i = 0; i < AvalPorts->count(); ++i)
        shown.append(AvalPorts->itemText(i));
    if (list == shown)
        return;
    const QString text = AvalPorts->currentText();
    const QSignalBlocker block(AvalPorts);
    AvalPorts->clear();
    AvalPorts->addItems(list);
    AvalPorts->setCurrentIndex(-1);
    AvalPorts->setEditText(text);
    watchDeviceFolders();
}

void ConfigScrn::watchDeviceFolders()
{
    // The folders below /dev come and go too (/dev/usb with the first printer-class device).
    for (const char *name : {"/dev", "/dev/usb", "/dev/serial/by-id"}) {
        const QString folder = QLatin1String(name);
        if (QFileInfo(folder).isDir() && !m_devices->directories().contains(folder))
            m_devices->addPath(folder);
    }
}

void ConfigScrn::OKButton_Click()
{
    const QString text = AvalPorts->currentText();
    close();
    m_form.OKButton_Click(text);
}

#pragma once

#include "link/PortSettingsForm.h"

#include <QDialog>

#include <utility>
#include <vector>

class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QPushButton;
class Terminal;

// The Communication Settings dialog: the port box and the line-setting option buttons,
// each click written straight into the terminal's settings. Modeless; it deletes itself
// when OK, Cancel or its close box ends it.
class ConfigScrn : public QDialog
{
    Q_OBJECT
public:
    ConfigScrn(Terminal &terminal, QWidget *parent = nullptr);

    static constexpr int DesignWidth = 6345;
    static constexpr int DesignHeight = 3150;

private:
    // Controls with their tab index, to be put in tab order.
    using TabOrder = std::vector<std::pair<int, QWidget *>>;

    void buildPortAndButtons(TabOrder &order);
    // The frames of option buttons, one per line setting.
    void buildOptionGroups(TabOrder &order);
    void Form_Load();
    void OKButton_Click();
    // Greys the option groups that mean nothing for the port in the box.
    void showGroupsFor(const QString &boxText);
    // Fills the list anew when devices come or go, keeping what the box holds.
    void refreshPorts();
    void watchDeviceFolders();

    PortSettingsForm m_form;
    QComboBox *AvalPorts = nullptr;
    QLabel *PortLabel = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QFileSystemWatcher *m_devices = nullptr;
};

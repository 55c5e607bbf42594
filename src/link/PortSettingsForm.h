#pragma once

#include "link/LineSettings.h"

#include <QString>
#include <QStringList>

#include <functional>

class POSPrinter;
struct PortSettings;

// What the Communication Settings dialog does, without its widgets: the port list it
// offers, the line setting each option button stands for, and what a list choice and OK
// set. There is no state of its own: every choice goes straight into the program-wide
// settings, and OK has the port shown anew.
class PortSettingsForm
{
public:
    // An option button: a row of the table of line settings that has a control.
    using Option = Line::Choice;

    PortSettingsForm(PortSettings &settings, POSPrinter &printer, std::function<void()> showPort)
        : m_settings(settings)
        , m_printer(printer)
        , m_showPort(std::move(showPort))
    {
    }

    // The option button of that control name, or null.
    static const Option *option(QStringView name);

    // Form_Load: the box's text and its list, ending with one empty entry.
    QString portText() const;
    QStringList portList();
    // Whether a group's buttons mean anything for the port the box names: a printer-class
    // device or a network printer has no line settings and no flow control.
    static bool groupApplies(Line::Setting group, const QString &boxText);
    // Form_Load: whether the button is selected for the current settings.
    bool isSelected(const Option &option) const;

    void Option_Click(const Option &option);
    // A list choice sets the port to the entry's name alone.
    void AvalPorts_Click(const QString &boxText);
    // OK sets the port to the box's whole text and shows it.
    void OKButton_Click(const QString &boxText);

    // A port description as the list shows it: its first two tabs become four blanks each.
    static QString listEntry(QString description);
    // The name at the front of a list entry: up to the first character below "0".
    static QString listedPortName(const QString &entry);

private:
    PortSettings &m_settings;
    POSPrinter &m_printer;
    std::function<void()> m_showPort;
};

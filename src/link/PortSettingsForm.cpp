/*
 * Carries the Communication Settings dialog's behaviour over a PortSettings held by reference and
 * a POSPrinter that names ports by index. Loading asks for portText, portList and isSelected for
 * each option; each option click writes into the settings at once, and OK stores the box text and
 * calls the showPort callback. listEntry turns a port description into list text, and
 * listedPortName takes the port name back out of it.
 */
#include "link/PortSettingsForm.h"

#include "link/POSPrinter.h"
#include "link/PortKind.h"
#include "link/PortSettings.h"

const PortSettingsForm::Option *PortSettingsForm::option(QStringView name)
{
    return Line::choiceOf(name);
}

QString PortSettingsForm::portText() const
{
    return m_settings.IOPort;
}

QStringList PortSettingsForm::portList()
{
    QStringList list;
    // Asks PortName for index 0, 1, 2... until an entry comes back empty; that empty entry is kept
    // as the last item, and the loop has no other way out.
    for (qint32 index = 0;; ++index) {
        const QString entry = listEntry(m_printer.PortName(index));
        list.append(entry);
        if (entry.isEmpty())
            return list;
    }
}

bool PortSettingsForm::isSelected(const Option &option) const
{
    // Compared as text, so a button is selected when the current value's text equals the button's
    // own text.
    return m_settings.text(option.setting) == QLatin1StringView(option.text);
}

bool PortSettingsForm::groupApplies(Line::Setting group, const QString &boxText)
{
    const PortKindTraits &kind = PortKinds::traitsOf(boxText);
    // Flow buttons follow flowControl; every other group follows lineSettings.
    return group == Line::Setting::Flow ? kind.flowControl : kind.lineSettings;
}

void PortSettingsForm::Option_Click(const Option &option)
{
    // The result is ignored: a text the setting refuses leaves it as it was.
    m_settings.setText(option.setting, QLatin1StringView(option.text));
}

void PortSettingsForm::AvalPorts_Click(const QString &boxText)
{
    m_settings.IOPort = listedPortName(boxText);
}

void PortSettingsForm::OKButton_Click(const QString &boxText)
{
    m_settings.IOPort = boxText;
    m_showPort();
}

QString PortSettingsForm::listEntry(QString description)
{
    const QString blanks(4, QLatin1Char(' '));
    // "ttyUSB0\tUSB serial\tUSB serial 123" becomes "ttyUSB0    USB serial    USB serial 123"; a
    // third tab would stay a tab.
    for (int replaced = 0; replaced < 2; ++replaced) {
        const qsizetype tab = description.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            break;
        description.replace(tab, 1, blanks);
    }
    return description;
}

QString PortSettingsForm::listedPortName(const QString &entry)
{
    qsizetype end = 0;
    // A listed device path (a printer-class device) starts with "/", where the rule for
    // short names would stop at once and choose no port: it is taken up to its description.
    if (entry.startsWith(QLatin1Char('/'))) {
        while (end < entry.size() && !entry.at(end).isSpace())
            ++end;
        return entry.left(end);
    }
    // Stops at a blank, tab, "/", "." or "-": "ttyUSB0    USB serial" gives "ttyUSB0".
    while (end < entry.size() && entry.at(end) >= QLatin1Char('0'))
        ++end;
    return entry.left(end);
}

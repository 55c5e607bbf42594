#include "cli/PortListing.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

using Row = std::array<QString, 5>;

QString kindName(PortKind kind)
{
    switch (kind) {
    case PortKind::Serial:
        return QStringLiteral("serial");
    case PortKind::PrinterClass:
        return QStringLiteral("printer-class");
    case PortKind::Network:
        return QStringLiteral("network");
    case PortKind::Sim:
        return QStringLiteral("virtual");
    case PortKind::None:
        break;
    }
    return {};
}

Row rowOf(const ListedPort &port)
{
    QString what = port.deviceId.isEmpty() ? port.description : port.deviceId;
    if (!port.maker.isEmpty() && port.deviceId.isEmpty() &&
        !what.contains(port.maker, Qt::CaseInsensitive))
        what = (what + QStringLiteral(" - ") + port.maker).trimmed();
    if (what.isEmpty())
        what = QStringLiteral("Serial port");
    return {port.name, kindName(port.kind), what, port.serialNumber, port.stableName};
}

QString table(const QList<Row> &rows)
{
    std::array<qsizetype, 5> widths{};
    for (const Row &row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    QString text;
    for (const Row &row : rows) {
        QString line;
        for (size_t i = 0; i < row.size(); ++i)
            line += row[i].leftJustified(widths[i] + 2);
        text += line.trimmed() + QLatin1Char('\n');
    }
    return text;
}

} // namespace

namespace PortListing {

std::optional<Form> formNamed(const QString &value)
{
    if (value.isEmpty() || value == QLatin1String("table"))
        return Form::Table;
    if (value == QLatin1String("plain"))
        return Form::Plain;
    return std::nullopt;
}

QString text(const QList<ListedPort> &ports, const QStringList &networkPorts, Form form)
{
    if (form == Form::Plain) {
        QString text;
        for (const ListedPort &port : ports)
            text += port.entry() + QLatin1Char('\n');
        text += QStringLiteral("SIM\tVirtual Corvane printer\n");
        for (const QString &address : networkPorts)
            text += address + QStringLiteral("\tNetwork printer, used before\n");
        return text;
    }
    QList<Row> rows{{QStringLiteral("PORT"), QStringLiteral("KIND"), QStringLiteral("WHAT IT IS"),
                     QStringLiteral("SERIAL NUMBER"), QStringLiteral("STABLE NAME")}};
    for (const ListedPort &port : ports)
        rows.append(rowOf(port));
    rows.append({QStringLiteral("SIM"), kindName(PortKind::Sim),
                 QStringLiteral("Virtual Corvane printer"), QString(), QString()});
    for (const QString &address : networkPorts)
        rows.append({address, kindName(PortKind::Network),
                     QStringLiteral("Network printer, used before"), QString(), QString()});
    return table(rows);
}

} // namespace PortListing

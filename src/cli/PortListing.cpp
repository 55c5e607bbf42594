/*
 * Builds the text of a port listing, either one entry line per port or a column-aligned table.
 * Both forms list the machine's ports first, then the virtual printer under PortKinds::SimName,
 * then each network address. The table form turns each port into a five-column Row through rowOf,
 * with a header row first, and table sizes each column to its widest cell.
 */
#include "cli/PortListing.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

using Row = std::array<QString, 5>;

QString kindName(PortKind kind)
{
    return QLatin1String(PortKinds::traits(kind).name);
}

QString offeredAs(PortKind kind)
{
    return QLatin1String(PortKinds::traits(kind).offeredAs);
}

Row rowOf(const ListedPort &port)
{
    // A device id wins over the description; the maker is appended only when there is no device id
    // and the description does not already name it, ignoring case. Example: description "USB
    // Serial" with maker "Maker" gives "USB Serial - Maker".
    QString what = port.deviceId.isEmpty() ? port.description : port.deviceId;
    if (!port.maker.isEmpty() && port.deviceId.isEmpty() &&
        !what.contains(port.maker, Qt::CaseInsensitive))
        what = (what + QStringLiteral(" - ") + port.maker).trimmed();
    // A port with neither a device id, a description nor a maker still gets a label.
    if (what.isEmpty())
        what = QStringLiteral("Serial port");
    return {port.name, kindName(port.kind), what, port.serialNumber, port.stableName};
}

QString table(const QList<Row> &rows)
{
    // Widths start at zero and grow to the widest cell of each column, the header's included.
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
        // trimmed drops the padding after the last column, along with any empty trailing cells.
        text += line.trimmed() + QLatin1Char('\n');
    }
    return text;
}

} // namespace

namespace PortListing {

std::optional<Form> formNamed(const QString &value)
{
    // An empty value, as a bare option gives, means the table.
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
        text += PortKinds::listEntry(PortKind::Sim, PortKinds::SimName) + QLatin1Char('\n');
        for (const QString &address : networkPorts)
            text += PortKinds::listEntry(PortKind::Network, address) + QLatin1Char('\n');
        return text;
    }
    QList<Row> rows{{QStringLiteral("PORT"), QStringLiteral("KIND"), QStringLiteral("WHAT IT IS"),
                     QStringLiteral("SERIAL NUMBER"), QStringLiteral("STABLE NAME")}};
    for (const ListedPort &port : ports)
        rows.append(rowOf(port));
    rows.append({PortKinds::SimName, kindName(PortKind::Sim), offeredAs(PortKind::Sim), QString(),
                 QString()});
    for (const QString &address : networkPorts)
        rows.append({address, kindName(PortKind::Network), offeredAs(PortKind::Network), QString(),
                     QString()});
    return table(rows);
}

} // namespace PortListing

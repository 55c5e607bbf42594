#pragma once

#include "link/PortLister.h"

#include <QList>
#include <QString>

#include <optional>

// What corvane-cli --list-ports prints: the ports of the machine, the built-in virtual
// printer and the network printers used before, as a table for people or one port a line
// ("name<TAB>what it is<TAB>stable name") for scripts.
namespace PortListing {

enum class Form { Table, Plain };

// The form a --list-ports value names: "" or "table", "plain"; nullopt for another.
std::optional<Form> formNamed(const QString &value);

QString text(const QList<ListedPort> &ports, const QStringList &networkPorts, Form form);

} // namespace PortListing

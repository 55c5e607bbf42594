/*
 * Holds both stores' macros in one list, marked by store. Names are matched byte for byte, and
 * space is counted as each macro's name plus its data against a shared capacity. find looks in the
 * User Store first. store and remove touch only the User Store, and transferToExtended moves the
 * User Store into the Extended Store.
 */
#include "printer/MacroStore.h"

#include <algorithm>
#include <charconv>

const MacroStore::Macro *MacroStore::find(QByteArrayView name) const
{
    for (const Store store : {Store::User, Store::Extended}) {
        for (const Macro &m : m_macros) {
            if (m.store == store && m.name == name)
                return &m;
        }
    }
    return nullptr;
}

bool MacroStore::store(const QByteArray &name, const QByteArray &data)
{
    const Macro *namesake = nullptr;
    for (const Macro &m : m_macros) {
        if (m.store == Store::User && m.name == name)
            namesake = &m;
    }
    const qsizetype replaced = namesake ? namesake->name.size() + namesake->data.size() : 0;
    // Example: 65000 bytes used, replacing a 4-byte name with 500 bytes of data by the same name
    // with 1000 bytes gives 65000 - 504 + 1004 = 65500, which fits in 65536.
    if (used() - replaced + name.size() + data.size() > Capacity)
        return false;
    // Removes every User Store entry of that name before appending, so the new macro goes to the
    // end of the list.
    remove(name);
    m_macros.append({name, data, Store::User});
    return true;
}

qsizetype MacroStore::used() const
{
    qsizetype bytes = 0;
    for (const Macro &m : m_macros)
        bytes += m.name.size() + m.data.size();
    return bytes;
}

bool MacroStore::remove(QByteArrayView name)
{
    return m_macros.removeIf(
               [&](const Macro &m) { return m.store == Store::User && m.name == name; }) > 0;
}

void MacroStore::clearExtended()
{
    m_macros.removeIf([](const Macro &m) { return m.store == Store::Extended; });
}

bool MacroStore::inUserStore(const QByteArray &name) const
{
    return std::any_of(m_macros.cbegin(), m_macros.cend(),
                       [&](const Macro &m) { return m.store == Store::User && m.name == name; });
}

void MacroStore::transferToExtended()
{
    // The stores hold a few macros: looking each name up costs less than a list of the
    // names.
    for (qsizetype i = m_macros.size() - 1; i >= 0; --i) {
        if (m_macros.at(i).store == Store::Extended && inUserStore(m_macros.at(i).name))
            m_macros.removeAt(i);
    }
    for (Macro &m : m_macros)
        m.store = Store::Extended;
}

QByteArray MacroStore::directory(QByteArrayView heading) const
{
    // Each line: the size left-aligned in six columns, the store letter in six, the name.
    qsizetype length = heading.size();
    for (const Macro &m : m_macros)
        length += 24 + m.name.size();
    QByteArray listing;
    listing.reserve(length);
    listing += heading;
    for (const Macro &m : m_macros) {
        char digits[24];
        // The size listed is the data alone, without the name that used() also counts. 24
        // characters hold any 64-bit number.
        const auto size = std::to_chars(digits, digits + sizeof digits, m.data.size());
        listing.append(digits, size.ptr - digits);
        // Example: size 6 gives "6" and five blanks, then " U      " and "Demo" with CR LF, making
        // "6      U      Demo".
        listing.append(qMax<qsizetype>(0, 6 - (size.ptr - digits)), ' ');
        listing += m.store == Store::User ? " U      " : " E      ";
        listing += m.name;
        listing += "\r\n";
    }
    return listing;
}

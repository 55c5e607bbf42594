#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The macros a printer keeps: the User Store, and on models that have it the Extended
// Store. Names are compared byte for byte; playing looks in the User Store first.
class MacroStore
{
public:
    enum class Store { User, Extended };
    // The macro area both stores share; each macro takes its data and its name.
    static constexpr qsizetype Capacity = 64 * 1024;

    struct Macro
    {
        QByteArray name;
        QByteArray data;
        Store store = Store::User;
    };

    const QList<Macro> &macros() const { return m_macros; }
    // The macro that plays under this name, or null.
    const Macro *find(QByteArrayView name) const;
    // Stores a macro in the User Store, in place of one of the same name; false, storing
    // nothing, when the area has no room for it even then.
    bool store(const QByteArray &name, const QByteArray &data);
    // The bytes of the area the macros take.
    qsizetype used() const;
    // Removes the User Store's macro of this name; false when there is none.
    bool remove(QByteArrayView name);
    void clearExtended();
    // Moves every macro to the Extended Store, in place of those there of the same name.
    void transferToExtended();
    // The listing under a heading: per macro its size, its store letter and its name.
    QByteArray directory(QByteArrayView heading) const;

private:
    bool inUserStore(const QByteArray &name) const;

    QList<Macro> m_macros;
};

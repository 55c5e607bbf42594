#include "terminal/SettingsStore.h"

#include "terminal/CommandEncoding.h"
#include "terminal/Terminal.h"

#include <QFileInfo>
#include <QSettings>

namespace {

QSettings openStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Terminal"),
                     QStringLiteral("Terminal"));
}

QString historyKey(const char *prefix, int index)
{
    return QLatin1String(prefix) + QChar(u'A' + index);
}

// A value that is not a number, or one so large that no screen or mode has it, gives the
// default.
double readNumber(const QSettings &store, const QString &key, double fallback)
{
    bool ok = false;
    const double value = store.value(key).toString().trimmed().toDouble(&ok);
    return ok && qIsFinite(value) && qAbs(value) <= 1e9 ? value : fallback;
}

QStringList readHistory(const QSettings &store, const char *prefix)
{
    QStringList list;
    for (int i = 0; i < SettingsStore::HistoryKeys; ++i) {
        const QString value = store.value(historyKey(prefix, i)).toString();
        if (!value.isEmpty())
            list.append(value);
    }
    return list;
}

void writeHistory(QSettings &store, const char *prefix, const QStringList &list)
{
    for (int i = 0; i < SettingsStore::HistoryKeys; ++i) {
        if (i < list.size())
            store.setValue(historyKey(prefix, i), list.at(i));
        else
            store.remove(historyKey(prefix, i));
    }
}

// Rounds as the conversion to a 16-bit integer does, halves to even; a stored flow mode
// outside the 16-bit range gives the default.
qint16 roundFlow(double value)
{
    return roundToInt16(value).value_or(PortSettings().Flow);
}

// A stored line setting the port could not use (edited by hand, or from another program)
// is garbage like a position that is not a number: the default is used instead.
QString readLineSetting(const QSettings &store, const QString &key, const QString &fallback,
                        bool (*usable)(const QString &))
{
    const QString value = store.value(key, fallback).toString();
    return usable(value) ? value : fallback;
}

bool usablePort(const QString &value)
{
    return !value.trimmed().isEmpty();
}

bool usableRate(const QString &value)
{
    bool ok = false;
    const int rate = value.toInt(&ok);
    return ok && rate > 0 && QString::number(rate) == value;
}

bool usableParity(const QString &value)
{
    return value.size() == 1 && QStringLiteral("NEOMS").contains(value);
}

bool usableBits(const QString &value)
{
    return value.size() == 1 && value.at(0) >= u'5' && value.at(0) <= u'8';
}

bool usableStopBits(const QString &value)
{
    return value == QLatin1String("1") || value == QLatin1String("2");
}

// Why the settings file cannot be written, in the words of the file system.
QString saveProblem(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (file.isDir())
        return QStringLiteral("it is a folder");
    for (QFileInfo folder(file.absolutePath()); !folder.isRoot();
         folder.setFile(folder.absolutePath())) {
        if (folder.exists() && !folder.isDir())
            return folder.filePath() + QStringLiteral(" is a file, not a folder");
        if (folder.isDir())
            break;
    }
    return QStringLiteral("permission denied or the disk is full");
}

} // namespace

QPointF SettingsStore::load(Terminal &terminal)
{
    QSettings store = openStore();
    // QSettings reads a section of the file when a key in it is first asked for, and misses
    // one that follows a section named between it and the key ("[Settings\=]" before
    // "[Settings]"); saving keeps what it missed. Listing every key reads every section.
    (void)store.allKeys();
    store.beginGroup(QStringLiteral("Settings"));
    const QPointF position(readNumber(store, QStringLiteral("MainLeft"), 100),
                           readNumber(store, QStringLiteral("MainTop"), 100));
    const PortSettings defaults;
    PortSettings &s = terminal.lease().editedSettings();
    s.IOPort = readLineSetting(store, QStringLiteral("IOPort"), defaults.IOPort, usablePort);
    s.BaudRate = readLineSetting(store, QStringLiteral("BaudRate"), defaults.BaudRate, usableRate);
    s.Parity = readLineSetting(store, QStringLiteral("Parity"), defaults.Parity, usableParity);
    s.Bits = readLineSetting(store, QStringLiteral("Bits"), defaults.Bits, usableBits);
    s.StopBits =
        readLineSetting(store, QStringLiteral("StopBits"), defaults.StopBits, usableStopBits);
    const double flow = readNumber(store, QStringLiteral("Flow"), defaults.Flow);
    s.Flow = roundFlow(flow);
    if (s.Flow < 0 || s.Flow > 2)
        s.Flow = defaults.Flow;
    terminal.lease().setAutoReconnect(
        store.value(QStringLiteral("AutoReconnect")).toString().trimmed() != QLatin1String("0"));
    terminal.input().commandHistory = readHistory(store, "Commands");
    terminal.input().scriptHistory = readHistory(store, "Scripts");
    return position;
}

std::optional<QString> SettingsStore::save(const Terminal &terminal, QPointF positionTwips)
{
    QSettings store = openStore();
    store.beginGroup(QStringLiteral("Settings"));
    store.setValue(QStringLiteral("MainLeft"), QString::number(positionTwips.x()));
    store.setValue(QStringLiteral("MainTop"), QString::number(positionTwips.y()));
    const PortSettings &s = terminal.lease().settings();
    store.setValue(QStringLiteral("IOPort"), s.IOPort);
    store.setValue(QStringLiteral("BaudRate"), s.BaudRate);
    store.setValue(QStringLiteral("Parity"), s.Parity);
    store.setValue(QStringLiteral("Bits"), s.Bits);
    store.setValue(QStringLiteral("StopBits"), s.StopBits);
    store.setValue(QStringLiteral("Flow"), QString::number(s.Flow));
    // Only the choice that differs from the default is stored.
    if (terminal.lease().autoReconnect())
        store.remove(QStringLiteral("AutoReconnect"));
    else
        store.setValue(QStringLiteral("AutoReconnect"), QStringLiteral("0"));
    writeHistory(store, "Commands", terminal.controls().commandHistory);
    writeHistory(store, "Scripts", terminal.controls().scriptHistory);
    store.sync();
    if (store.status() == QSettings::NoError)
        return std::nullopt;
    return QStringLiteral("The settings could not be saved to %1: %2.")
        .arg(store.fileName(), saveProblem(store.fileName()));
}

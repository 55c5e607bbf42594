#include "terminal/SettingsStore.h"

#include "terminal/CommandEncoding.h"
#include "terminal/FileNames.h"
#include "terminal/Operator.h"
#include "terminal/Terminal.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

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

// The line settings' keys. A stored value the setting does not allow (edited by hand, or
// from another program) is garbage like a position that is not a number: the default is
// used instead.
constexpr std::pair<const char *, Line::Setting> lineKeys[] = {
    {"BaudRate", Line::Setting::BaudRate},
    {"Parity", Line::Setting::Parity},
    {"Bits", Line::Setting::Bits},
    {"StopBits", Line::Setting::StopBits},
};

void readLineSettings(const QSettings &store, PortSettings &s)
{
    const QString port = store.value(QStringLiteral("IOPort")).toString();
    if (!port.trimmed().isEmpty())
        s.IOPort = port;
    for (const auto &[key, setting] : lineKeys)
        s.setText(setting, store.value(QLatin1String(key)).toString());
    // The flow mode is a number: rounded as the conversion to a 16-bit integer does,
    // halves to even.
    const double flow = readNumber(store, QStringLiteral("Flow"), double(s.Flow));
    if (const std::optional<qint16> mode = roundToInt16(flow))
        s.setText(Line::Setting::Flow, QString::number(*mode));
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

// Why a settings file that opens fails while it is read: an I/O error, or a regular file
// that ends before its size. QSettings takes such a file for an empty one. A file that does
// not open is left to QSettings, which reports it when saving.
std::optional<QString> readProblem(const QString &fileName)
{
    QFile file;
    if (FileNames::openForReading(file, fileName))
        return std::nullopt;
    struct stat info;
    const bool sized = ::fstat(file.handle(), &info) == 0 && S_ISREG(info.st_mode);
    qint64 read = 0;
    for (QByteArray part; !(part = file.read(64 * 1024)).isEmpty();)
        read += part.size();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    if (sized && read < qint64(info.st_size))
        return QStringLiteral("the file ended after %1 of its %2 bytes")
            .arg(read)
            .arg(qint64(info.st_size));
    return std::nullopt;
}

} // namespace

QPointF SettingsStore::load(Terminal &terminal)
{
    QSettings store = openStore();
    if (const auto problem = readProblem(store.fileName()))
        terminal.op().message(QStringLiteral("The settings could not be read from %1: %2. The "
                                             "defaults are used, and the file is kept as it is.")
                                  .arg(store.fileName(), *problem),
                              Operator::Buttons::Ok, Operator::Icon::Exclamation);
    // QSettings reads a section of the file when a key in it is first asked for, and misses
    // one that follows a section named between it and the key ("[Settings\=]" before
    // "[Settings]"); saving keeps what it missed. Listing every key reads every section.
    (void)store.allKeys();
    store.beginGroup(QStringLiteral("Settings"));
    const QPointF position(readNumber(store, QStringLiteral("MainLeft"), 100),
                           readNumber(store, QStringLiteral("MainTop"), 100));
    PortSettings settings;
    readLineSettings(store, settings);
    terminal.lease().setSettings(settings);
    terminal.lease().setAutoReconnect(
        store.value(QStringLiteral("AutoReconnect")).toString().trimmed() != QLatin1String("0"));
    terminal.input().commandHistory = readHistory(store, "Commands");
    terminal.input().scriptHistory = readHistory(store, "Scripts");
    return position;
}

std::optional<QString> SettingsStore::save(const Terminal &terminal, QPointF positionTwips)
{
    QSettings store = openStore();
    // Saving would replace what the file holds with what could be read of it.
    if (const auto problem = readProblem(store.fileName()))
        return QStringLiteral("The settings were not saved to %1: it could not be read (%2), "
                              "and saving would replace what it holds.")
            .arg(store.fileName(), *problem);
    store.beginGroup(QStringLiteral("Settings"));
    store.setValue(QStringLiteral("MainLeft"), QString::number(positionTwips.x()));
    store.setValue(QStringLiteral("MainTop"), QString::number(positionTwips.y()));
    const PortSettings &s = terminal.lease().settings();
    store.setValue(QStringLiteral("IOPort"), s.IOPort);
    for (const auto &[key, setting] : lineKeys)
        store.setValue(QLatin1String(key), s.text(setting));
    store.setValue(QStringLiteral("Flow"), s.text(Line::Setting::Flow));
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

// The settings store reading arbitrary values: the input is the content of the settings
// file, in a folder of its own.

#include "FuzzCheck.h"

#include "link/PortSettings.h"
#include "support/TestTerminal.h"
#include "terminal/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

struct Loaded
{
    QPointF position;
    PortSettings settings;
    QStringList commands;
    QStringList scripts;
};

Loaded load()
{
    TestTerminal t;
    Loaded out;
    out.position = SettingsStore::load(t.terminal);
    out.settings = t.terminal.lease().settings();
    out.commands = t.terminal.controls().commandHistory;
    out.scripts = t.terminal.controls().scriptHistory;
    return out;
}

void save(const Loaded &values)
{
    TestTerminal t;
    t.terminal.lease().setSettings(values.settings);
    t.terminal.input().commandHistory = values.commands;
    t.terminal.input().scriptHistory = values.scripts;
    SettingsStore::save(t.terminal, values.position);
}

bool sameSettings(const PortSettings &a, const PortSettings &b)
{
    return a.IOPort == b.IOPort && a.BaudRate == b.BaudRate && a.Parity == b.Parity &&
           a.Bits == b.Bits && a.StopBits == b.StopBits && a.Flow == b.Flow;
}

bool sameStrings(const Loaded &a, const Loaded &b)
{
    return sameSettings(a.settings, b.settings) && a.commands == b.commands &&
           a.scripts == b.scripts;
}

bool allValidText(const Loaded &l)
{
    const PortSettings &s = l.settings;
    QStringList all = l.commands + l.scripts;
    all << s.IOPort;
    for (const QString &text : std::as_const(all))
        if (!text.isValidUtf16())
            return false;
    return true;
}

// The store's file, in a folder that lives as long as the process.
const QString &storeFile()
{
    static QTemporaryDir dir(fuzzTempTemplate());
    static const QString file = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Terminal"));
        return dir.filePath(QStringLiteral("Terminal/Terminal.conf"));
    }();
    return file;
}

// QSettings keeps a parsed file while its size and time stamp stay the same: every input
// gets a time stamp of its own.
void writeStore(const QByteArray &content)
{
    static qint64 stamp = 1000000000;
    QFile file(storeFile());
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(content) == content.size());
    FUZZ_CHECK(file.flush());
    FUZZ_CHECK(file.setFileTime(QDateTime::fromSecsSinceEpoch(++stamp),
                                QFileDevice::FileModificationTime));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeStore(fuzzBytes(data, size));
    const Loaded first = load();
    FUZZ_CHECK(first.commands.size() <= SettingsStore::HistoryKeys);
    FUZZ_CHECK(first.scripts.size() <= SettingsStore::HistoryKeys);
    FUZZ_CHECK(!first.commands.contains(QString()) && !first.scripts.contains(QString()));
    FUZZ_CHECK(qIsFinite(first.position.x()) && qIsFinite(first.position.y()));

    // The line settings as the port reads them when it opens.
    if (const auto mode = parseModeString(first.settings.ModeString())) {
        FUZZ_CHECK(mode->baud > 0);
        FUZZ_CHECK(QByteArrayView("NEOMS").contains(mode->parity));
        FUZZ_CHECK(mode->dataBits >= 5 && mode->dataBits <= 8);
        FUZZ_CHECK(mode->stopBits == 1 || mode->stopBits == 2);
    }

    // What was read is saved unchanged: a second start shows the same settings and
    // histories. The position is saved to six digits, so it is stable from the second
    // start on.
    save(first);
    const Loaded second = load();
    if (allValidText(first))
        FUZZ_CHECK(sameStrings(first, second));
    save(second);
    const Loaded third = load();
    FUZZ_CHECK(sameStrings(second, third));
    FUZZ_CHECK(second.position == third.position);
    return 0;
}

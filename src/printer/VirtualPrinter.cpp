#include "printer/VirtualPrinter.h"

#include "printer/CommandLimits.h"
#include "printer/ReceiptCommands.h"

#include <QMetaMethod>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {

constexpr char EOT = 0x04;
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char DLE = 0x10;
constexpr char DC4 = 0x14;
constexpr char NAK = 0x15;
constexpr char ESC = 0x1B;
constexpr char FS = 0x1C;
constexpr char GS = 0x1D;
constexpr char US = 0x1F;

// Letters of the ESC US commands that take an argument ended by NUL.
bool isMacroLetter(char c)
{
    return QByteArrayView("bdefmqrt").contains(c);
}

bool isStatusItem(quint8 item)
{
    return (item >= 0x01 && item <= 0x04) || (item >= 0x08 && item <= 0x0B);
}

// What may follow ENQ: a status item, or the product or macro directory query.
bool isQueryItem(quint8 item)
{
    return item == 0x15 || item == 0x17 || isStatusItem(item);
}

// The bytes that start a command: the printer's own queries and every print command.
bool startsCommand(char byte)
{
    return byte == ENQ || byte == DLE || byte == ESC || byte == FS || byte == GS;
}

QString quoted(QByteArrayView name)
{
    return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"');
}

} // namespace

// The description is only made when something shows it: most commands are carried out with
// no trace open, and formatting each one would cost more than the command.
template<typename Describe> void VirtualPrinter::understood(Describe describe)
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&VirtualPrinter::commandUnderstood);
    if (isSignalConnected(signal))
        Q_EMIT commandUnderstood(describe());
}

VirtualPrinter::VirtualPrinter(QObject *parent)
    : QObject(parent)
    , m_drawers([this](int drawer) {
        understood([drawer] { return QStringLiteral("drawer %1 closed").arg(drawer); });
        changed();
    })
{
}

void VirtualPrinter::setCoverOpen(bool open)
{
    m_coverOpen = open;
    releaseHeld();
    changed();
}

void VirtualPrinter::setPaperLow(bool low)
{
    m_paperLow = low;
    changed();
}

void VirtualPrinter::setPaperOut(bool out)
{
    m_paperOut = out;
    releaseHeld();
    changed();
}

void VirtualPrinter::setDrawerOpen(int drawer, bool open)
{
    m_drawers.setOpen(drawer, open);
    changed();
}

void VirtualPrinter::receive(const QByteArray &bytes)
{
    consume(bytes);
    flushPrint();
}

bool VirtualPrinter::newConnection()
{
    if (m_command.isEmpty() && m_passOn == 0 && !m_refused.active())
        return false;
    understood(
        [] { return QStringLiteral("new connection: the last one's unfinished command dropped"); });
    m_command.resize(0);
    m_passOn = 0;
    m_refused.clear();
    return true;
}

void VirtualPrinter::consume(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        qsizetype used = 0;
        if (m_refused.active()) {
            used = m_refused.take(bytes);
        } else if (m_passOn > 0) {
            used = qsizetype(qMin<qint64>(m_passOn, bytes.size()));
            m_passOn -= used;
            data(bytes.first(used));
        } else if (m_command.isEmpty()) {
            // Between commands, a run of bytes that cannot start one is data as a whole.
            used =
                qsizetype(std::find_if(bytes.begin(), bytes.end(), startsCommand) - bytes.begin());
            if (used > 0)
                data(bytes.first(used));
            else
                used = take(bytes);
        } else {
            used = take(bytes);
        }
        bytes = bytes.sliced(used);
    }
}

// Adds to the command being read as many bytes as it still needs, and carries it out once
// it is whole. Returns how many bytes it took.
qsizetype VirtualPrinter::take(QByteArrayView bytes)
{
    qsizetype used = 0;
    for (;;) {
        qsizetype length = m_command.isEmpty() ? -1 : commandLength();
        // A length that says nothing new still moves on: a byte at least, one more at least.
        if (length == 0)
            length = 1;
        else if (length < 0 && -length <= m_command.size())
            length = -(m_command.size() + 1);
        if (length > 0) {
            finishCommand(length);
            return used;
        }
        if (-length > HoldLimit && refused(-length))
            return used;
        if (-length > HoldLimit && !heldWhole()) {
            data(m_command);
            m_passOn = -length - m_command.size();
            m_command.resize(0);
            return used;
        }
        if (used == bytes.size())
            return used;
        const qsizetype more = qMin(-length - m_command.size(), bytes.size() - used);
        m_command += bytes.sliced(used, more);
        used += more;
    }
}

bool VirtualPrinter::refused(qsizetype length)
{
    const ReceiptCommands::Command *c =
        ReceiptCommands::find(m_command.constData(), m_command.size());
    if (!c)
        return false;
    const qint64 claimed = qint64(length) - CommandLimits::dataStart(*c);
    const qint64 limit = CommandLimits::dataLimit(*c);
    if (claimed <= limit)
        return false;
    const bool parts = CommandLimits::hasParts(*c);
    understood([&] {
        const QByteArray head = ReceiptCommands::head(m_command.constData(), m_command.size());
        return QStringLiteral("%1 refused: it claims %2%3 bytes of data, more than the %4 the "
                              "printer holds; its data are dropped")
            .arg(ReceiptCommands::name(head), parts ? QStringLiteral("at least ") : QString())
            .arg(claimed)
            .arg(limit);
    });
    if (parts)
        m_refused.skipParts(*c, m_command);
    else
        m_refused.skipLength(length, m_command.size());
    m_command.resize(0);
    return true;
}

// A command of several parts is held whole, since its length shows only part by part: a
// part passed on could not be told from the commands after it.
bool VirtualPrinter::heldWhole() const
{
    const ReceiptCommands::Command *c =
        ReceiptCommands::find(m_command.constData(), m_command.size());
    return c && CommandLimits::hasParts(*c);
}

// The length of the command in m_command once it is whole (which may be shorter than what
// was read), or minus the length it needs. The printer's own commands first, then the print
// commands of the command set.
qsizetype VirtualPrinter::commandLength() const
{
    const char *p = m_command.constData();
    const qsizetype n = m_command.size();
    if (p[0] == ENQ)
        return n < 2 ? -2 : isQueryItem(quint8(p[1])) ? 2 : 1;
    if (p[0] == ESC && n >= 2 && p[1] == 'g')
        return n < 3 ? -3 : 3;
    if (p[0] == ESC && n >= 2 && p[1] == US) {
        if (n < 3)
            return -3;
        if (!isMacroLetter(p[2]))
            return 3;
        const void *end = std::memchr(p + 3, 0, size_t(n - 3));
        if (end)
            return static_cast<const char *>(end) - p + 1;
        // A name that never ends was not a command after all: it is printed as it came.
        return n - 3 > MaxNameLength ? n : -(n + 1);
    }
    return ReceiptCommands::length(p, n);
}

void VirtualPrinter::finishCommand(qsizetype length)
{
    // What was read beyond the command (a byte after a lone DLE or ENQ) is read again.
    const QByteArray beyond = m_command.sliced(length);
    m_command.truncate(length);
    carryOut(m_command);
    m_command.resize(0);
    if (!beyond.isEmpty())
        consume(beyond);
}

void VirtualPrinter::carryOut(QByteArrayView command)
{
    const qsizetype n = command.size();
    if (command[0] == ENQ && n == 2) {
        query(quint8(command[1]));
    } else if (command[0] == ESC && n == 3 && command[1] == 'g' &&
               (command[2] == 0x01 || command[2] == 0x02)) {
        recordControl(command[2]);
    } else if (command[0] == ESC && n > 3 && command[1] == US && isMacroLetter(command[2]) &&
               command.back() == 0) {
        macroCommand(command[2], command.sliced(3, n - 4));
    } else {
        data(command);
        printCommand(command);
    }
}

// A print command that asks for an answer or works the drawers does so as it arrives, even
// while its bytes wait in the buffer for the cover to close; the bytes go on to the paper
// like every other command's.
void VirtualPrinter::printCommand(QByteArrayView command)
{
    if (command.size() < 3)
        return;
    const quint8 first = quint8(command[0]);
    const char c = command[1];
    const int n = quint8(command[2]);
    if (first == DLE && c == EOT) {
        answer(command, StatusAnswers::realTime(condition(), n));
    } else if (first == DLE && c == DC4 && n == 1 && command.size() == 5) {
        pulseDrawer(command, quint8(command[3]) == 0 ? 1 : quint8(command[3]) == 1 ? 2 : 0);
    } else if (first == ESC && c == 'p') {
        pulseDrawer(command, n == 0 || n == '0' ? 1 : n == 1 || n == '1' ? 2 : 0);
    } else if (first == GS && c == 'r') {
        answer(command, StatusAnswers::transmitted(condition(), n));
    } else if (first == GS && c == 'I') {
        answer(command, StatusAnswers::printerId(m_model, n));
    } else if (first == GS && c == 'a') {
        m_automaticStatus = n & 0x0F;
        m_automaticSent = StatusAnswers::automatic(condition());
        answer(command, m_automaticStatus ? m_automaticSent : QByteArray());
    }
}

void VirtualPrinter::answer(QByteArrayView command, const QByteArray &answer)
{
    understood([&] {
        const QString name = ReceiptCommands::name(command.toByteArray());
        if (answer.isEmpty())
            return name + QStringLiteral(": no answer");
        return name + QStringLiteral(": answered ") +
               QString::fromLatin1(answer.toHex(' ').toUpper());
    });
    if (answer.isEmpty())
        return;
    // What came before the command is printed before it is answered.
    flushPrint();
    Q_EMIT answered(answer);
}

void VirtualPrinter::pulseDrawer(QByteArrayView command, int drawer)
{
    if (drawer == 0) {
        understood([&] {
            return ReceiptCommands::name(command.toByteArray()) +
                   QStringLiteral(": no such drawer");
        });
        return;
    }
    understood([&] {
        return QStringLiteral("drawer %1 pulsed: open for %2 ms").arg(drawer).arg(drawerCloseMs());
    });
    m_drawers.pulse(drawer);
    changed();
}

// Every change of the cover, paper, drawers, buffer or recording; an automatic status block
// goes out when one the host asked to hear of changed what it says.
void VirtualPrinter::changed()
{
    Q_EMIT stateChanged();
    if (m_automaticStatus == 0)
        return;
    QByteArray block = StatusAnswers::automatic(condition());
    if (!StatusAnswers::automaticChangeReported(m_automaticSent, block, m_automaticStatus))
        return;
    m_automaticSent = block;
    flushPrint();
    Q_EMIT answered(block);
}

StatusAnswers::Condition VirtualPrinter::condition() const
{
    return {m_coverOpen, m_paperLow, m_paperOut, m_drawers.anyOpen()};
}

void VirtualPrinter::query(quint8 item)
{
    // What came before the query is printed before it is answered.
    flushPrint();
    if (item == 0x15) {
        understood([&] { return QStringLiteral("product query: ") + m_model; });
        Q_EMIT answered("ID CMD:" + m_model.toLatin1() + " FW1.07\r");
    } else if (item == 0x17) {
        understood([&] {
            return QStringLiteral("macro directory query: %1 macros").arg(macros().size());
        });
        Q_EMIT answered(m_macros.directory("\r\n"));
    } else {
        statusQuery(item);
    }
}

void VirtualPrinter::statusQuery(quint8 item)
{
    bool good = true;
    switch (item) {
    case 0x01:
        good = !drawerOpen(1);
        break;
    case 0x02:
        good = !drawerOpen(2);
        break;
    case 0x03:
        // The near-end sensor sees no paper either once the roll has run out.
        good = !m_paperLow && !m_paperOut;
        break;
    case 0x04:
        good = !m_paperOut;
        break;
    case 0x08:
        good = !m_coverOpen;
        break;
    case 0x09:
        good = m_held.isEmpty();
        break;
    case 0x0A:
        // The mechanism cannot restart with the cover open.
        good = !m_coverOpen;
        if (good)
            reset();
        break;
    case 0x0B:
        // Reported once: the flag clears when the host has been told.
        good = m_powerCycled;
        m_powerCycled = false;
        break;
    }
    understood([&] {
        return QStringLiteral("status query %1: %2")
            .arg(item, 2, 16, QLatin1Char('0'))
            .arg(good ? QLatin1String("ACK") : QLatin1String("NAK"));
    });
    // Every possible answer, in static storage: a query costs no allocation.
    static constexpr auto answers = [] {
        std::array<std::array<char, 2>, 2 * 12> table{};
        for (int i = 0; i < 12; ++i) {
            table[i] = {ACK, char(i)};
            table[12 + i] = {NAK, char(i)};
        }
        return table;
    }();
    Q_EMIT answered(QByteArray::fromRawData(answers[(good ? 0 : 12) + item].data(), 2));
}

void VirtualPrinter::macroCommand(char letter, QByteArrayView argument)
{
    flushPrint();
    switch (letter) {
    case 'b':
        understood([&] { return QStringLiteral("start silent recording ") + quoted(argument); });
        startRecording(false, argument);
        return;
    case 'e':
        if (!m_recording.active()) {
            understood([&] { return QStringLiteral("end recording: none active"); });
            return;
        }
        understood([&] { return QStringLiteral("end recording ") + quoted(argument); });
        m_recording.end();
        storeMacro(argument.toByteArray());
        changed();
        return;
    case 'm':
        if (!m_recording.awaitingName()) {
            understood([&] { return QStringLiteral("name recording: none ended"); });
            return;
        }
        understood([&] { return QStringLiteral("name recording ") + quoted(argument); });
        storeMacro(argument.toByteArray());
        return;
    case 'r':
        if (const Macro *macro = m_macros.find(argument)) {
            understood([&] { return QStringLiteral("play ") + quoted(argument); });
            print(macro->data);
        } else {
            understood([&] {
                return QStringLiteral("play ") + quoted(argument) + QLatin1String(": not stored");
            });
        }
        return;
    case 'q':
        understood([&] { return QStringLiteral("print directory"); });
        print(m_macros.directory("Size   Type   Name\r\n"));
        return;
    default:
        storeCommand(letter, argument);
    }
}

void VirtualPrinter::storeCommand(char letter, QByteArrayView argument)
{
    switch (letter) {
    case 'd': {
        const bool removed = m_macros.remove(argument);
        understood([&] {
            return QStringLiteral("remove ") + quoted(argument) +
                   (removed ? QString() : QStringLiteral(": not in the User Store"));
        });
        return;
    }
    case 'f':
        if (!hasExtendedStore() || argument != "EXT") {
            understood([&] { return QStringLiteral("clear Extended Store: ignored"); });
            return;
        }
        understood([&] { return QStringLiteral("clear Extended Store"); });
        m_macros.clearExtended();
        return;
    case 't':
        if (!hasExtendedStore()) {
            understood([&] { return QStringLiteral("transfer to Extended Store: ignored"); });
            return;
        }
        understood([&] { return QStringLiteral("transfer User Store to Extended Store"); });
        m_macros.transferToExtended();
        return;
    }
}

void VirtualPrinter::startRecording(bool printing, QByteArrayView name)
{
    m_recording.start(printing, name);
    changed();
}

void VirtualPrinter::recordControl(char action)
{
    flushPrint();
    if (action == 0x01) {
        understood([&] { return QStringLiteral("start printing recording"); });
        startRecording(true, {});
    } else if (m_recording.active()) {
        understood([&] { return QStringLiteral("end printing recording"); });
        m_recording.end();
        changed();
    } else {
        understood([&] { return QStringLiteral("end printing recording: none active"); });
    }
}

// A macro is stored whole or not at all: one longer than the macro area, or than the room the
// other macros leave, is refused and the store left as it was.
void VirtualPrinter::storeMacro(const QByteArray &name)
{
    const qint64 size = m_recording.size();
    const std::optional<QByteArray> recorded = m_recording.take();
    if (recorded && m_macros.store(name, *recorded))
        return;
    understood([&] {
        const QString refused =
            QStringLiteral("macro %1 refused: %2 bytes, ").arg(quoted(name)).arg(size);
        if (!recorded)
            return refused + QStringLiteral("more than the %1-byte macro area holds")
                                 .arg(MacroStore::Capacity);
        return refused + QStringLiteral("more than the %1 bytes the other macros leave free")
                             .arg(MacroStore::Capacity - m_macros.used());
    });
}

void VirtualPrinter::data(QByteArrayView bytes)
{
    if (m_recording.active()) {
        bool overflowed = false;
        const bool printing = m_recording.add(bytes, &overflowed);
        if (overflowed)
            understood([] {
                return QStringLiteral("recording longer than the %1-byte macro area: it will "
                                      "not be stored")
                    .arg(MacroStore::Capacity);
            });
        if (!printing)
            return;
    }
    // Printed in runs rather than byte by byte; a command prints what came before it first.
    m_printRun += bytes;
}

void VirtualPrinter::flushPrint()
{
    if (m_printRun.isEmpty())
        return;
    QByteArray run = std::exchange(m_printRun, {});
    print(run);
    // The buffer takes the next run unless printing kept it: one allocation less per write.
    if (m_printRun.isNull() && run.isDetached()) {
        run.resize(0);
        m_printRun = std::move(run);
    }
}

void VirtualPrinter::print(const QByteArray &bytes)
{
    if (m_coverOpen || m_paperOut) {
        const bool wasEmpty = m_held.isEmpty();
        const qsizetype kept = qMin(bytes.size(), BufferLimit - m_held.size());
        m_held.append(bytes.constData(), kept);
        if (kept < bytes.size()) {
            if (m_droppedWhileFull == 0)
                understood([&] {
                    return QStringLiteral("buffer full (%1 bytes): data dropped").arg(BufferLimit);
                });
            m_droppedWhileFull += bytes.size() - kept;
            m_dropped += bytes.size() - kept;
        }
        if (wasEmpty && !m_held.isEmpty())
            changed();
        return;
    }
    feedPaper(bytes);
}

void VirtualPrinter::feedPaper(const QByteArray &bytes)
{
    Q_EMIT printed(bytes, m_paper.add(bytes));
}

void VirtualPrinter::releaseHeld()
{
    if (m_coverOpen || m_paperOut || m_held.isEmpty())
        return;
    reportDropped();
    const QByteArray held = std::exchange(m_held, {});
    feedPaper(held);
}

// A reset is a restart without the power going off: the buffer and any unfinished
// recording are dropped, and the printer reports itself as freshly started.
void VirtualPrinter::reset()
{
    reportDropped();
    m_held.clear();
    m_paper.endSequence();
    m_recording.drop();
    m_powerCycled = true;
    changed();
}

void VirtualPrinter::reportDropped()
{
    if (m_droppedWhileFull == 0)
        return;
    const qint64 dropped = std::exchange(m_droppedWhileFull, 0);
    understood([dropped] {
        return QStringLiteral("%1 bytes dropped while the buffer was full").arg(dropped);
    });
}

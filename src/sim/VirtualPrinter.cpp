#include "sim/VirtualPrinter.h"

#include <QMetaMethod>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {

constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char ESC = 0x1B;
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

bool isPrintable(quint8 byte)
{
    return (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0;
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
{
}

void VirtualPrinter::setCoverOpen(bool open)
{
    m_coverOpen = open;
    releaseHeld();
    Q_EMIT stateChanged();
}

void VirtualPrinter::setPaperLow(bool low)
{
    m_paperLow = low;
    Q_EMIT stateChanged();
}

void VirtualPrinter::setPaperOut(bool out)
{
    m_paperOut = out;
    releaseHeld();
    Q_EMIT stateChanged();
}

bool VirtualPrinter::drawerOpen(int drawer) const
{
    return drawer == 1 ? m_drawer1Open : drawer == 2 && m_drawer2Open;
}

void VirtualPrinter::setDrawerOpen(int drawer, bool open)
{
    if (drawer == 1)
        m_drawer1Open = open;
    else if (drawer == 2)
        m_drawer2Open = open;
    Q_EMIT stateChanged();
}

void VirtualPrinter::receive(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    const qsizetype n = bytes.size();
    // Where the next ENQ and the next ESC are, found by memchr and looked for again only
    // once passed: plain data costs no work per byte.
    qsizetype nextEnq = -1;
    qsizetype nextEsc = -1;
    const auto next = [&](char byte, qsizetype &at, qsizetype from) {
        if (at >= from)
            return;
        const void *found = std::memchr(p + from, byte, size_t(n - from));
        at = found ? static_cast<const char *>(found) - p : n;
    };
    qsizetype i = 0;
    while (i < n) {
        // Between commands, a run of bytes that cannot start one is data as a whole.
        if (m_state == Parse::Idle) {
            next(ENQ, nextEnq, i);
            next(ESC, nextEsc, i);
            const qsizetype j = qMin(nextEnq, nextEsc);
            if (j > i) {
                data(QByteArrayView(p + i, j - i));
                i = j;
                continue;
            }
        }
        take(p[i++]);
    }
    flushPrint();
}

// One byte through the command recogniser. Bytes that turn out not to start a command the
// printer knows go on as data, exactly as they came.
void VirtualPrinter::take(char byte)
{
    switch (m_state) {
    case Parse::Idle:
        if (byte == ENQ || byte == ESC) {
            // The command so far, in the same buffer each time.
            m_command.resize(0);
            m_command += byte;
            m_state = byte == ENQ ? Parse::Enq : Parse::Esc;
        } else {
            data(QByteArrayView(&byte, 1));
        }
        return;
    case Parse::Enq:
        m_state = Parse::Idle;
        if (quint8(byte) == 0x15 || quint8(byte) == 0x17 || isStatusItem(quint8(byte)))
            query(quint8(byte));
        else
            data(m_command += byte);
        return;
    case Parse::Esc:
        if (byte == US) {
            m_command += byte;
            m_state = Parse::EscUs;
        } else if (byte == 'g') {
            m_command += byte;
            m_state = Parse::EscG;
        } else {
            m_state = Parse::Idle;
            data(m_command += byte);
        }
        return;
    case Parse::EscG:
        m_state = Parse::Idle;
        if (byte == 0x01 || byte == 0x02)
            recordControl(byte);
        else
            data(m_command += byte);
        return;
    case Parse::EscUs:
        if (isMacroLetter(byte)) {
            m_command += byte;
            m_letter = byte;
            m_state = Parse::Argument;
        } else {
            m_state = Parse::Idle;
            data(m_command += byte);
        }
        return;
    case Parse::Argument:
        if (byte == 0) {
            m_state = Parse::Idle;
            macroCommand(m_letter, QByteArrayView(m_command).sliced(3));
            return;
        }
        m_command += byte;
        // A name that never ends was not a command after all: print what came.
        if (m_command.size() - 3 > MaxNameLength) {
            m_state = Parse::Idle;
            data(m_command);
        }
        return;
    }
}

void VirtualPrinter::query(quint8 item)
{
    flushPrint();
    if (item == 0x15) {
        understood([&] { return QStringLiteral("product query: ") + m_model; });
        Q_EMIT answered("ID CMD:" + m_model.toLatin1() + " FW1.07\r");
    } else if (item == 0x17) {
        understood([&] {
            return QStringLiteral("macro directory query: %1 macros").arg(m_macros.size());
        });
        Q_EMIT answered(directory("\r\n"));
    } else {
        statusQuery(item);
    }
}

void VirtualPrinter::statusQuery(quint8 item)
{
    bool good = true;
    switch (item) {
    case 0x01:
        good = !m_drawer1Open;
        break;
    case 0x02:
        good = !m_drawer2Open;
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
        m_recording = true;
        m_recordPrinting = false;
        m_recordingName.resize(0); // the last name's buffer, unless something kept it
        m_recordingName += argument;
        m_awaitingName = false;
        m_recorded.clear();
        Q_EMIT stateChanged();
        return;
    case 'e':
        if (!m_recording) {
            understood([&] { return QStringLiteral("end recording: none active"); });
            return;
        }
        understood([&] { return QStringLiteral("end recording ") + quoted(argument); });
        m_recording = false;
        storeMacro(argument.toByteArray(), m_recorded);
        Q_EMIT stateChanged();
        return;
    case 'm':
        if (!m_awaitingName) {
            understood([&] { return QStringLiteral("name recording: none ended"); });
            return;
        }
        understood([&] { return QStringLiteral("name recording ") + quoted(argument); });
        m_awaitingName = false;
        storeMacro(argument.toByteArray(), m_recorded);
        return;
    case 'r':
        if (const Macro *macro = findMacro(argument)) {
            understood([&] { return QStringLiteral("play ") + quoted(argument); });
            print(macro->data);
        } else {
            understood([&] {
                return QStringLiteral("play ") + quoted(argument) + QLatin1String(": not stored");
            });
        }
        return;
    case 'd': {
        const auto removed = m_macros.removeIf(
            [&](const Macro &m) { return m.store == Store::User && m.name == argument; });
        understood([&] {
            return QStringLiteral("remove ") + quoted(argument) +
                   (removed ? QString() : QStringLiteral(": not in the User Store"));
        });
        return;
    }
    case 'q':
        understood([&] { return QStringLiteral("print directory"); });
        print(directory("Size   Type   Name\r\n"));
        return;
    case 'f':
        if (!hasExtendedStore() || argument != "EXT") {
            understood([&] { return QStringLiteral("clear Extended Store: ignored"); });
            return;
        }
        understood([&] { return QStringLiteral("clear Extended Store"); });
        m_macros.removeIf([](const Macro &m) { return m.store == Store::Extended; });
        return;
    case 't':
        if (!hasExtendedStore()) {
            understood([&] { return QStringLiteral("transfer to Extended Store: ignored"); });
            return;
        }
        understood([&] { return QStringLiteral("transfer User Store to Extended Store"); });
        // Transferred macros replace Extended Store macros of the same name. The stores hold
        // a few macros: looking each name up costs less than a list of the names.
        const auto inUserStore = [this](const QByteArray &name) {
            return std::any_of(m_macros.cbegin(), m_macros.cend(), [&](const Macro &m) {
                return m.store == Store::User && m.name == name;
            });
        };
        for (qsizetype i = m_macros.size() - 1; i >= 0; --i) {
            if (m_macros.at(i).store == Store::Extended && inUserStore(m_macros.at(i).name))
                m_macros.removeAt(i);
        }
        for (Macro &m : m_macros)
            m.store = Store::Extended;
        return;
    }
}

void VirtualPrinter::recordControl(char action)
{
    flushPrint();
    if (action == 0x01) {
        understood([&] { return QStringLiteral("start printing recording"); });
        m_recording = true;
        m_recordPrinting = true;
        m_recordingName.clear();
        m_awaitingName = false;
        m_recorded.clear();
        Q_EMIT stateChanged();
    } else if (m_recording) {
        understood([&] { return QStringLiteral("end printing recording"); });
        m_recording = false;
        m_awaitingName = true;
        Q_EMIT stateChanged();
    } else {
        understood([&] { return QStringLiteral("end printing recording: none active"); });
    }
}

void VirtualPrinter::storeMacro(const QByteArray &name, const QByteArray &data)
{
    m_macros.removeIf([&](const Macro &m) { return m.store == Store::User && m.name == name; });
    m_macros.append({name, data, Store::User});
    m_recorded.clear();
}

void VirtualPrinter::data(QByteArrayView bytes)
{
    if (m_recording) {
        m_recorded += bytes;
        if (!m_recordPrinting)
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
            Q_EMIT stateChanged();
        return;
    }
    feedPaper(bytes);
}

void VirtualPrinter::feedPaper(const QByteArray &bytes)
{
    qsizetype plain = 0;
    while (!m_skipNext && plain < bytes.size() &&
           (bytes.at(plain) == '\n' || isPrintable(quint8(bytes.at(plain)))))
        ++plain;
    // Plain text, the usual run, is its own paper text: shared rather than copied.
    if (plain == bytes.size()) {
        addToPaper(bytes, bytes);
        return;
    }
    // Otherwise the text is gathered in a buffer kept from run to run.
    m_textRun.resize(0);
    m_textRun.append(bytes.constData(), plain);
    for (const char byte : QByteArrayView(bytes).sliced(plain)) {
        const quint8 b = quint8(byte);
        if (m_skipNext)
            m_skipNext = false;
        else if (b == 0x1B || b == 0x1C || b == 0x1D)
            m_skipNext = true;
        else if (b == '\n' || isPrintable(b))
            m_textRun += byte;
    }
    addToPaper(bytes, m_textRun);
}

void VirtualPrinter::addToPaper(const QByteArray &raw, const QByteArray &text)
{
    m_paperRaw += raw;
    m_paperText += text;
    if (m_paperRaw.size() > PaperLimit)
        m_paperRaw.remove(0, m_paperRaw.size() - PaperLimit / 2);
    if (m_paperText.size() > PaperLimit)
        m_paperText.remove(0, m_paperText.size() - PaperLimit / 2);
    Q_EMIT printed(raw, text);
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
    m_skipNext = false;
    m_recording = false;
    m_awaitingName = false;
    m_recorded.clear();
    m_powerCycled = true;
    Q_EMIT stateChanged();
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

QByteArray VirtualPrinter::directory(QByteArrayView heading) const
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
        const auto size = std::to_chars(digits, digits + sizeof digits, m.data.size());
        listing.append(digits, size.ptr - digits);
        listing.append(qMax<qsizetype>(0, 6 - (size.ptr - digits)), ' ');
        listing += m.store == Store::User ? " U      " : " E      ";
        listing += m.name;
        listing += "\r\n";
    }
    return listing;
}

const VirtualPrinter::Macro *VirtualPrinter::findMacro(QByteArrayView name) const
{
    for (const Store store : {Store::User, Store::Extended}) {
        for (const Macro &m : m_macros) {
            if (m.store == store && m.name == name)
                return &m;
        }
    }
    return nullptr;
}

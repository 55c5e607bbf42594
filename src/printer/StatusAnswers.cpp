#include "printer/StatusAnswers.h"

#include <array>

namespace {

char bits(std::initializer_list<std::pair<bool, int>> flags, int fixed)
{
    int byte = fixed;
    for (const auto &[set, bit] : flags) {
        if (set)
            byte |= bit;
    }
    return char(byte);
}

// The near-end sensor sees no paper either once the roll has run out.
bool nearEnd(const StatusAnswers::Condition &c)
{
    return c.paperLow || c.paperOut;
}

// The printer stops taking print data while its cover is open or its paper is out.
bool offline(const StatusAnswers::Condition &c)
{
    return c.coverOpen || c.paperOut;
}

} // namespace

QByteArray StatusAnswers::realTime(const Condition &c, int n)
{
    constexpr int Fixed = 0x12;
    switch (n) {
    case 1:
        return QByteArray(1, bits({{!c.drawerOpen, 0x04}, {offline(c), 0x08}}, Fixed));
    case 2:
        return QByteArray(1, bits({{c.coverOpen, 0x04}, {c.paperOut, 0x20}}, Fixed));
    case 3:
        return QByteArray(1, char(Fixed)); // no mechanism, cutter or recovery errors
    case 4:
        return QByteArray(1, bits({{nearEnd(c), 0x0C}, {c.paperOut, 0x60}}, Fixed));
    default:
        return {};
    }
}

QByteArray StatusAnswers::transmitted(const Condition &c, int n)
{
    switch (n) {
    case 1:
    case '1':
        return QByteArray(1, bits({{nearEnd(c), 0x03}, {c.paperOut, 0x0C}}, 0));
    case 2:
    case '2':
        return QByteArray(1, bits({{!c.drawerOpen, 0x01}}, 0));
    default:
        return {};
    }
}

QByteArray StatusAnswers::automatic(const Condition &c)
{
    QByteArray block(4, '\0');
    block[0] = bits({{!c.drawerOpen, 0x04}, {offline(c), 0x08}, {c.coverOpen, 0x20}}, 0x10);
    block[2] = bits({{nearEnd(c), 0x03}, {c.paperOut, 0x0C}}, 0);
    return block;
}

bool StatusAnswers::automaticChangeReported(const QByteArray &before, const QByteArray &after,
                                            int n)
{
    // The bits of the block each bit of n covers, byte by byte.
    static constexpr std::array<std::array<quint8, 4>, 4> covered = {{
        {0x04, 0, 0, 0}, // drawer
        {0x68, 0, 0, 0}, // offline, cover, feed button
        {0, 0x6C, 0, 0}, // errors
        {0, 0, 0x0F, 0}, // paper sensors
    }};
    for (int item = 0; item < 4; ++item) {
        if (!(n & (1 << item)))
            continue;
        for (int i = 0; i < 4; ++i) {
            if ((quint8(before[i]) ^ quint8(after[i])) & covered[item][i])
                return true;
        }
    }
    return false;
}

QByteArray StatusAnswers::printerId(const QString &model, int n)
{
    // Model numbers that differ by model; the type says an autocutter is fitted.
    const auto modelId = [&] {
        if (model == QLatin1String("CV4700"))
            return 0x21;
        if (model == QLatin1String("R615DX"))
            return 0x22;
        return 0x20;
    };
    const auto text = [](const QByteArray &t) { return '_' + t + '\0'; };
    switch (n) {
    case 1:
    case '1':
        return QByteArray(1, char(modelId()));
    case 2:
    case '2':
        return QByteArray(1, char(0x02));
    case 3:
    case '3':
        return QByteArray(1, char(0x07));
    case 'A':
        return text("1.07");
    case 'B':
        return text("Corvane");
    case 'C':
        return text(model.toLatin1());
    case 'D':
        return text("SIM00000001");
    default:
        return {};
    }
}

/*
 * Parses the command token at the front of a script line that starts with "{". The name runs up to
 * the first ':', '.' or '}' within the first few characters. The argument runs up to a '}' within
 * the next 31 characters after the name has been dropped. A token that cannot be read is
 * abandoned: its first character is given back to be sent as text and is removed from the line.
 * Every removal goes through dropFromLine, which cuts what remains to 255 characters.
 */
#include "script/CommandToken.h"

#include <array>

namespace {

// 0-based index past the last place the name's ending character may stand (position 11).
constexpr qsizetype NameLimit = 11;
// 0-based index past the last place the argument's "}" may stand (position 31).
constexpr qsizetype ArgumentLimit = 31;

bool endsName(char c)
{
    // A ':' or '.' separates the name from an argument, and a '}' ends a command that has none.
    return c == ':' || c == '.' || c == '}';
}

CommandToken abandon(QByteArray &line)
{
    CommandToken token;
    token.abandoned = true;
    if (!line.isEmpty()) {
        token.plain = line.at(0);
        dropFromLine(line, 1);
    }
    return token;
}

} // namespace

void dropFromLine(QByteArray &line, qsizetype n)
{
    line.remove(0, qMin(n, line.size()));
    // The limit holds after every removal, not only the first.
    if (line.size() > 255)
        line.truncate(255);
}

std::optional<ScriptCommand> commandNamed(QByteArrayView name)
{
    struct Entry
    {
        QByteArrayView name;
        ScriptCommand command;
    };
    using C = ScriptCommand;
    static const std::array<Entry, 22> names = {{
        {"GRAPHIC", C::Graphic},   {"BREAKON", C::BreakOn},
        {"BREAKOFF", C::BreakOff}, {"BREAK", C::Break},
        {"STOP", C::Stop},         {"ECHO", C::Echo},
        {"REM", C::Rem},           {"PAUSE", C::Pause},
        {"WAIT", C::Wait},         {"DO", C::Do},
        {"RPT", C::Rpt},           {"DATE", C::Date},
        {"TIME", C::Time},         {"A", C::Counter},
        {"A=", C::ChangeCounter},  {"A+", C::ChangeCounter},
        {"A-", C::ChangeCounter},  {"B", C::Counter},
        {"B=", C::ChangeCounter},  {"B+", C::ChangeCounter},
        {"B-", C::ChangeCounter},  {"GET1284", C::Get1284},
    }};
    // Matching is exact, and each name appears once, so the order of entries does not change the
    // result.
    for (const Entry &entry : names)
        if (entry.name == name)
            return entry.command;
    return std::nullopt;
}

CommandToken readCommandToken(QByteArray &line)
{
    qsizetype nameEnd = -1;
    // The search starts after the "{" at index 0 and stops before index 11, so a name holds at
    // most 9 characters. {123456789} is read, but a 10-character name is abandoned.
    for (qsizetype i = 1; i < NameLimit && i < line.size(); ++i) {
        if (endsName(line.at(i))) {
            nameEnd = i;
            break;
        }
    }
    if (nameEnd < 0)
        return abandon(line);

    // Leading spaces are removed but trailing ones stay, so "{ A:" names A while "{A :" names
    // nothing.
    QByteArray name = line.mid(1, nameEnd - 1).toUpper();
    qsizetype spaces = 0;
    while (spaces < name.size() && name.at(spaces) == ' ')
        ++spaces;
    name.remove(0, spaces);
    const bool separator = line.at(nameEnd) != '}';
    // A '}' is left in the line, so the argument search finds it at index 0 and gives an empty
    // argument.
    dropFromLine(line, separator ? nameEnd + 1 : nameEnd);

    const std::optional<ScriptCommand> command = commandNamed(name);
    // With {WAIT:500}X, the line here is 500}X; the '}' at index 3 gives the argument 500 and
    // leaves X.
    for (qsizetype pos = 0; pos < ArgumentLimit; ++pos) {
        if (pos >= line.size() || line.at(pos) != '}')
            continue;
        if (command) {
            CommandToken token;
            token.command = *command;
            token.name = name;
            token.argument = line.left(pos);
            dropFromLine(line, pos + 1);
            return token;
        }
        // An unknown name drops the line up to this "}" and searches on from the position
        // after it, counted in the shortened line.
        dropFromLine(line, pos + 1);
    }
    // By now the "{" and the name are gone, so the character given back comes after them, or after
    // the last '}' an unknown name used up. {FOO}ABC gives back A and leaves BC.
    return abandon(line);
}

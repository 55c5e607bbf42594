#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The script commands; the counters A and B share theirs, told apart by the name.
enum class ScriptCommand {
    Graphic,
    BreakOn,
    BreakOff,
    Break,
    Stop,
    Echo,
    Rem,
    Pause,
    Wait,
    Do,
    Rpt,
    Date,
    Time,
    Counter,       // A, B
    ChangeCounter, // A=, A+, A-, B=, B+, B-
    Get1284,
};

// What a "{" at the front of a script line turned out to be: a command with its name and
// argument, or an abandoned token whose first character is sent as it stands.
struct CommandToken
{
    bool abandoned = false;
    // The command named, when not abandoned.
    ScriptCommand command = ScriptCommand::Rem;
    // Upper-cased, leading spaces removed.
    QByteArray name;
    // As written: no trimming, no change of case.
    QByteArray argument;
    // For an abandoned token, the character sent in its place; nullopt when the line ran
    // out.
    std::optional<char> plain;
};

// Reads the command token at the front of line (which starts with "{") and removes what
// it used, keeping at most 255 characters of the rest after every removal. An unknown name
// goes on searching the line for "}" and ends abandoned, so that {FOO}ABC sends ABC.
CommandToken readCommandToken(QByteArray &line);

// The command an upper-case name stands for; nullopt for a name that is none.
std::optional<ScriptCommand> commandNamed(QByteArrayView name);

// Removes n characters from the front of a line and cuts the rest to 255 characters.
void dropFromLine(QByteArray &line, qsizetype n);

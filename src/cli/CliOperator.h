#pragma once

#include "terminal/Operator.h"

#include <functional>

// The operator of the command-line tool: each message box is one line on standard error,
// answered by rule (an output or log retry is given up, every other box is accepted) and
// told in a shell user's words: what the tool did, and its options rather than buttons
// and menus.
class CliOperator : public Operator
{
public:
    Answer message(const QString &text, Buttons buttons, Icon icon, const QString &title) override;
    // There is nobody to choose a file: the dialog counts as cancelled.
    std::optional<QString> openFile(const FileRequest &request) override;

    // A box's text as the tool tells it, the box answered by rule: the core's first words,
    // then what the tool did in place of a button ("Press OK to continue" goes). sending
    // names what an output given up on leaves unsent ("command", "script", "print file").
    static QString toolText(const QString &text, Buttons buttons, const QString &sending);

    // Runs before each line is written, so that standard output can be flushed first.
    std::function<void()> beforeLine;
    // Told of every box (its text as the tool tells it) and the answer given by rule.
    std::function<void(const QString &text, Answer answer)> answered;
    // Put before each line, to tell the ports of a job apart ("[ttyUSB0] ").
    QString linePrefix;
    // What the running action sends, for the words of an output given up on.
    QString sending = QStringLiteral("command");
    // Writes one line on standard error.
    void writeLine(const QString &text);
};

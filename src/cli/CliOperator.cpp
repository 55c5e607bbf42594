/*
 * Answers the core's messages on the command line. message turns the text into the tool's wording
 * and writes it to standard error as one line. It then chooses an answer by a fixed rule and hands
 * both to the answered callback when one is set. openFile always declines.
 */
#include "cli/CliOperator.h"

#include <cstdio>

namespace {

const QLatin1String OutputFailed("Unable to output data. Press OK to continue.");
const QLatin1String PressOk("Press OK to continue");

// OkCancel goes on with OK except after an output failure, where Cancel stops the sending;
// RetryCancel cancels so no retry repeats, and YesNoCancel says Yes.
Operator::Answer answerByRule(const QString &text, Operator::Buttons buttons)
{
    using Buttons = Operator::Buttons;
    using Answer = Operator::Answer;
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
        if (text == OutputFailed)
            return Answer::Cancel;
        return Answer::Ok;
    case Buttons::RetryCancel:
        return Answer::Cancel;
    case Buttons::YesNoCancel:
        return Answer::Yes;
    }
    // Reached only by a value outside the four cases.
    return Answer::Cancel;
}

// The core's words up to "Press OK to continue", ending in a full stop.
QString firstWords(const QString &text)
{
    QString words = text;
    // Example: "Script Stopped. Press OK to continue" is cut to "Script Stopped.", and words
    // without a closing full stop get one.
    if (words.endsWith(PressOk) || words.endsWith(PressOk + QLatin1Char('.')))
        words.truncate(words.lastIndexOf(PressOk));
    words = words.trimmed();
    if (!words.isEmpty() && !words.endsWith(QLatin1Char('.')))
        words += QLatin1Char('.');
    return words;
}

} // namespace

QString CliOperator::toolText(const QString &text, Buttons buttons, const QString &sending)
{
    // Matched on the whole text, before any wording is cut.
    if (text == OutputFailed)
        return QStringLiteral("Unable to output data. The rest of the %1 was not sent.")
            .arg(sending);
    // A log write that failed: the tool gives it up, as Cancel would.
    if (buttons == Buttons::RetryCancel) {
        QString cause = text.trimmed();
        // A trailing full stop is dropped, since the cause sits mid-sentence.
        if (cause.endsWith(QLatin1Char('.')))
            cause.chop(1);
        return QStringLiteral("Cannot write the log file %1. The log was closed; the job goes "
                              "on without it.")
            .arg(cause);
    }
    const QString words = firstWords(text);
    const auto startsWith = [&words](const char *start) {
        return words.startsWith(QLatin1String(start));
    };
    if (startsWith("Value is greater than 255"))
        return words + QStringLiteral(" A 0 byte was sent in its place.");
    if (startsWith("Recursive DO") || startsWith("DO nesting deeper than"))
        return words + QStringLiteral(" The DO command was skipped.");
    if (startsWith("Script Stopped"))
        return words + QStringLiteral(" The script goes on at once.");
    // A text that names where the read stopped (" to its end: ") falls through to the general
    // wording below.
    if (startsWith("Cannot read graphic file") && !words.contains(QLatin1String(" to its end: ")))
        return words + QStringLiteral(" The GRAPHIC command was skipped.");
    if (startsWith("The printer did not fall silent"))
        return words + QStringLiteral(" The job goes on with its next action.");
    if (startsWith("You must select a Script File"))
        return QStringLiteral("No script file: give one with --script FILE.");
    // Tested on the whole text, because firstWords may have added a full stop after "chosen".
    if (text.endsWith(QLatin1String("no port chosen")))
        return text + QStringLiteral(" (give one with --port)");
    // Only a text that asks for OK is cut to its first words; any other text is kept whole.
    QString told = text.contains(PressOk) ? words : text;
    told.replace(QLatin1String("choose one in Port > Settings"),
                 QLatin1String("give one with --port"));
    return told;
}

Operator::Answer CliOperator::message(const QString &text, Buttons buttons, Icon, const QString &)
{
    const QString told = toolText(text, buttons, sending);
    writeLine(told);
    const Answer answer = answerByRule(text, buttons);
    if (answered)
        answered(told, answer);
    return answer;
}

std::optional<QString> CliOperator::openFile(const FileRequest &)
{
    return std::nullopt;
}

void CliOperator::writeLine(const QString &text)
{
    // beforeLine runs before the line is written; line breaks become spaces so each message stays
    // one line, flushed at once.
    if (beforeLine)
        beforeLine();
    QString line = linePrefix + text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

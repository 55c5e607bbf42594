#include "cli/CliOperator.h"

#include <cstdio>

namespace {

Operator::Answer answerByRule(const QString &text, Operator::Buttons buttons)
{
    using Buttons = Operator::Buttons;
    using Answer = Operator::Answer;
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
        if (text == QLatin1String("Unable to output data. Press OK to continue."))
            return Answer::Cancel;
        return Answer::Ok;
    case Buttons::RetryCancel:
        return Answer::Cancel;
    case Buttons::YesNoCancel:
        return Answer::Yes;
    }
    return Answer::Cancel;
}

} // namespace

Operator::Answer CliOperator::message(const QString &text, Buttons buttons, Icon, const QString &)
{
    writeLine(text);
    const Answer answer = answerByRule(text, buttons);
    if (answered)
        answered(text, answer);
    return answer;
}

std::optional<QString> CliOperator::openFile(const FileRequest &)
{
    return std::nullopt;
}

void CliOperator::writeLine(const QString &text)
{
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

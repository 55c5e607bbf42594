/*
 * Carries out a run's script commands. read() first flushes what is pending to the printer, then
 * reads the "{" token at the front of run.line. It either gives back an abandoned token's
 * character or dispatches on the command. Most commands act on the terminal's printer, pacer,
 * response reader or operator and return nothing; DATE, TIME and the counters return text to send
 * in the token's place. Out-of-range numeric arguments are reported to the operator, and no
 * message is shown once the operation is cancelled. Commands that use the rest of the line clear
 * run.line.
 */
#include "script/ScriptCommands.h"

#include "script/CommandToken.h"
#include "script/ScriptFile.h"
#include "script/ScriptRun.h"
#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "script/ScriptValues.h"
#include "terminal/CommandSender.h"
#include "terminal/FileNames.h"
#include "terminal/Operator.h"
#include "terminal/Pacer.h"
#include "terminal/ResponseReader.h"
#include "terminal/Terminal.h"

namespace {

QString quoted(QByteArrayView text)
{
    return QLatin1Char('"') + QString::fromLatin1(text) + QLatin1Char('"');
}

QString outOfRangeMessage(const QString &what)
{
    return what + QStringLiteral(" is not a number from -32768 to 32767. Press OK to continue");
}

} // namespace

QByteArray ScriptCommands::read(ScriptRun &run)
{
    // Everything before a command reaches the printer before the command acts.
    run.sendPending();
    // A run being ended carries out no further command.
    if (m_terminal.operationCancelled()) {
        // The rest of the line is dropped with the command, so none of its text is sent either.
        run.line.clear();
        return {};
    }
    const CommandToken token = readCommandToken(run.line);
    if (token.abandoned)
        return token.plain ? QByteArray(1, *token.plain) : QByteArray();
    return carryOut(token, run);
}

QByteArray ScriptCommands::carryOut(const CommandToken &token, ScriptRun &run)
{
    Terminal &t = m_terminal;
    const QByteArray &name = token.name;
    const QByteArray &arg = token.argument;
    switch (token.command) {
    case ScriptCommand::Graphic:
        graphic(fileNamed(run.ScriptDir, arg));
        break;
    case ScriptCommand::BreakOn:
        t.printer().SetBreak(1, QString());
        break;
    case ScriptCommand::BreakOff:
        t.printer().SetBreak(2, QString());
        break;
    case ScriptCommand::Break:
        // An out-of-range argument does nothing beyond the message. A negative one still sets and
        // clears the break, with no wait between them.
        if (const auto ms = numberArgument(arg)) {
            t.printer().SetBreak(1, QString());
            t.pacer().sleep(qMax<int>(0, *ms));
            t.printer().SetBreak(2, QString());
        }
        break;
    case ScriptCommand::Stop:
        tell(QStringLiteral("Script Stopped Press OK to continue"));
        break;
    case ScriptCommand::Echo: {
        // ECHO shows the rest of the line rather than its argument, and it uses that rest up.
        QByteArray text = run.line;
        // The line's terminator would show as a stray line break.
        if (!text.isEmpty() && static_cast<unsigned char>(text.back()) < 32)
            text.chop(1);
        tell(QString::fromLatin1(text));
        run.line.clear();
        break;
    }
    case ScriptCommand::Rem:
        run.line.clear();
        break;
    case ScriptCommand::Pause:
        if (const auto seconds = numberArgument(arg))
            pause(*seconds);
        break;
    case ScriptCommand::Wait:
        if (const auto ms = numberArgument(arg))
            t.pacer().sleep(qMax<int>(0, *ms));
        break;
    case ScriptCommand::Do:
        m_runner.doScript(fileNamed(run.ScriptDir, arg));
        break;
    case ScriptCommand::Rpt:
        if (const auto count = numberArgument(arg)) {
            // RPT keeps whatever follows the token for repeating and takes it off the current
            // line. The count is stored even when it is zero or negative.
            run.RepeatLine = run.line;
            run.RepeatCount = *count;
            run.line.clear();
        }
        break;
    case ScriptCommand::Date:
        return inserted(ScriptValues::dateText(t.pacer().now().date(), QLocale::system()));
    case ScriptCommand::Time:
        return inserted(ScriptValues::timeText(t.pacer().now().time(), QLocale::system()));
    case ScriptCommand::Counter:
        // Only A and B map to Counter, so any name other than "A" reads counter B.
        return inserted(QByteArray::number(m_runner.state().counter(name == "A" ? 'A' : 'B')));
    case ScriptCommand::ChangeCounter:
        // The name is one of A=, A+, A-, B=, B+ and B-, so its first character picks the counter
        // and its second the operation.
        changeCounter(name.at(0), name.at(1), arg);
        break;
    case ScriptCommand::Get1284:
        getResponse();
        break;
    }
    return {};
}

QString ScriptCommands::fileNamed(const QString &scriptDir, QByteArrayView argument)
{
    // The folder is converted to native bytes and the argument is appended unconverted, so the
    // script's bytes name the file exactly.
    const QString asBytes = FileNames::fromNative(FileNames::toNative(scriptDir).append(argument));
    const QString asLatin1 = scriptDir + QString::fromLatin1(argument);
    // When neither exists, the Latin-1 reading names the file in the message as the
    // script shows it.
    return FileNames::exists(asBytes) ? asBytes : asLatin1;
}

void ScriptCommands::graphic(const QString &path)
{
    ScriptFile file;
    if (const auto reason = file.open(path)) {
        m_runner.fileUnreadable(QStringLiteral("graphic file"), path, *reason);
        return;
    }
    POSPrinter &printer = m_terminal.printer();
    QByteArray piece = file.readBlock(GraphicPiece);
    // A full piece means more may follow, while a short one ends the loop. A file of exactly 4002
    // bytes sends two full pieces and then an empty one.
    while (piece.size() == GraphicPiece) {
        printer.WriteData(piece, piece.size());
        piece = file.readBlock(GraphicPiece);
    }
    // The last piece goes out even when it is empty; after a failed read it holds what was
    // read before the failure, and the run stops.
    printer.WriteData(piece, piece.size());
    if (file.failure())
        m_runner.fileCut(QStringLiteral("graphic file"), path, *file.failure());
}

void ScriptCommands::getResponse()
{
    Terminal &t = m_terminal;
    // Only a port that was open before, was closed by the read and belongs to an operation that is
    // not cancelled gets prepared again; a port closed beforehand stays closed.
    const bool wasOpen = t.printer().isOpen();
    t.responses().Getresp_Click();
    // Get Response always ends by closing the port; the rest of the script still has to
    // reach the printer.
    if (wasOpen && !t.printer().isOpen() && !t.operationCancelled())
        t.lease().preparePort();
}

void ScriptCommands::pause(qint16 seconds)
{
    Terminal &t = m_terminal;
    ScriptState &state = m_runner.state();
    // A pause of zero seconds or less is begun and hidden at once.
    state.beginPause();
    // Closing the pause window, or ending the operation, seen at an event pass, ends the
    // pause at once.
    for (int left = seconds; left > 0 && !state.pauseEnded() && !t.operationCancelled(); --left) {
        // The countdown runs one second per pass: a pause of 3 shows 3, 2 and 1 and sleeps three
        // times.
        state.showPause(left);
        t.pacer().doEvents();
        // The check is repeated after the event pass, so a pause ended during that pass does not
        // sleep another second.
        if (state.pauseEnded() || t.operationCancelled())
            break;
        t.pacer().sleep(1000);
    }
    state.hidePause();
}

void ScriptCommands::changeCounter(char name, char how, QByteArrayView argument)
{
    const auto value = ScriptValues::integerValue(argument);
    if (!value) {
        tell(outOfRangeMessage(QStringLiteral("Counter value ") + quoted(argument)));
        return;
    }
    const qint16 counter = m_runner.state().counter(name);
    // The counter is a qint16 but the sum is an int, so 32767 + 1 is caught as 32768 instead of
    // wrapping.
    int result = *value;
    if (how == '+')
        result = counter + *value;
    else if (how == '-')
        result = counter - *value;
    if (result < -32768 || result > 32767) {
        tell(QStringLiteral("Counter %1 cannot become %2: counters hold -32768 to 32767. "
                            "Press OK to continue")
                 .arg(QLatin1Char(name))
                 .arg(result));
        return;
    }
    m_runner.state().setCounter(name, static_cast<qint16>(result));
}

QByteArray ScriptCommands::inserted(const QByteArray &text)
{
    // The text is shown only when echo is on, and it is returned either way to be sent.
    if (m_terminal.controls().echo)
        m_terminal.Show_Info(QString::fromLatin1(text));
    return text;
}

std::optional<qint16> ScriptCommands::numberArgument(QByteArrayView argument)
{
    const auto value = ScriptValues::numberValue(argument);
    if (!value)
        tell(outOfRangeMessage(QStringLiteral("Value ") + quoted(argument)));
    return value;
}

void ScriptCommands::tell(const QString &text)
{
    // A run that is being ended shows no further boxes.
    if (m_terminal.operationCancelled())
        return;
    m_terminal.op().message(text);
}

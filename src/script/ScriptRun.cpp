#include "script/ScriptRun.h"

#include "script/CommandToken.h"
#include "script/ScriptFile.h"
#include "script/ScriptRunner.h"
#include "terminal/CommandEncoding.h"
#include "terminal/CommandSender.h"
#include "terminal/Operator.h"
#include "terminal/Terminal.h"

namespace {

// Raw mode reads and emits the file in blocks of this size. A block is more than any packet
// size, so each leaves in one write: a print file goes out in few large writes, and a stop
// takes effect at the next block.
constexpr qsizetype RawBlock = 64 * 1024;

// A character that is sent as it stands and echoes as itself: printable ASCII that starts
// no escape, number group, mnemonic, command or comment.
bool standsForItself(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 32 && u <= 127 && c != '`' && c != '{' && c != '\\' && c != '<' && c != '[';
}

} // namespace

ScriptRun::ScriptRun(Terminal &terminal, ScriptRunner &runner, const QString &fileName,
                     qint16 packetSize, std::unique_ptr<ScriptFile> file)
    : FileName(fileName)
    , ScriptDir(scriptDirOf(fileName))
    , ScriptMode(isScriptName(terminal.controls().fileName))
    , PacketSize(packetSize)
    , m_terminal(terminal)
    , m_runner(runner)
    , m_file(std::move(file))
    , m_commands(terminal, runner)
{
}

ScriptRun::~ScriptRun() = default;

QString ScriptRun::scriptDirOf(const QString &fileName)
{
    for (qsizetype i = fileName.size() - 2; i >= 0; --i) {
        const QChar c = fileName.at(i);
#ifdef Q_OS_WIN
        const bool separator = c == u'/' || c == u'\\' || c == u':';
#else
        const bool separator = c == u'/' || c == u'\\';
#endif
        if (separator)
            return fileName.left(i + 1);
    }
    return {};
}

bool ScriptRun::isScriptName(const QString &boxText)
{
    return boxText.right(3).toUpper() == QLatin1String("DMO");
}

void ScriptRun::execute()
{
    Terminal &t = m_terminal;
    RepeatCount = 0;
    m_pending.clear();
    t.changeControls([](TerminalControls &c) {
        c.sendCommandEnabled = false;
        c.getrespEnabled = false;
    });
    for (;;) {
        if ((m_file->endMet() && RepeatCount <= 0) || t.operationCancelled())
            break;
        if (!ScriptMode) {
            if (!emitToken(m_file->readBlock(RawBlock)))
                break;
            continue;
        }
        if (RepeatCount > 0) {
            --RepeatCount;
            line = RepeatLine;
        } else {
            line = m_file->readLine();
            // A line cut short by a failed read could hold half a command: not carried out.
            if (line.isEmpty() || m_file->failure())
                break;
        }
        if (!processLine())
            break;
    }
    if (m_file->failure() && !t.operationCancelled()) {
        // What was read before the failure goes out whole; then the whole run stops, so that
        // a job is printed whole or reported cut.
        sendPending();
        m_runner.fileCut(QStringLiteral("script file"), FileName, *m_file->failure());
    }
    finish();
}

bool ScriptRun::processLine()
{
    Terminal &t = m_terminal;
    while (!line.isEmpty()) {
        if (t.operationCancelled())
            return false;
        const char first = line.at(0);
        if (static_cast<unsigned char>(first) < 32 || first == '`') {
            line.clear();
            break;
        }
        if (standsForItself(first)) {
            if (!emitPlainRun())
                return false;
            continue;
        }
        char byte = first;
        QByteArrayView text(&byte, 1);
        QByteArray inserted;
        if (first == '{') {
            inserted = m_commands.read(*this);
            text = inserted;
        } else {
            const Token token = readToken(line);
            byte = token.byte;
            if (token.outOfRange) {
                flushEcho();
                t.op().message(valueTooLargeMessage());
            }
            // Scripts add two escapes of their own: \n for a line break, \t for a tab.
            if (first == '\\' && token.length == 2) {
                if (byte == 'n')
                    text = "\r\n";
                else if (byte == 't')
                    byte = '\t';
            }
            dropFromLine(line, token.length);
        }
        if (!emitToken(text))
            return false;
    }
    return true;
}

bool ScriptRun::emitToken(QByteArrayView text)
{
    if (text.isEmpty())
        return true;
    Terminal &t = m_terminal;
    // Most tokens are one byte: appended as a character, without a copy of a view.
    if (text.size() == 1)
        m_pending.append(text.front());
    else
        m_pending.append(text);
    if (m_pending.size() >= PacketSize && !sendPending())
        return false;
    if (ScriptMode && t.controls().echo)
        echo(text);
    return true;
}

bool ScriptRun::emitPlainRun()
{
    Terminal &t = m_terminal;
    // Read token by token, the rest of the line would be cut to 255 characters after the
    // first: nothing past that reaches the run.
    const qsizetype end = qMin(line.size(), qsizetype(256));
    qsizetype length = 1;
    while (length < end && standsForItself(line.at(length)))
        ++length;
    // The packets fill from the run directly, with the same sends and the same echo, in the
    // same order, as the run's characters one token at a time.
    for (qsizetype done = 0; done < length;) {
        const bool echoOn = t.controls().echo;
        const qsizetype room = qMax<qsizetype>(1, PacketSize - m_pending.size());
        const QByteArrayView part = QByteArrayView(line).sliced(done, qMin(room, length - done));
        m_pending.append(part);
        done += part.size();
        if (m_pending.size() < PacketSize) {
            if (echoOn)
                m_echo += QLatin1StringView(part);
            continue;
        }
        // The character that fills a packet is echoed after the packet is sent.
        const char last = part.back();
        if (echoOn)
            m_echo += QLatin1StringView(part.chopped(1));
        if (!sendPending())
            return false;
        // The box may have changed while the packet was written.
        if (t.controls().echo)
            m_echo += QLatin1Char(last);
        if (t.operationCancelled())
            return false;
    }
    line.truncate(end);
    line.remove(0, length);
    return true;
}

bool ScriptRun::sendPending()
{
    flushEcho();
    const QByteArray left = m_terminal.commands().Send_Data(m_pending);
    // Emptied by resize, which keeps the allocation for the next packet.
    m_pending.resize(0);
    return left.isEmpty();
}

void ScriptRun::echo(QByteArrayView text)
{
    if (text.size() != 1) {
        m_echo += echoLineBreak();
        return;
    }
    const auto v = static_cast<unsigned char>(text.at(0));
    // A printable byte echoes as itself; appending the character spares a string copy.
    if (v >= 32 && v <= 127)
        m_echo += QLatin1Char(char(v));
    else
        m_echo += sentByteEcho(v);
    if (v == 10)
        m_echo += echoLineBreak();
}

void ScriptRun::flushEcho()
{
    if (m_echo.isEmpty())
        return;
    m_terminal.Show_Info(m_echo);
    // Emptied by resize, which keeps the allocation for the next packet's echo.
    m_echo.resize(0);
}

void ScriptRun::finish()
{
    Terminal &t = m_terminal;
    if (!t.operationCancelled())
        sendPending();
    m_file->close();
    // Get Response stays disabled while macro mode holds the port.
    const bool getresp = !t.lease().macroMode();
    t.changeControls([getresp](TerminalControls &c) {
        c.sendCommandEnabled = true;
        c.getrespEnabled = getresp;
    });
    t.requestInteractiveFocus();
}

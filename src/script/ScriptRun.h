#pragma once

#include "script/ScriptCommands.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class ScriptFile;
class ScriptRunner;
class Terminal;

// One call of Run_Script: its own file, mode, folder, packet threshold and pending
// repetitions; the main loop over the file, the token loop over each line and the output
// of the bytes in packets.
class ScriptRun
{
public:
    ScriptRun(Terminal &terminal, ScriptRunner &runner, const QString &fileName, qint16 packetSize,
              std::unique_ptr<ScriptFile> file);
    ~ScriptRun();
    ScriptRun(const ScriptRun &) = delete;
    ScriptRun &operator=(const ScriptRun &) = delete;

    // Runs the file to its end, or to a packet whose output the operator cancelled, and
    // ends the run.
    void execute();

    // The folder part of a name, up to and including its last separator; the last
    // character is never looked at.
    static QString scriptDirOf(const QString &fileName);
    // Names ending in DMO, in any letter case, are scripts; anything else is sent raw.
    static bool isScriptName(const QString &boxText);

    // Sends the bytes collected so far; false (with nothing kept) when the operator gave up
    // on them.
    bool sendPending();

    const QString FileName;
    const QString ScriptDir;
    const bool ScriptMode;
    const qint16 PacketSize;
    // The unprocessed rest of the current line.
    QByteArray line;
    QByteArray RepeatLine;
    qint16 RepeatCount = 0;

private:
    // False when the run must end at once.
    bool processLine();
    bool emitToken(QByteArrayView text);
    // Sends the run of characters that stand for themselves at the front of the line as a
    // whole and removes it; false when the run must end at once.
    bool emitPlainRun();
    // Collects the echo of a token; the echo of a packet reaches the transcript as one text,
    // before the packet is sent and before anything else is shown.
    void echo(QByteArrayView text);
    void flushEcho();
    void finish();

    Terminal &m_terminal;
    ScriptRunner &m_runner;
    std::unique_ptr<ScriptFile> m_file;
    ScriptCommands m_commands;
    // Bytes collected for the next packet.
    QByteArray m_pending;
    QString m_echo;
};

/*
 * Answers a scripted line's queries by queuing the current product or listing text whenever the
 * matching two-byte query is written.
 */
#include "support/MacroAnswers.h"

#include "support/ScriptedPorts.h"

MacroAnswers::MacroAnswers(const QByteArray &model)
    : product("ID CMD:" + model + " FW1.07\r")
{
}

void MacroAnswers::playOn(ScriptedLine &line)
{
    line.onWrite = [this, &line](const QByteArray &bytes) {
        // Only a write of exactly these two bytes matches.
        if (bytes == QByteArray("\x05\x15", 2))
            line.pending += product;
        else if (bytes == QByteArray("\x05\x17", 2))
            line.pending += listing;
    };
}

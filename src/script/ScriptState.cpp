/*
 * Passes the pause window's updates on through the signals.
 */
#include "script/ScriptState.h"

void ScriptState::showPause(int secondsLeft)
{
    Q_EMIT pauseShown(secondsLeft);
}

void ScriptState::hidePause()
{
    Q_EMIT pauseHidden();
}

#include "ScreenshotContext.h"
#include "ScreenshotRegistry.h"

#include "script/ScriptRunner.h"
#include "script/ScriptState.h"
#include "session/Session.h"
#include "ui/script/FrmPause.h"
#include "ui/terminal/frmTerminal.h"

namespace {

// The pause window of a script's {PAUSE:5}, in its first second.
QWidget *pauseWindow(ScreenshotContext &context)
{
    frmTerminal &window = context.mainWindow();
    context.session().scripts().state().showPause(5);
    return window.findChild<FrmPause *>();
}

const bool registered = ScreenshotRegistry::add(QStringLiteral("pause-window"), pauseWindow);

} // namespace

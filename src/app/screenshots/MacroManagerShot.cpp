#include "ScreenshotContext.h"
#include "ScreenshotRegistry.h"

#include "macros/MacroSession.h"
#include "session/Session.h"
#include "ui/macros/frmMacro.h"
#include "ui/terminal/frmTerminal.h"

namespace {

// The macro manager of a CV4700 with a listing of three macros, one of them in Extended
// Store, while the printer records.
QWidget *macroManager(ScreenshotContext &context)
{
    MacroManager &manager = context.session().macros().manager();
    MacroControls &c = manager.input();
    c.macroName = QStringLiteral("Logo");
    c.extStoreEnabled = true;
    c.macroStatus =
        QStringLiteral("120    U      Demo\n48     U      Logo\n310    E      Footer\n");
    c.messageLine = QStringLiteral("The printer is recording \"Logo\".");
    // While it records, the button ends the recording.
    c.recordCaption = QStringLiteral("End Record");
    auto *window = new frmMacro(context.session(), &context.mainWindow());
    window->Form_Initialize(&context.mainWindow());
    return window;
}

const bool registered = ScreenshotRegistry::add(QStringLiteral("macro-manager"), macroManager);

} // namespace

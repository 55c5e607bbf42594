#include "ScreenshotContext.h"
#include "ScreenshotRegistry.h"

#include "terminal/Terminal.h"
#include "ui/link/ConfigScrn.h"
#include "ui/terminal/frmTerminal.h"

#include <QAction>

namespace {

// The Communication Settings dialog opened from Port > Settings..., with a port chosen and
// settings other than the defaults.
QWidget *configScrn(ScreenshotContext &context)
{
    frmTerminal &window = context.mainWindow();
    Terminal &t = context.terminal();
    PortSettings &s = t.lease().editedSettings();
    s.IOPort = QStringLiteral("ttyUSB0");
    s.BaudRate = 115200;
    s.Flow = Line::Flow::XonXoff;
    window.findChild<QAction *>(QStringLiteral("MSettings"))->trigger();
    return window.findChild<ConfigScrn *>(QStringLiteral("ConfigScrn"));
}

const bool registered = ScreenshotRegistry::add(QStringLiteral("config-scrn"), configScrn);

} // namespace

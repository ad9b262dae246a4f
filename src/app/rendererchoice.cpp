/*
 * Selects Qt Quick's software renderer only when the probe reports that OpenGL is not drawn in
 * hardware; an unknown result leaves the graphics API unset.
 */
#include "rendererchoice.h"

#include "platform/desktop/graphicshardware.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <optional>

namespace lumarquill
{
void chooseRenderer()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    const std::optional<bool> hardware = displayDrawsOpenGlInHardware();
    if (hardware && !*hardware)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
}

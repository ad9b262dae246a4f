#pragma once

#include <QString>

#include <optional>

namespace lumarquill
{
// Whether the display can draw OpenGL on graphics hardware, where that can be told without making an OpenGL
// context (which takes over 100 ms where the processor draws OpenGL). An X server hands its clients hardware
// OpenGL through its direct-rendering extensions (DRI3, DRI2) or NVIDIA's own GLX (NV-GLX); one that offers none
// of them (a virtual frame buffer, most VNC and remote-desktop servers) leaves OpenGL to the processor. A Wayland
// client draws on the graphics hardware itself, through a render node of the kernel's DRM (/dev/dri/renderD*);
// where it can open none, Mesa draws on the processor. LIBGL_ALWAYS_SOFTWARE asks for the processor as well.
// Empty where it cannot be told this way (other platforms, other systems). Call once the application object
// exists.
std::optional<bool> displayDrawsOpenGlInHardware();

// The same answer for a Wayland client, with the folder the render nodes are looked for in.
bool waylandDrawsOpenGlInHardware(const QString &deviceFolder);
}

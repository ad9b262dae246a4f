#pragma once

namespace lumarquill
{
// Qt Quick draws with OpenGL on a thread of its own. Where the processor draws OpenGL, that thread and the
// rasteriser's own threads took both cores of a two-core machine, and the window waited 20–50 ms at a time while
// the library came in and while a search was typed. Qt Quick's software renderer draws only what changed, on the
// window's thread, in about 10 ms, so it is chosen there. An explicit QT_QUICK_BACKEND or QSG_RHI_BACKEND in the
// environment wins. Call once the application object exists and before the first window is made.
void chooseRenderer();
}

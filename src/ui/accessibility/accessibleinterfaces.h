#pragma once

namespace accessibility
{

// Puts our accessible interfaces before Qt Quick's own, and has the focus told once the first window becomes
// active; call once, after the application object exists and before the first window is made.
void installInterfaces();

}

#pragma once

namespace accessibility
{

// Puts our accessible interfaces before Qt Quick's own; call once, after the application object exists and
// before the first window is made.
void installInterfaces();

}

#pragma once

namespace lumarquill
{
class PromptStore;

// A few seconds after the library is in, when the start's work is done, lets go of what the program need not
// hold while it rests (see restingmemory::release), on a worker thread. Once per run.
void releaseMemoryOnceRested(PromptStore *store);
}

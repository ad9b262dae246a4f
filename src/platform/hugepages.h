#pragma once

#include <QtGlobal>

namespace lumarquill::hugepages
{
// Asks the system to back a large buffer that is about to be filled with huge pages (Linux: transparent huge
// pages, where they are enabled on request). Filling hundreds of megabytes then takes a few hundred page faults
// instead of tens of thousands, which matters most in virtual machines. Does nothing elsewhere.
void preferFor(void *data, qsizetype size);

// The same for the memory the allocator hands out around an address it just returned: a worker thread's
// allocations come from 64 MB heaps, so advising the heap that holds a fresh block covers the blocks after it.
void preferAround(const void *allocated);

// Gives the memory of the whole huge pages between begin and end back to the system, for a large buffer of
// which that part will not be read again (reading it would give zeros). Returns where the part not given back
// after them starts: the end of the last page given back, or begin when there was none. Gives nothing back
// elsewhere.
const char *giveBack(const char *begin, const char *end);
// The same in the system's small pages, for the last part of such a buffer once it has been read to its end: a
// huge page that is partly given back is split into small ones.
void giveBackPages(const char *begin, const char *end);
}

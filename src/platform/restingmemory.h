#pragma once

namespace lumarquill::restingmemory
{
// Lets go of memory the program holds without needing it while it rests, once the start's work is done:
// - the free memory inside the C library's heaps, where the start's temporaries were (glibc), and
// - the pages of the font files read so far, which the system reads again from its file cache when a glyph not
//   yet cached is drawn (Linux: the files are mapped read-only, so nothing is lost).
// Safe from any thread. Does nothing elsewhere.
void release();
}

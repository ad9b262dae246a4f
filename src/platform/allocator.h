#pragma once

namespace lumarquill::allocator
{
// Tunes the C library's allocator for reading a large library before any thread starts. Loading 100,000 prompts
// allocates some 600 MB in many small blocks on a worker thread; glibc grows that thread's heap by only 128 KB
// past each request, so the load spent much of its time in heap growth (a system call and a fault per step).
// Growing by 64 MB at a time cuts the load of such a library by about a third. Memory that is never touched
// costs nothing, so the resident size stays the same. An explicit MALLOC_TOP_PAD_ in the environment wins.
// Does nothing outside glibc.
void tuneForLargeLibraries();
}

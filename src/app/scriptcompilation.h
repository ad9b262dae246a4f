#pragma once

namespace lumarquill::scriptcompilation
{
// The QML engine compiles a JavaScript function to machine code after its third call. Each compile switches its
// code pages between writable and executable (two protection changes), and each change takes the process's
// address-space lock and interrupts every other core running one of its threads to flush its TLB. While a
// worker thread faults in the memory of a large library, the hundred or so compiles of the first cards held the
// window for up to 100 ms on a two-core virtual machine. Many bindings are compiled to C++ with the build and the
// rest are small, so the engine now compiles only functions that run very often. Call before the engine exists
// and before any thread starts. An explicit QV4_JIT_CALL_THRESHOLD or QV4_FORCE_INTERPRETER in the environment
// wins.
void compileOnlyHotFunctions();
}

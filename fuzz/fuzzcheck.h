#pragma once

// What the fuzz harnesses share: a check that stops the run with its reason, so the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

namespace fuzzcheck
{
inline void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}
}

// Checks of what the code takes for granted: an order a list keeps, a code
// within its range, two fields of a record that must agree.  They are
// compiled into the debug builds and the sanitizer builds, where a broken
// assumption ends the run at once with its place and its text, before it
// turns into wrong figures further on; the optimised builds leave them out
// and pay nothing for them, not even for a walk over a list.
//
//   VX_CHECK(type >= DT_RECTANGULAR && type <= DT_GEOMETRIC);
//
// A check is no way to refuse bad input: what a user or a file can bring
// is answered with a box or a result of 0 as everywhere else, and a check
// states only what no input can break.
#pragma once

#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(VELDRIX_SANITIZED) || defined(VELDRIX_TSAN)
#define VX_CHECKS_ON 1
#else
#define VX_CHECKS_ON 0
#endif

// Says which check failed and where, then ends the program.
[[noreturn]] inline void vx_check_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

#if VX_CHECKS_ON
#define VX_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : vx_check_failed(#condition, __FILE__, __LINE__))
#else
// The condition is still compiled, so that a check does not rot and what
// only a check uses is not taken for unused, but it is never evaluated:
// the compiler drops it whole.
#define VX_CHECK(condition) static_cast<void>(false && (condition))
#endif

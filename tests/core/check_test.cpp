// The checks of what the code takes for granted: in the debug and sanitizer
// builds a failed one ends the run with its place and its condition; in the
// optimised builds its condition is never evaluated.
#include "core/check.h"

#include <gtest/gtest.h>

namespace {

#if VX_CHECKS_ON

TEST(Check, AFailedCheckEndsTheRunAndSaysWhichAndWhere) {
    const int type = 19;
    VX_CHECK(type >= 1);
    EXPECT_DEATH(VX_CHECK(type >= 1 && type <= 18),
                 "check_test\\.cpp:[0-9]+: check failed: type >= 1 && type <= 18");
}

#else

TEST(Check, TheOptimisedBuildNeverEvaluatesACondition) {
    int evaluated = 0;
    VX_CHECK(++evaluated == 1);
    VX_CHECK(++evaluated == 0);
    EXPECT_EQ(evaluated, 0);
}

#endif

}  // namespace

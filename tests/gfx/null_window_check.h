// The check every drawing operation of the graphics folder owes a null
// window: it shows "No window ptr in NAME()" in the message box, waits for
// the acknowledgement there, and once acknowledged returns 0.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/harness.h"
#include "support/screen.h"

namespace vgfx {

inline void expect_null_window_box(const char* message, int16_t (*call)()) {
    SCOPED_TRACE(message);
    // The box stands open when the run ends in its wait: read it there.
    vtest::boot("", /*mouse=*/false);
    vtest::start();
    EXPECT_EQ(vtest::status_of([call] { call(); }), 255);
    std::string row = vtest::text_at(116, 105, 50, 14);
    const size_t a = row.find_first_not_of(' ');
    const size_t b = row.find_last_not_of(' ');
    EXPECT_EQ(a == std::string::npos ? std::string() : row.substr(a, b - a + 1), message);

    vtest::boot("key Enter\n", /*mouse=*/false);
    vtest::start();
    EXPECT_EQ(call(), 0);
}

}  // namespace vgfx

// Data files for the tests that fit distributions
// to bad data through the running program, and the texts of the messages
// with which a fit is refused.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "stats/estimate.h"

namespace badinput {

// One directory for each test process: the tests of this program run side
// by side, each in its own process, with the same file names.
inline std::filesystem::path data_dir() {
    return std::filesystem::temp_directory_path() /
           ("veldrix-badinput-" + std::to_string(::getpid()));
}

// A data file of the values, one a line with all their digits.
inline std::string data_file(const std::vector<double>& values) {
    static int serial = 0;
    const std::filesystem::path dir = data_dir();
    std::filesystem::create_directories(dir);
    const std::filesystem::path p = dir / ("data" + std::to_string(serial++) + ".txt");
    std::ofstream out(p);
    char line[64];
    for (double v : values) {
        std::snprintf(line, sizeof line, "%.17g\n", v);
        out << line;
    }
    return p.string();
}

inline void remove_data_files() {
    std::error_code ec;
    std::filesystem::remove_all(data_dir(), ec);
}

// "Can't fit <name> Dist: <why>".
inline std::string cant_fit(int16_t type, const std::string& why) {
    return std::string("Can't fit ") + dist_names[type - 1] + " Dist: " + why;
}
// The variance of the data lies beyond the doubles.
inline std::string variance_out(int16_t type) {
    return cant_fit(type, "the variance of these data is outside the range of numbers.");
}
// The density's arithmetic leaves the doubles.
inline std::string range_out(int16_t type) {
    return cant_fit(type, "its arithmetic leaves the range of numbers for these data.");
}
// The Poisson meets a value beyond its 16-bit count (as the message writes
// it with %g).
inline std::string count_out(const std::string& value) {
    return cant_fit(DT_POISSON, "the value " + value + " exceeds 32767, the largest it can count.");
}

}  // namespace badinput

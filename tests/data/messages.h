// The reader's messages as the data tests expect them.
#pragma once

#include <string>

namespace vdata {

// "Domain data has incorrect format ..." for a line number.
inline std::string bad_line(long long line) {
    return "Domain data has incorrect format or is missing from input file line " +
           std::to_string(line) + ".";
}

inline const char* const NO_VALID_DATA = "No valid data found in input file.";

}  // namespace vdata

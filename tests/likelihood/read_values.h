// The observations of a data file of the source tree, one number a line,
// ascending as veldrix-fit hands them to the likelihood floor.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace lik_test {

inline std::vector<double> read_values(const std::string& relative) {
    std::ifstream in(std::string(VELDRIX_SOURCE_DIR) + "/" + relative);
    EXPECT_TRUE(in.good()) << relative;
    std::vector<double> values;
    double v = 0;
    while (in >> v) values.push_back(v);
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace lik_test

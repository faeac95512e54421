// Observations as the tests compare them: the values of a raw_list, and
// doubles by their bits, so that -0 and 0 are told apart.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "data/rawlist.h"

namespace vtest {

inline uint64_t bits_of(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline std::vector<uint64_t> bit_list(const std::vector<double>& values) {
    std::vector<uint64_t> out;
    out.reserve(values.size());
    for (double v : values) out.push_back(bits_of(v));
    return out;
}

inline std::vector<double> list_values(const raw_node* head) {
    std::vector<double> out;
    for (; head != nullptr; head = head->next) out.push_back(head->value);
    return out;
}

}  // namespace vtest

#include "data/decimal_chars.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

const char* skip_digits(const char* p, const char* last) {
    while (p < last && is_digit(*p)) ++p;
    return p;
}

}  // namespace

std::from_chars_result decimal_from_chars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value, std::chars_format::general);
#else
    return decimal_from_chars_strtod(first, last, value);
#endif
}

std::from_chars_result decimal_from_chars_strtod(const char* first, const char* last,
                                                 double& value) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const char* int_begin = p;
    p = skip_digits(p, last);
    const char* int_end = p;
    const char* frac_begin = p;
    const char* frac_end = p;
    if (p < last && *p == '.') {
        frac_begin = p + 1;
        frac_end = skip_digits(frac_begin, last);
    }
    if (int_end == int_begin && frac_end == frac_begin) {
        return {first, std::errc::invalid_argument};
    }
    p = frac_end;
    // An exponent counts only with a digit: "1e+" is the number 1.
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (q < last && is_digit(*q)) p = skip_digits(q, last);
    }

    // strtod wants a terminated text; numbers of data files are short, but
    // a line may hold millions of digits.
    const size_t length = static_cast<size_t>(p - first);
    char small[64];
    std::string large;
    char* text = small;
    if (length >= sizeof small) {
        large.assign(first, length);
        text = large.data();
    } else {
        std::memcpy(small, first, length);
        small[length] = '\0';
    }
    const double v = std::strtod(text, nullptr);

    bool nonzero_digit = false;
    for (const char* d = int_begin; d < frac_end && !nonzero_digit; ++d) {
        nonzero_digit = *d >= '1' && *d <= '9';
    }
    if (std::isinf(v) || (v == 0.0 && nonzero_digit)) return {p, std::errc::result_out_of_range};
    value = v;
    return {p, std::errc{}};
}

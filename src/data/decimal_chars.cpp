/*
 * Converts between decimal text and double in both directions, through the standard library where
 * it has the floating-point functions and through strtod and snprintf otherwise. The fallback
 * reader finds the end of the number by its own scan, and strtod sees just that prefix. The
 * fallback writer prints the magnitude with more and more digits until a candidate reads back as
 * the same double, then picks the shorter of two notations. No state is kept between calls.
 */
#include "data/decimal_chars.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Returns p itself when no digit stands there, so callers recognise an empty run by equal
// pointers.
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
    // Without a point the fraction stays an empty run at the end of the integer digits, so the
    // test for "no digit at all" and the end position need no separate case. In "5." the fraction
    // is empty too, but lies past the point, which thus belongs to the number.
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
    // At most 63 characters go into the small buffer, which leaves a byte for the terminator.
    if (length >= sizeof small) {
        large.assign(first, length);
        text = large.data();
    } else {
        std::memcpy(small, first, length);
        small[length] = '\0';
    }
    // The copy also keeps strtod from reading further than the scan did: of "0x10" it gets "0",
    // not a hexadecimal number.
    const double v = std::strtod(text, nullptr);

    // Tells a written zero from an underflow: "1e-400" converts to 0 but has the digit 1, so it is
    // out of range. The exponent's digits are left out, so that "0e5" remains a plain zero.
    bool nonzero_digit = false;
    for (const char* d = int_begin; d < frac_end && !nonzero_digit; ++d) {
        nonzero_digit = *d >= '1' && *d <= '9';
    }
    if (std::isinf(v) || (v == 0.0 && nonzero_digit)) return {p, std::errc::result_out_of_range};
    value = v;
    return {p, std::errc{}};
}

std::to_chars_result shortest_to_chars(char* first, char* last, double value) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value);
#else
    return shortest_to_chars_printf(first, last, value);
#endif
}

namespace {

// The significant digits and the decimal exponent of the first digit of a
// number written by "%.*e".
struct decimal_digits {
    std::string digits;
    int exponent = 0;
};

// "1.25e+02" gives the digits "125" and the exponent 2. The text must contain an 'e', which ends
// the loop; infinities and NaN never get here.
decimal_digits split_e(const char* text) {
    decimal_digits d;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (is_digit(*p)) d.digits += *p;
    }
    d.exponent = std::atoi(p + 1);
    return d;
}

// The digits one unit of their last place up or down ("199" up is "200",
// with one digit more when all were nines).
decimal_digits step(decimal_digits d, int direction) {
    std::string& s = d.digits;
    size_t i = s.size();
    while (i > 0) {
        --i;
        if (direction > 0 && s[i] != '9') {
            ++s[i];
            return d;
        }
        if (direction < 0 && s[i] != '0') {
            --s[i];
            // A borrow that empties the first digit moves the number to the next lower exponent,
            // with a 9 added to keep the length: "100" with exponent 2 becomes "999" with exponent
            // 1, that is 99.9.
            if (i == 0 && s[0] == '0' && s.size() > 1) {
                s = s.substr(1);
                s += '9';
                --d.exponent;
            }
            return d;
        }
        s[i] = direction > 0 ? '0' : '9';
    }
    // All digits were nines and are now zeros. One is dropped before the 1 goes in front, so "99"
    // with exponent 1 becomes "10" with exponent 2.
    if (direction > 0) {
        s.pop_back();
        std::string grown(1, '1');
        grown += s;
        s = grown;
        ++d.exponent;
    }
    return d;
}

std::string as_e(const decimal_digits& d) {
    std::string t(1, d.digits[0]);
    if (d.digits.size() > 1) {
        t += '.';
        t.append(d.digits, 1);
    }
    char e[16];
    // The sign is written apart from the number because %02d would count a minus in its width and
    // give "-5" for "-05".
    std::snprintf(e, sizeof e, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    return t + e;
}

// The digits "125" give "0.00125" for exponent -3, "12500" for 4 and "12.5" for 1.
std::string as_f(const decimal_digits& d) {
    const int n = static_cast<int>(d.digits.size());
    std::string t;
    if (d.exponent < 0) {
        t = "0.";
        t.append(static_cast<size_t>(-d.exponent - 1), '0');
        t += d.digits;
    } else if (d.exponent + 1 >= n) {
        t = d.digits;
        t.append(static_cast<size_t>(d.exponent + 1 - n), '0');
    } else {
        t.assign(d.digits, 0, static_cast<size_t>(d.exponent + 1));
        t += '.';
        t.append(d.digits, static_cast<size_t>(d.exponent + 1), std::string::npos);
    }
    return t;
}

bool reads_back(const decimal_digits& d, double v) {
    return std::strtod(as_e(d).c_str(), nullptr) == v;
}

}  // namespace

std::to_chars_result shortest_to_chars_printf(char* first, char* last, double value) {
    std::string text;
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else {
        const double v = std::fabs(value);
        decimal_digits best;
        if (v == 0.0) {
            best.digits = "0";
        } else {
            // The fewest digits that read back: the nearest such decimal of
            // that length, or (beside a power of two, where the doubles below
            // lie closer together than those above) its neighbour.
            for (int precision = 1; precision <= 17; ++precision) {
                char buf[40];
                // %e counts the digits after the point, hence one less than the precision.
                // Seventeen significant digits identify every double, so the loop ends with a
                // match.
                std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
                const decimal_digits nearest = split_e(buf);
                if (reads_back(nearest, v)) {
                    best = nearest;
                    break;
                }
                const decimal_digits up = step(nearest, 1);
                const decimal_digits down = step(nearest, -1);
                if (up.digits.size() == nearest.digits.size() && reads_back(up, v)) {
                    best = up;
                    break;
                }
                if (down.digits.size() == nearest.digits.size() && reads_back(down, v)) {
                    best = down;
                    break;
                }
            }
        }
        while (best.digits.size() > 1 && best.digits.back() == '0') best.digits.pop_back();
        const std::string e = as_e(best);
        std::string f = as_f(best);
        if (best.exponent + 1 >= static_cast<int>(best.digits.size())) {
            // A whole number in fixed notation is written with all its
            // digits, as printf's %.0f writes them: as short, and exact.
            char whole[400];
            // For 2 to the 70th the padded digits would end in 300000, the exact ones in 303424.
            // The length is the same, so the choice of notation is not affected; 400 bytes hold
            // the 309 digits of the largest double.
            std::snprintf(whole, sizeof whole, "%.0f", v);
            f.assign(whole, std::strlen(whole));
        }
        // signbit also catches negative zero, which is written "-0".
        if (std::signbit(value)) text.push_back('-');
        // 1000 stays fixed against "1e+03", while 100000 becomes "1e+05"; 0.001 ties with "1e-03"
        // and stays fixed.
        text.append(f.size() <= e.size() ? f : e);
    }
    // The size is checked before anything is copied, so a buffer that is too short is left
    // untouched. No terminator is written after the text.
    if (static_cast<size_t>(last - first) < text.size()) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

// The strtod fallback of the reader's number conversion gives what the
// standard library's std::from_chars gives: the same double bit for bit,
// the same error and the same end of the number, for every decimal form a
// data file can hold.  The standard library here is the reference; the
// WebAssembly build, whose library has no floating-point from_chars, runs
// the fallback.
#include "data/decimal_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/values.h"

namespace {

using vtest::bits_of;

// Compares the two conversions on one text; empty when they agree.
std::string disagreement(const std::string& t) {
    const char* first = t.data();
    const char* last = first + t.size();
    double want = -7.25;
    double got = -7.25;
    const std::from_chars_result a = std::from_chars(first, last, want, std::chars_format::general);
    const std::from_chars_result b = decimal_from_chars_strtod(first, last, got);
    if (a.ec == b.ec && a.ptr == b.ptr && bits_of(want) == bits_of(got)) return {};
    return "'" + t + "': from_chars ec " + std::to_string(static_cast<int>(a.ec)) + " length " +
           std::to_string(a.ptr - first) + " value " + std::to_string(want) + "; fallback ec " +
           std::to_string(static_cast<int>(b.ec)) + " length " + std::to_string(b.ptr - first) +
           " value " + std::to_string(got);
}

TEST(DecimalFromChars, FallbackAgreesOnTheEdgeCases) {
    const std::vector<std::string> texts = {
        // Forms and where the number ends.
        "0",
        "-0",
        "7",
        "-12.5",
        "1.",
        ".5",
        "-.5",
        "00012",
        "1.e5",
        "1e",
        "1e+",
        "1e-",
        "1E5",
        "1e+05",
        "12.5e-3x",
        "1x",
        "0x10",
        "0x1p3",
        "1..2",
        "1.2.3",
        "3e4e5",
        "--1",
        "+1",
        "-",
        ".",
        "-.",
        "",
        "e5",
        "abc",
        "1 2",
        "1,5",
        // Exactly representable, and the first integers that are not.
        "9007199254740992",
        "9007199254740993",
        "9007199254740995",
        "18446744073709551616",
        "123456789012345678901234567890",
        // Rounding: halfway cases and values beside them.
        "0.1",
        "0.30000000000000004",
        "1e22",
        "1e23",
        "8.5e-23",
        "4.35e22",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "2.2250738585072012e-308",
        // The top of the range and beyond.
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649"
        "017977587207096330286416692887910946555547851940402630657488671505820681908902000708383"
        "676273854845817711531764475730270069855571366959622842914819860834936475292719074168444"
        "36582e200",
        "1e309",
        "-1e309",
        "1e99999999999999999999",
        // The bottom: denormals, the smallest one, and what rounds to zero.
        "1e-320",
        "4.9406564584124654e-324",
        "3e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "2e-324",
        "9e-325",
        "1e-400",
        "-1e-400",
        "1e-99999999999999999999",
        "0e999999",
        "0.0000e-99999999999",
        "000.000e-5000",
        // Long mantissas (the sticky digits past the 17th decide the rounding).
        "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124",
        "1.00000000000000011102230246251565404236316680908203126",
        "0.000000000000000000000000000000000000000000000000000000000000000000000001234",
    };
    for (const std::string& t : texts) {
        const std::string why = disagreement(t);
        EXPECT_TRUE(why.empty()) << why;
    }
}

TEST(DecimalFromChars, FallbackAgreesOnRandomNumbers) {
    std::mt19937_64 gen(20);
    std::uniform_int_distribution<int> length(1, 30);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-340, 320);
    int mismatches = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string t;
        if (gen() % 3 == 0) t += "-";
        const int n = length(gen);
        const int point = static_cast<int>(gen() % static_cast<unsigned>(n + 2));
        for (int k = 0; k < n; ++k) {
            if (k == point) t += ".";
            // Runs of zeros and nines find the rounding boundaries.
            const unsigned kind = gen() % 8;
            t += kind == 0 ? '0' : kind == 1 ? '9' : static_cast<char>('0' + digit(gen));
        }
        if (gen() % 2 == 0) t += (gen() % 2 == 0 ? 'e' : 'E') + std::to_string(exponent(gen));
        if (gen() % 8 == 0) t += " 42";
        const std::string why = disagreement(t);
        if (!why.empty() && ++mismatches <= 5) ADD_FAILURE() << why;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(DecimalFromChars, FallbackReadsAMillionDigitMantissa) {
    std::string t = "0." + std::string(1000000, '3') + "e1";
    EXPECT_EQ(disagreement(t), "");
    t = std::string(400, '9') + "." + std::string(1000000, '9');
    EXPECT_EQ(disagreement(t), "");
}

// The printf fallback of the shortest text of a double gives what
// std::to_chars gives, character for character.
std::string to_chars_disagreement(double v) {
    char want[64];
    char got[64];
    const std::to_chars_result a = std::to_chars(want, want + sizeof want, v);
    const std::to_chars_result b = shortest_to_chars_printf(got, got + sizeof got, v);
    const std::string w(want, a.ptr);
    const std::string g(got, b.ptr);
    if (a.ec == b.ec && w == g) return {};
    return "to_chars gives '" + w + "', the fallback '" + g + "'";
}

TEST(ShortestToChars, FallbackAgreesOnTheEdgeCases) {
    std::vector<double> values = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.1,
        0.2,
        0.3,
        1.0 / 3,
        2.0 / 3,
        100.0,
        123456.0,
        1234567.0,
        1e15,
        1e16,
        1e21,
        1e22,
        1e23,
        9007199254740992.0,
        9007199254740993.0,
        1.2345678901234567e20,
        123456789012345678901234567890.0,
        1e-4,
        1.2e-5,
        0.001,
        5e-324,
        1e-320,
        2.2250738585072014e-308,
        2.2250738585072009e-308,
        1.7976931348623157e308,
        4.35,
        25.0006,
        0.000165403,
        3.0e-7,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    // Powers of two, where the doubles below lie twice as close as above.
    for (int e = -1074; e <= 1023; e += 7) values.push_back(std::ldexp(1.0, e));
    for (double v : values) {
        const std::string why = to_chars_disagreement(v);
        EXPECT_TRUE(why.empty()) << why;
    }
    char small[4];
    EXPECT_EQ(shortest_to_chars_printf(small, small + sizeof small, 0.125).ec,
              std::errc::value_too_large);
}

TEST(ShortestToChars, FallbackAgreesOnRandomDoubles) {
    std::mt19937_64 gen(21);
    int mismatches = 0;
    for (int i = 0; i < 60000; ++i) {
        double v = 0.0;
        const uint64_t bits = gen();
        if (i % 2 == 0) {
            std::memcpy(&v, &bits, sizeof v);  // any double at all
            if (!std::isfinite(v)) continue;
        } else {
            // Numbers of a few digits, as a person types them.
            v = static_cast<double>(bits % 1000000) *
                std::pow(10.0, static_cast<int>(gen() % 30) - 15);
        }
        const std::string why = to_chars_disagreement(v);
        if (!why.empty() && ++mismatches <= 5) ADD_FAILURE() << why;
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace

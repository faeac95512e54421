/*
 * Holds a running total as one 4480-bit two's-complement integer, so that terms can be added,
 * subtracted, merged and scaled without rounding. A double enters by being taken apart into an
 * integer mantissa and a power of two, which add_bits then lays at its bit position and carries
 * upward. Scaled sums take the same path, one limb of the product at a time. Rounding to a double
 * is left to exact_value, when the total is read. The functions keep no state of their own, so an
 * exact_sum has to be cleared or loaded before terms go into it.
 */
#include "summary/exact_sum.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 u128;

// x = mantissa * 2^exponent with the mantissa an integer below 2^53.
void split(double x, uint64_t* mantissa, int* exponent, bool* negative) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    *negative = (bits >> 63) != 0;
    // Infinity and NaN have 2047 here and get no branch of their own, so callers must pass finite
    // values.
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    // Zero and subnormals have no implied leading bit and share the exponent of the smallest
    // normal numbers.
    if (biased == 0) {
        *mantissa = fraction;
        *exponent = -1074;
    } else {
        *mantissa = fraction | (uint64_t{1} << 52);
        *exponent = biased - 1075;
    }
}

bool is_negative(const exact_sum* s) {
    return (s->limb[EXACT_LIMBS - 1] >> 63) != 0;
}

void negate(exact_sum* s) {
    uint64_t carry = 1;
    for (uint64_t& l : s->limb) {
        // Inverts and adds one. The carry passes a limb only if that limb was zero, the one case
        // where ~l + 1 wraps.
        const uint64_t v = ~l + carry;
        carry = (carry != 0 && v == 0) ? 1 : 0;
        l = v;
    }
}

// Adds (or subtracts) value * 2^exponent, value below 2^128.
void add_bits(exact_sum* s, u128 value, int exponent, bool negative) {
    if (value == 0) return;
    int place = exponent - EXACT_LOW;
    if (place < 0) {
        // Bits below the lowest limb are dropped.
        if (place <= -128) return;
        value >>= -place;
        place = 0;
        if (value == 0) return;
    }
    const int first = place / 64;
    const int shift = place % 64;
    // A 128-bit value shifted by up to 63 bits spans at most three limbs. For 1.0, the mantissa
    // 2^52 with exponent -52 gives place 2188, so first is 34 and shift is 12: part[0] is 0 and
    // part[1] is 1, which sets the lowest bit of limb 35, the one that weighs 2^0.
    uint64_t part[3];
    part[0] = static_cast<uint64_t>(value << shift);
    const u128 high = shift == 0 ? (value >> 64) : (value >> (64 - shift));
    part[1] = static_cast<uint64_t>(shift == 0 ? value >> 64 : (value >> (64 - shift)));
    part[2] = shift == 0 ? 0 : static_cast<uint64_t>(high >> 64);
    if (!negative) {
        uint64_t carry = 0;
        for (int i = first; i < EXACT_LIMBS; ++i) {
            const uint64_t add = i - first < 3 ? part[i - first] : 0;
            // Beyond the three parts only a carry is left to place. One that leaves the top limb
            // is dropped, as two's complement requires.
            if (i - first >= 3 && carry == 0) break;
            const u128 t = static_cast<u128>(s->limb[i]) + add + carry;
            s->limb[i] = static_cast<uint64_t>(t);
            carry = static_cast<uint64_t>(t >> 64);
        }
    } else {
        uint64_t borrow = 0;
        for (int i = first; i < EXACT_LIMBS; ++i) {
            const uint64_t sub = i - first < 3 ? part[i - first] : 0;
            if (i - first >= 3 && borrow == 0) break;
            // Kept in 128 bits because sub + borrow can reach 2^64. The limb then stays as it was
            // and the borrow goes on.
            const u128 need = static_cast<u128>(sub) + borrow;
            const uint64_t before = s->limb[i];
            s->limb[i] = before - static_cast<uint64_t>(need);
            borrow = static_cast<u128>(before) < need ? 1 : 0;
        }
    }
}

}  // namespace

void exact_clear(exact_sum* s) {
    std::memset(s->limb, 0, sizeof s->limb);
}

void exact_add(exact_sum* s, double x) {
    uint64_t m = 0;
    int e = 0;
    bool negative = false;
    split(x, &m, &e, &negative);
    add_bits(s, m, e, negative);
}

void exact_add_square(exact_sum* s, double x) {
    uint64_t m = 0;
    int e = 0;
    bool negative = false;
    split(x, &m, &e, &negative);
    // The mantissa is below 2^53, so its square is below 2^106 and fits. The sign is dropped,
    // since a square is never negative.
    add_bits(s, static_cast<u128>(m) * m, 2 * e, false);
}

void exact_merge(exact_sum* s, const exact_sum* t) {
    uint64_t carry = 0;
    for (int i = 0; i < EXACT_LIMBS; ++i) {
        const u128 v = static_cast<u128>(s->limb[i]) + t->limb[i] + carry;
        s->limb[i] = static_cast<uint64_t>(v);
        carry = static_cast<uint64_t>(v >> 64);
    }
}

void exact_add_scaled(exact_sum* s, const exact_sum* t, uint64_t times, int shift, bool negative) {
    // Working on a copy also lets s and t be the same sum.
    exact_sum magnitude = *t;
    if (is_negative(&magnitude)) {
        negate(&magnitude);
        negative = !negative;
    }
    // The product, one limb wider, at the weights of t shifted by `shift`:
    // each of its limbs is added at its own place.
    uint64_t carry = 0;
    // The extra round places the carry out of the last product limb.
    for (int i = 0; i <= EXACT_LIMBS; ++i) {
        const u128 p =
            (i < EXACT_LIMBS ? static_cast<u128>(magnitude.limb[i]) * times : u128{0}) + carry;
        carry = static_cast<uint64_t>(p >> 64);
        const auto limb = static_cast<uint64_t>(p);
        if (limb == 0) continue;
        add_bits(s, limb, EXACT_LOW + 64 * i + shift, negative);
    }
}

void exact_add_times(exact_sum* s, const exact_sum* t, double m) {
    uint64_t mantissa = 0;
    int e = 0;
    bool negative = false;
    split(m, &mantissa, &e, &negative);
    if (mantissa == 0) return;
    exact_add_scaled(s, t, mantissa, e, negative);
}

double exact_value(const exact_sum* s) {
    exact_sum magnitude = *s;
    const bool negative = is_negative(&magnitude);
    if (negative) negate(&magnitude);
    int top = EXACT_LIMBS - 1;
    while (top >= 0 && magnitude.limb[top] == 0) --top;
    // Leaves before the count of leading zeros, which is undefined for a zero limb.
    if (top < 0) return 0.0;
    const int lead = 63 - __builtin_clzll(magnitude.limb[top]);
    // The 64 bits from the leading one down, the bits below them folded
    // into the lowest (they decide only a tie, which they break upward).
    const int place = 64 * top + lead;  // the leading one's bit
    uint64_t head = 0;
    bool sticky = false;
    for (int b = 0; b < 64; ++b) {
        const int at = place - b;
        if (at < 0) break;
        if ((magnitude.limb[at / 64] >> (at % 64)) & 1U) head |= uint64_t{1} << (63 - b);
    }
    for (int at = place - 64; at >= 0 && !sticky; --at) {
        // At the top bit of an empty limb the whole limb is skipped; the loop's own step then
        // moves to the next one down.
        if (at % 64 == 63 && magnitude.limb[at / 64] == 0) {
            at -= 63;
            continue;
        }
        if ((magnitude.limb[at / 64] >> (at % 64)) & 1U) sticky = true;
    }
    // A head of 2^63 + 2^10 alone is a tie and converts to 2^63; with the lowest bit set it
    // converts to 2^63 + 2^11.
    if (sticky) head |= 1;
    const double v = std::ldexp(static_cast<double>(head), EXACT_LOW + place - 63);
    return negative ? -v : v;
}

bool exact_equal(const exact_sum* a, const exact_sum* b) {
    // Each number has one limb pattern, with no negative zero, so comparing bytes is enough.
    return std::memcmp(a->limb, b->limb, sizeof a->limb) == 0;
}

void exact_to_text(const exact_sum* s, char* out) {
    for (int i = 0; i < EXACT_LIMBS; ++i) {
        // Each group's terminator is overwritten by the next group's first digit.
        std::snprintf(out + 16 * i, 17, "%016llx",
                      static_cast<unsigned long long>(s->limb[EXACT_LIMBS - 1 - i]));
    }
    out[EXACT_TEXT_SIZE - 1] = '\0';
}

int16_t exact_from_text(const char* text, exact_sum* s) {
    if (std::strlen(text) != EXACT_TEXT_SIZE - 1) return 0;
    for (int i = 0; i < EXACT_LIMBS; ++i) {
        uint64_t v = 0;
        for (int k = 0; k < 16; ++k) {
            const char c = text[16 * i + k];
            int d = 0;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else {
                // The higher limbs may already be overwritten, so s must not be used after a 0.
                return 0;
            }
            v = (v << 4) | static_cast<uint64_t>(d);
        }
        s->limb[EXACT_LIMBS - 1 - i] = v;
    }
    return 255;
}

// Sums that do not round: a fixed-point number wide enough for every double
// and every square of one, so that any set of terms added in any order and
// any grouping gives the same number to the last bit.
#pragma once

#include <cstddef>
#include <cstdint>

// Limbs of 64 bits, the lowest first, in two's complement; the lowest bit
// weighs 2^EXACT_LOW.  The smallest square of a double is 2^-2148 and the
// largest below 2^2048, so 2^-2240 to 2^2239 holds every sum of up to 2^190
// squares.
constexpr int EXACT_LIMBS = 70;
constexpr int EXACT_LOW = -2240;

struct exact_sum {
    uint64_t limb[EXACT_LIMBS];
};

void exact_clear(exact_sum* s);
// Adds x (finite) exactly.
void exact_add(exact_sum* s, double x);
// Adds x * x exactly.
void exact_add_square(exact_sum* s, double x);
// s += t.
void exact_merge(exact_sum* s, const exact_sum* t);
// s += t * times * 2^shift (or minus that when `negative`); bits of the
// product below 2^EXACT_LOW are dropped, which never happens for a sum of
// doubles scaled by a double.
void exact_add_scaled(exact_sum* s, const exact_sum* t, uint64_t times, int shift, bool negative);
// s += m * t exactly, for m a finite double and t a sum of doubles.
void exact_add_times(exact_sum* s, const exact_sum* t, double m);
// The double nearest the sum (ties to even); +-infinity beyond the range.
double exact_value(const exact_sum* s);
// True when both hold the same number.
bool exact_equal(const exact_sum* a, const exact_sum* b);

// The limbs as text: EXACT_LIMBS groups of 16 hexadecimal digits, the
// highest first, written to `out` (EXACT_TEXT_SIZE bytes with the
// terminator); and back.  255, or 0 for text that is not such.
constexpr size_t EXACT_TEXT_SIZE = EXACT_LIMBS * 16 + 1;
void exact_to_text(const exact_sum* s, char* out);
int16_t exact_from_text(const char* text, exact_sum* s);

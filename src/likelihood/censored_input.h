// Censored observations as veldrix-fit reads them with --censored: text of
// one observation a line, its left and right bounds side by side.
//
//   - The bounds are separated by blanks, a tab, a comma or a semicolon (a
//     line with a semicolon is split at semicolons only, so that a field
//     written with a decimal comma is refused as a number rather than read
//     as two bounds).
//   - An empty field or NA (in any case) is an open end: -infinity on the
//     left (the value is at most the right bound), +infinity on the right
//     (at least the left bound).  Equal bounds are an exact value.
//   - Numbers are read in the C locale ("1e-300", "-2.5", "+3"); infinities,
//     NaN, hexadecimal and values beyond a double are refused.
//   - Blank lines and lines starting with '#' are skipped, and so is a header:
//     the first other line when none of its fields is an open end or looks
//     like a number ("left,right"; "1e400,5" is refused, not skipped).
//
// A line that breaks these rules is refused with a message naming it: one
// field or more than two, a field that is not a number, a left bound above
// the right one, both ends open.  Text without an observation is refused
// too.
#pragma once

#include <string>

#include "likelihood/likelihood.h"

namespace lik {

// Reads the whole text into *out (its observations in the order of the
// lines and the counts by kind); false with the reason in *error ("line 7:
// ...") when the text is refused, *out then left empty.
bool parse_censored(const std::string& text, CensoredSample* out, std::string* error);

}  // namespace lik

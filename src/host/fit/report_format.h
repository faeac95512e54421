// The report of veldrix-fit in its three formats: an aligned text table for
// people, CSV (a header and one row per distribution) and JSON for
// programs.  Every number is written with the fewest digits that read back
// as the same double.
#pragma once

#include <string>

#include "host/fit/fit_options.h"
#include "host/fit/fit_session.h"

namespace vfit {

// The shortest text that reads back as exactly v ("nan", "inf", "-inf" for
// those).
std::string number_text(double v);

std::string format_text(const Report& report);
std::string format_csv(const Report& report);
std::string format_json(const Report& report);
std::string format_report(const Report& report, Format format);

}  // namespace vfit

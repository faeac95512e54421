#include "host/fit/fit_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/numconv.h"
#include "core/state.h"
#include "host/common/cli.h"
#include "stats/catalogue.h"

namespace vfit {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A distribution's name as a list gives it: any case, and blanks, hyphens
// and underscores alike ("double-exponential", "chi_square").
std::string name_key(const std::string& s) {
    std::string key;
    for (char c : lower(s)) {
        if (c != ' ' && c != '-' && c != '_') key += c;
    }
    return key;
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool is_number(const std::string& text) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && errno == 0 && std::isfinite(v);
}

bool is_whole_number(const std::string& text) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    (void)std::strtol(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0' && errno == 0;
}

bool parse_format(const std::string& text, Format* format, std::string* error) {
    const std::string f = lower(text);
    if (f == "text") {
        *format = Format::Text;
    } else if (f == "csv") {
        *format = Format::Csv;
    } else if (f == "json") {
        *format = Format::Json;
    } else {
        *error = "--format takes text, csv or json, not '" + text + "'";
        return false;
    }
    return true;
}

}  // namespace

bool parse_dist_list(const std::string& list, std::vector<int>* types, std::string* error) {
    std::vector<bool> chosen(NUM_DIST_TYPES + 1, false);
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        const std::string name = name_key(
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        bool known = false;
        if (name == "all") {
            for (int t = 1; t <= NUM_DIST_TYPES; ++t) chosen[t] = true;
            known = true;
        }
        for (int t = 1; t <= NUM_DIST_TYPES && !known; ++t) {
            if (name == name_key(dist_names[t - 1])) {
                chosen[t] = true;
                known = true;
            }
        }
        if (!known) {
            std::string names;
            for (int t = 1; t <= NUM_DIST_TYPES; ++t)
                names += std::string(t > 1 ? ", " : "") + dist_names[t - 1];
            *error = "unknown distribution '" + trim(list.substr(start, comma - start)) +
                     "' (the names are: " + names + ")";
            return false;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    types->clear();
    for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
        if (chosen[t]) types->push_back(t);
    }
    return true;
}

bool parse_fit_command_line(const std::vector<std::string>& args, FitOptions* options,
                            std::string* error) {
    FitOptions parsed;
    for (int t = 1; t <= NUM_DIST_TYPES; ++t) parsed.types.push_back(t);
    bool has_file = false;
    vhost::ArgScanner scan(args);
    while (scan.next()) {
        const std::string& name = scan.name();
        if (!scan.is_option()) {
            if (has_file) {
                *error = "only one data file may be given (second: '" + name + "')";
                return false;
            }
            parsed.file = name;
            has_file = true;
            continue;
        }
        std::string text;
        bool ok = false;
        if (name == "--help" || name == "-h") {
            ok = scan.flag(&parsed.help, error);
        } else if (name == "--version") {
            ok = scan.flag(&parsed.version, error);
        } else if (name == "--discrete") {
            ok = scan.flag(&parsed.discrete, error);
        } else if (name == "--bins") {
            ok = scan.value(&parsed.bins, error);
            if (ok && !is_whole_number(parsed.bins)) {
                *error = "--bins needs a whole number, not '" + parsed.bins + "'";
                ok = false;
            }
        } else if (name == "--scale") {
            ok = scan.value(&parsed.scale_min, error) && scan.value(&parsed.scale_max, error);
            if (ok && !(is_number(parsed.scale_min) && is_number(parsed.scale_max))) {
                *error = "--scale needs two numbers, MIN and MAX";
                ok = false;
            }
            // The plot reads the two as Manual Scale reads its fields, and
            // draws nothing on an axis that does not rise from MIN to MAX.
            if (ok && !(text_to_double(parsed.scale_min.c_str()) <
                        text_to_double(parsed.scale_max.c_str()))) {
                *error = "--scale needs MIN below MAX, not " + parsed.scale_min + " and " +
                         parsed.scale_max;
                ok = false;
            }
            parsed.has_scale = ok;
        } else if (name == "--dist") {
            ok = scan.value(&text, error) && parse_dist_list(text, &parsed.types, error);
        } else if (name == "--format") {
            ok = scan.value(&text, error) && parse_format(text, &parsed.format, error);
        } else if (name == "--png") {
            ok = scan.value(&parsed.png, error);
        } else if (name == "--seed") {
            ok = scan.value(&parsed.seed, error);
            if (ok && !is_whole_number(parsed.seed)) {
                *error = "--seed needs a whole number, not '" + parsed.seed + "'";
                ok = false;
            }
        } else if (name == "--column") {
            ok = scan.value(&parsed.column, error);
        } else if (name == "--delimiter") {
            ok = scan.value(&text, error);
            if (ok && !vhost::parse_delimiter(text, &parsed.delimiter)) {
                *error = "--delimiter takes one character, or tab, space, comma or semicolon";
                ok = false;
            }
        } else {
            *error = "unknown option '" + scan.arg() + "'";
        }
        if (!ok) return false;
    }
    if (!parsed.help && !parsed.version && !has_file) {
        *error = "no data file given (use - for standard input)";
        return false;
    }
    if (parsed.delimiter != 0 && parsed.column.empty()) {
        *error = "--delimiter needs --column";
        return false;
    }
    *options = std::move(parsed);
    return true;
}

std::string fit_help_text() {
    return "Usage: veldrix-fit [options] FILE\n"
           "Fits the distributions of Veldrix's Fit menu to a file of observations\n"
           "(FILE - reads standard input) and reports the parameters, the figures of\n"
           "fit and the Compare ranking, with the same numbers as the program's screen.\n"
           "\n"
           "Options:\n"
           "  --discrete         build a discrete histogram (Analyze > Discrete)\n"
           "  --bins N           number of bins (default 20)\n"
           "  --scale MIN MAX    the x axis of the picture, as Manual Scale sets it\n"
           "  --dist LIST        distributions to fit: Fit-menu names, any case,\n"
           "                     separated by commas (default all eighteen)\n"
           "  --format FORMAT    text (default), csv or json\n"
           "  --png FILE         write the program's screen with the histogram and the\n"
           "                     best fit drawn as a 640 x 350 PNG\n"
           "  --seed N           the random seed of Analyze > Constants...\n"
           "  --column N|NAME    read one column (numbered from 1, or named in the\n"
           "                     header line) of a CSV or TSV file\n"
           "  --delimiter D      the column separator: one character, or tab, space,\n"
           "                     comma, semicolon (default: found from the first lines)\n"
           "  --help             show this text and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Messages about the data go to standard error as the program shows them.\n"
           "Exit status: 0 when at least one distribution was fitted, 1 when the data\n"
           "could not be read or plotted, no fit was possible, memory ran out or the\n"
           "report, the picture or this text could not be written, 2 for a bad command\n"
           "line, 128 + N when signal N (SIGINT, SIGTERM, SIGHUP) ended it.\n";
}

std::string fit_version_text() {
    return std::string("veldrix-fit ") + VELDRIX_VERSION + "\n";
}

}  // namespace vfit

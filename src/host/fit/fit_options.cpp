/*
 * Turns the argument list of the fitting tool into one FitOptions, or into a false return with a
 * message. A single pass over the arguments reads each option, checks its text on the spot and
 * records in some companion flags that it was given. Rules that involve several options wait until
 * the pass is over, because options may come in any order. Distribution names and parameter
 * letters are resolved against the catalogue tables, in which types are numbered from 1. The
 * caller's options are replaced only when everything has passed. The help and version texts are
 * built here too.
 */
#include "host/fit/fit_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/numconv.h"
#include "core/state.h"
#include "host/common/cli.h"
#include "plots/plots.h"
#include "stats/catalogue.h"

namespace vfit {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for a negative value other than
// EOF, which a plain char holding a byte above 127 can be.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A distribution's name as a list gives it: any case, and blanks, hyphens
// and underscores alike ("double-exponential", "chi_square").
std::string name_key(const std::string& s) {
    // Both sides of a comparison go through this key, the typed name and the table's name, so
    // neither spelling has to be the standard one: "Chi_Square" and "chi-square" both become
    // "chisquare".
    std::string key;
    for (char c : lower(s)) {
        if (c != ' ' && c != '-' && c != '_') key += c;
    }
    return key;
}

// Strips spaces and tabs at both ends and keeps those inside. Text of blanks alone gives an empty
// string, returned early because the substr below needs a real starting position.
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// True when the whole text is one finite number as strtod reads it. "12abc" fails because the
// conversion stops at 'a' and not at the terminator; "inf" and "nan" convert fully but fail
// isfinite. Callers may then convert the same text again without checking.
bool is_number(const std::string& text) {
    if (text.empty()) return false;
    // strtod sets errno on a range error but never clears it, so a value left by an earlier call
    // would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && errno == 0 && std::isfinite(v);
}

// True when strtol in base 10 consumes the whole text and the value fits a long. A sign is
// accepted, so "-3" passes, while "1e3" and "2.0" do not. Limits on the size are left to the
// caller, as --bootstrap does with its 1 to 1000000.
bool is_whole_number(const std::string& text) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    (void)std::strtol(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0' && errno == 0;
}

// Compares in lower case but quotes the text as typed in the message. *format is written only when
// a name matches.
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

// The type of a distribution name as a list gives it; 0 for none.
int type_named(const std::string& name) {
    // Type codes start at 1 and dist_names at 0, hence t - 1. This leaves 0 free to mean "no such
    // name", which parse_fix relies on.
    for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
        if (name_key(name) == name_key(dist_names[t - 1])) return t;
    }
    return 0;
}

// Builds the list of letters for the message about an unknown --fix parameter, such as "a, b".
// Lines without a letter are left out, and so is a value computed as one minus p1, since it
// follows from another parameter and cannot be held. The type must have a catalogue row: the
// pointer is used without a null test.
std::string letters_of(int type) {
    std::string s;
    for (const dist_parameter& line : dist_row_of(static_cast<int16_t>(type))->parameters) {
        if (line.letter == nullptr || line.source == SRC_ONE_MINUS_P1) continue;
        s += (s.empty() ? "" : ", ") + std::string(line.letter);
    }
    return s;
}

// --fix NAME=VALUE or --fix DIST.NAME=VALUE.
bool parse_fix(const std::string& text, std::vector<FixedParameter>* fixed, std::string* error) {
    // Splitting at the first '=' before looking for a dot keeps the decimal point of the value out
    // of the search. "weibull.b=1.5" gives the name "weibull.b" and the value "1.5"; the dot then
    // splits the name into the distribution "weibull" and the letter "b".
    const size_t equals = text.find('=');
    if (equals == std::string::npos) {
        *error = "--fix takes NAME=VALUE or DISTRIBUTION.NAME=VALUE, not '" + text + "'";
        return false;
    }
    FixedParameter f;
    std::string name = trim(text.substr(0, equals));
    const std::string value = trim(text.substr(equals + 1));
    const size_t dot = name.rfind('.');
    // Without a dot f.type stays 0, which stands for all the fitted distributions. A prefix that
    // names no distribution is an error here and must not fall through, or its 0 would be taken
    // for that wider meaning.
    if (dot != std::string::npos) {
        f.type = type_named(name.substr(0, dot));
        if (f.type == 0) {
            *error = "--fix " + text + ": unknown distribution '" + name.substr(0, dot) + "'";
            return false;
        }
        name = name.substr(dot + 1);
    }
    if (!is_number(value)) {
        *error = "--fix " + text + ": the value must be a number";
        return false;
    }
    // The letter is stored unchecked. Whether a fitted distribution has it can be told only when
    // --dist is known, and that may come later on the line, so check_combinations does it. Unlike
    // the distribution's name, the letter keeps its case and must match exactly.
    f.letter = name;
    f.value = std::strtod(value.c_str(), nullptr);
    // Repeated --fix options add up in the order given; a second one for the same parameter is
    // appended and does not replace the first.
    fixed->push_back(f);
    return true;
}

// The level is a fraction with both ends excluded: 0.95 passes, while 0, 1 and 95 are refused.
// is_number comes first so that the conversions after it work on text known to be a finite number.
bool parse_level(const std::string& text, double* level, std::string* error) {
    if (!is_number(text) || !(std::strtod(text.c_str(), nullptr) > 0) ||
        !(std::strtod(text.c_str(), nullptr) < 1)) {
        *error = "--level needs a number between 0 and 1, not '" + text + "'";
        return false;
    }
    *level = std::strtod(text.c_str(), nullptr);
    return true;
}

// The options that go together, once all are read.
bool check_combinations(FitOptions* o, std::string* error) {
    // The censored rules come first because they also set the method. method_given separates an
    // explicit "--method moments", which is refused, from the untouched default, which is silently
    // changed.
    if (o->censored) {
        if (o->method_given && o->method != Method::Mle) {
            *error = "--censored fits by maximum likelihood only (--method mle)";
            return false;
        }
        // The tests further down see this value: --censored with --fix passes the maximum
        // likelihood test without --method mle, and --censored with --stream is refused.
        o->method = Method::Mle;
        // Goes through the option names so that the message can name the first one given, in this
        // order. The has_scale flag, the discrete flag and the non-empty texts serve as the signs
        // that an option was used.
        for (const char* exact_only : {"--discrete", "--bins", "--scale", "--png"}) {
            const bool given = (std::string(exact_only) == "--discrete" && o->discrete) ||
                               (std::string(exact_only) == "--bins" && !o->bins.empty()) ||
                               (std::string(exact_only) == "--scale" && o->has_scale) ||
                               (std::string(exact_only) == "--png" && !o->png.empty());
            if (given) {
                *error = std::string(exact_only) + " needs exact observations, not --censored";
                return false;
            }
        }
        if (o->bootstrap > 0 || o->gof_bootstrap > 0) {
            *error = std::string(o->bootstrap > 0 ? "--bootstrap" : "--gof-bootstrap") +
                     " takes exact observations, not --censored";
            return false;
        }
        // The default rank "aic" passes, so only an explicit other choice can fail here. The
        // comparison is exact, which works because the parser stores the rank in lower case.
        if (o->rank != "aic" && o->rank != "bic") {
            *error = "--rank " + o->rank +
                     " needs exact observations; censored fits rank by aic "
                     "or bic";
            return false;
        }
    }
    // Both modes work from a summary and have no single observations to hand, so options that need
    // them are refused together with one message. When both modes are given, this message names
    // --stream, and the test for the pair itself comes after it.
    if (o->stream || o->from_summaries) {
        const char* what = o->stream ? "--stream" : "--from-summaries";
        const bool exact = o->censored || o->method == Method::Mle || o->bootstrap > 0 ||
                           o->gof_bootstrap > 0 || !o->png.empty() || !o->plot.empty() ||
                           o->chi_square;
        if (exact) {
            *error = std::string(what) +
                     " fits by the program's estimators from a summary; --censored, --method "
                     "mle, --bootstrap, --gof-bootstrap, --png, --plot and --chi-square need "
                     "the observations";
            return false;
        }
        if (o->stream && o->from_summaries) {
            *error = "--stream reads data, --from-summaries reads summaries: give one";
            return false;
        }
        if (o->from_summaries && !o->summary_out.empty() && o->summary_files.empty()) {
            *error = "--from-summaries needs summary files";
            return false;
        }
    }
    // The two negations turn the texts into booleans, so the test is true when exactly one of
    // --plot and --plot-file was given. Both or neither is accepted.
    if (!o->plot.empty() != !o->plot_file.empty()) {
        *error =
            o->plot.empty() ? "--plot-file needs --plot KINDS" : "--plot needs --plot-file FILE";
        return false;
    }
    if (o->censored && o->chi_square) {
        *error = "--chi-square needs exact observations, not --censored";
        return false;
    }
    if (o->censored && !o->plot.empty()) {
        *error = "--plot needs exact observations, not --censored";
        return false;
    }
    // Must stay after the censored block, which may have just set the method to maximum
    // likelihood.
    if (!o->fixed.empty() && o->method != Method::Mle) {
        *error = "--fix needs --method mle (the program's estimators hold no parameter)";
        return false;
    }
    // A count of 0 can only mean that --bootstrap was not given, because the parser refuses counts
    // below 1. The given flags are needed since level and parametric have defaults that look the
    // same as typed values.
    if (o->bootstrap == 0 && (o->level_given || o->bootstrap_type_given)) {
        *error =
            std::string(o->level_given ? "--level" : "--bootstrap-type") + " needs --bootstrap N";
        return false;
    }
    // Tests each held parameter against the fitted types it applies to. A letter without a
    // distribution must exist in all of them: with two types fitted and the letter known to one,
    // the command line is refused. Restricting --dist or writing DIST.NAME avoids that.
    for (const FixedParameter& f : o->fixed) {
        for (int t : o->types) {
            if (f.type != 0 && f.type != t) continue;
            if (parameter_index(t, f.letter) < 0) {
                *error = "--fix " + f.letter + ": " + dist_names[t - 1] + " has no parameter " +
                         f.letter + " (its parameters: " + letters_of(t) + ")";
                return false;
            }
        }
        // A held parameter of a distribution outside --dist is skipped by the whole loop above, so
        // without this test it would be dropped without a word.
        if (f.type != 0 && std::find(o->types.begin(), o->types.end(), f.type) == o->types.end()) {
            *error = std::string("--fix: ") + dist_names[f.type - 1] + " is not fitted (--dist)";
            return false;
        }
    }
    return true;
}

}  // namespace

// Walks the catalogue row for the letter and turns its source code into an index by subtraction,
// so SRC_P1 to SRC_P3 must stay consecutive: a line with source SRC_P1 + 1 gives 1, meaning p2. A
// matching letter with a source outside that range gives no index, and an unknown type gives -1.
int parameter_index(int type, const std::string& letter) {
    const dist_row* row = dist_row_of(static_cast<int16_t>(type));
    if (row == nullptr) return -1;
    for (const dist_parameter& line : row->parameters) {
        // The null test has to come first, since comparing a null pointer with a std::string is
        // undefined.
        if (line.letter == nullptr || line.letter != letter) continue;
        if (line.source >= SRC_P1 && line.source <= SRC_P3) return line.source - SRC_P1;
    }
    return -1;
}

bool parse_dist_list(const std::string& list, std::vector<int>* types, std::string* error) {
    // One mark per type code, with slot 0 unused. Marking instead of appending makes a repeated
    // name harmless and yields menu order whatever the order typed: a list naming types 5, 2, 5
    // ends as 2, 5.
    std::vector<bool> chosen(NUM_DIST_TYPES + 1, false);
    size_t start = 0;
    for (;;) {
        // On the last name comma is npos. The key passes that on explicitly, while the message
        // below lets substr cut the huge count npos - start at the end of the text.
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
        // An empty piece matches no name, so a doubled or trailing comma is an error and not
        // ignored. After a trailing comma start equals the length of the list, which substr
        // accepts and answers with an empty string.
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
    // Reached only when all names were known, so a failed list leaves the caller's types as they
    // were. On success the old content goes, which is how --dist replaces the preset full list and
    // how a later --dist replaces an earlier one.
    types->clear();
    for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
        if (chosen[t]) types->push_back(t);
    }
    return true;
}

bool parse_fit_command_line(const std::vector<std::string>& args, FitOptions* options,
                            std::string* error) {
    // Everything is collected in a local object and moved out at the very end, so a false return
    // leaves *options unchanged.
    FitOptions parsed;
    for (int t = 1; t <= NUM_DIST_TYPES; ++t) parsed.types.push_back(t);
    bool has_file = false;
    vhost::ArgScanner scan(args);
    while (scan.next()) {
        const std::string& name = scan.name();
        if (!scan.is_option()) {
            // All file arguments go into summary_files, and the first also becomes the data file.
            // Whether more than one is allowed depends on --from-summaries, which may still
            // follow, so the count is tested after the loop.
            parsed.summary_files.push_back(name);
            if (!has_file) parsed.file = name;
            has_file = true;
            continue;
        }
        std::string text;
        // Starts false so that an unknown option, which only sets the message, leaves through the
        // same return as a failed one. A branch for a known option has to assign ok, or the option
        // would be refused.
        bool ok = false;
        if (name == "--help" || name == "-h") {
            ok = scan.flag(&parsed.help, error);
        } else if (name == "--version") {
            ok = scan.flag(&parsed.version, error);
        } else if (name == "--discrete") {
            ok = scan.flag(&parsed.discrete, error);
        } else if (name == "--bins") {
            ok = scan.value(&parsed.bins, error);
            // The number is checked but kept as text; an empty string goes on meaning that the
            // program's default applies.
            if (ok && !is_whole_number(parsed.bins)) {
                *error = "--bins needs a whole number, not '" + parsed.bins + "'";
                ok = false;
            }
        } else if (name == "--scale") {
            // MIN and MAX are two separate values, taken in this order; && keeps the second from
            // being read when the first is missing.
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
            parsed.dist_given = ok;
        } else if (name == "--format") {
            ok = scan.value(&text, error) && parse_format(text, &parsed.format, error);
        } else if (name == "--png") {
            ok = scan.value(&parsed.png, error);
        } else if (name == "--seed") {
            ok = scan.value(&parsed.seed, error);
            // run_session later converts this text with strtol and no check of its own, so it
            // depends on the test made here.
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
        } else if (name == "--method") {
            ok = scan.value(&text, error);
            // One test accepts both words, and the next line picks the method. The else branch
            // must keep its "if (ok)", or the message about a missing value would be overwritten
            // by this one.
            if (ok && (lower(text) == "moments" || lower(text) == "mle")) {
                parsed.method = lower(text) == "mle" ? Method::Mle : Method::Moments;
                parsed.method_given = true;
            } else if (ok) {
                *error = "--method takes moments or mle, not '" + text + "'";
                ok = false;
            }
        } else if (name == "--fix") {
            ok = scan.value(&text, error) && parse_fix(text, &parsed.fixed, error);
        } else if (name == "--bootstrap") {
            ok = scan.value(&text, error);
            // is_whole_number guards the two conversions, and the upper limit of 1000000 makes the
            // later cast from long to int lossless. Refusing 0 keeps it free to mean "no
            // bootstrap" in check_combinations.
            if (ok && (!is_whole_number(text) || std::strtol(text.c_str(), nullptr, 10) < 1 ||
                       std::strtol(text.c_str(), nullptr, 10) > 1000000)) {
                *error =
                    "--bootstrap needs a number of resamples from 1 to 1000000, not '" + text + "'";
                ok = false;
            }
            if (ok) parsed.bootstrap = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
        } else if (name == "--level") {
            ok = scan.value(&text, error) && parse_level(text, &parsed.level, error);
            parsed.level_given = ok;
        } else if (name == "--bootstrap-type") {
            ok = scan.value(&text, error);
            if (ok && (lower(text) == "nonparametric" || lower(text) == "parametric")) {
                parsed.parametric = lower(text) == "parametric";
                parsed.bootstrap_type_given = true;
            } else if (ok) {
                *error = "--bootstrap-type takes nonparametric or parametric, not '" + text + "'";
                ok = false;
            }
        } else if (name == "--gof-bootstrap") {
            ok = scan.value(&text, error);
            // Same bounds as --bootstrap, for the same reasons: 0 stays the mark for "not asked
            // for" and the value fits an int.
            if (ok && (!is_whole_number(text) || std::strtol(text.c_str(), nullptr, 10) < 1 ||
                       std::strtol(text.c_str(), nullptr, 10) > 1000000)) {
                *error = "--gof-bootstrap needs a number of resamples from 1 to 1000000, not '" +
                         text + "'";
                ok = false;
            }
            if (ok) parsed.gof_bootstrap = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
        } else if (name == "--rank") {
            ok = scan.value(&text, error);
            const std::string r = lower(text);
            if (ok &&
                (r == "aic" || r == "bic" || r == "ks" || r == "cvm" || r == "ad" || r == "mse")) {
                // The lower-case form is stored, because check_combinations compares the rank with
                // "aic" and "bic" exactly.
                parsed.rank = r;
            } else if (ok) {
                *error = "--rank takes aic, bic, ks, cvm, ad or mse, not '" + text + "'";
                ok = false;
            }
        } else if (name == "--chi-square") {
            ok = scan.flag(&parsed.chi_square, error);
        } else if (name == "--plot") {
            // The kinds are parsed only to refuse a bad list early and are then discarded; the
            // text itself is what the options carry on.
            std::vector<plots::Kind> kinds;
            ok = scan.value(&parsed.plot, error) && plots::parse_kinds(parsed.plot, &kinds, error);
        } else if (name == "--plot-file") {
            ok = scan.value(&parsed.plot_file, error);
        } else if (name == "--censored") {
            ok = scan.flag(&parsed.censored, error);
        } else if (name == "--summary-out") {
            ok = scan.value(&parsed.summary_out, error);
        } else if (name == "--stream") {
            ok = scan.flag(&parsed.stream, error);
        } else if (name == "--from-summaries") {
            ok = scan.flag(&parsed.from_summaries, error);
        } else {
            *error = "unknown option '" + scan.arg() + "'";
        }
        // The first failure ends the pass, so *error describes the earliest bad argument and later
        // ones are not looked at.
        if (!ok) return false;
    }
    // Index 1 is the second file given, the first one too many.
    if (!parsed.from_summaries && parsed.summary_files.size() > 1) {
        *error = "only one data file may be given (second: '" + parsed.summary_files[1] + "')";
        return false;
    }
    // --help and --version work without a file, but the tests below still apply to a command line
    // that holds them.
    if (!parsed.help && !parsed.version && !has_file) {
        *error = "no data file given (use - for standard input)";
        return false;
    }
    // A delimiter of 0 means that none was given; a separator has a use only where a column is
    // picked.
    if (parsed.delimiter != 0 && parsed.column.empty()) {
        *error = "--delimiter needs --column";
        return false;
    }
    // Comes before the move because it may still change parsed, setting the method for censored
    // data.
    if (!check_combinations(&parsed, error)) return false;
    *options = std::move(parsed);
    return true;
}

// The text is fixed, so it has to be kept in step by hand with the parser's branches and limits
// and with the defaults in FitOptions, such as the level 0.95, the rank aic and the method
// moments. The "eighteen" likewise does not follow NUM_DIST_TYPES.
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
           "  --seed N           the random seed of Analyze > Constants... and of the\n"
           "                     bootstrap's resamples\n"
           "  --column N|NAME    read one column (numbered from 1, or named in the\n"
           "                     header line) of a CSV or TSV file\n"
           "  --delimiter D      the column separator: one character, or tab, space,\n"
           "                     comma, semicolon (default: found from the first lines)\n"
           "  --method M         moments (default: the program's estimators, as the\n"
           "                     panel shows them) or mle (maximum likelihood)\n"
           "  --fix NAME=VALUE   hold a parameter (its letter in the report) at VALUE\n"
           "                     in every fitted distribution, or DIST.NAME=VALUE in\n"
           "                     one; with --method mle; may be repeated\n"
           "  --bootstrap N      percentile intervals of the parameters from N\n"
           "                     resamples\n"
           "  --level L          their level (default 0.95)\n"
           "  --bootstrap-type T nonparametric (default: resample the data) or\n"
           "                     parametric (draw from the fitted distribution)\n"
           "  --gof-bootstrap N  p-values of the KS, Cramer-von Mises and Anderson-\n"
           "                     Darling statistics from N parametric resamples\n"
           "  --rank R           the ranking's criterion: aic (default), bic, ks, cvm,\n"
           "                     ad or mse (the program's Compare)\n"
           "  --chi-square       the chi-square of the continuous fits too, over cells\n"
           "                     of equal counts as R's gofstat forms them\n"
           "  --plot KINDS       draw density, cdf, qq, pp and/or cullen-frey (commas)\n"
           "                     of the --dist fits, or of the best three\n"
           "  --plot-file FILE   where: FILE.svg, FILE.pdf or FILE.png\n"
           "  --censored         FILE holds two columns, the left and right bounds of\n"
           "                     each observation (empty or NA: open); fits by\n"
           "                     maximum likelihood\n"
           "  --summary-out FILE write a summary of the data (exact sums and a fine\n"
           "                     histogram) that --from-summaries merges\n"
           "  --stream           fit from one pass over FILE that keeps no observation,\n"
           "                     in bounded memory (a second pass counts the bins\n"
           "                     exactly when FILE can be read again)\n"
           "  --from-summaries   every FILE is a summary; fit from their merge\n"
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

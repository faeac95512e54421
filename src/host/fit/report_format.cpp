/*
 * Turns a finished Report into one string, as a text table, CSV or JSON, without changing the
 * report. format_report picks the formatter by the Format value, and each formatter walks r.fits
 * once or more, sharing the helpers that turn numbers, notes and absent figures into text. A
 * figure can be absent in several ways: a NaN, a has_ flag that is false, the NO_MSE value, or a
 * rank or index outside its range. Each format has its own mark for that: "-" in the table, an
 * empty field in CSV, null in JSON. Numbers go through number_text, so a reader gets back the same
 * double.
 */
#include "host/fit/report_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/numconv.h"
#include "core/state.h"
#include "stats/catalogue.h"

namespace vfit {

namespace {

const char* kind_text(const Report& r) {
    return r.discrete ? "discrete" : "continuous";
}

// A number that reads back as its double, or, where it lies beyond the
// range of a double (the Weibull's rate on data of a very large shape, the
// variance of values near 1e-300), the figure written from its logarithm
// with the twelve digits that logarithm holds.
std::string wide_text(double value, double log_value) {
    if (!beyond_double(value, log_value)) return number_text(value);
    char figure[64];
    format_wide(figure, sizeof figure, value, log_value, 12);
    return figure;
}

std::string parameter_text(const PanelValue& v) {
    return wide_text(v.value, v.log_value);
}

// Tests the rank, not the mse: an entry that was not ranked has a rank of 0 or less, and the JSON
// then gives null for it.
bool ranked_mse(const DistReport& d) {
    return d.rank > 0;
}

// What the program said on a fit that went on, then what the report says
// of a figure it leaves out.
std::vector<std::string> fit_notes(const DistReport& d, long observations) {
    // Works on a copy, so the report's own notes do not grow when several formats, or the same one
    // twice, are written from it.
    std::vector<std::string> notes = d.notes;
    // The chi-square note is a character array whose first byte is the terminator when there is
    // nothing to say.
    if (d.figures.chi_square_note[0] != '\0') notes.push_back(d.figures.chi_square_note);
    if (d.figures.uncovered > 0) {
        notes.push_back("it leaves out " + std::to_string(d.figures.uncovered) + " of " +
                        std::to_string(observations) +
                        " observations, where its density is 0; it is not ranked best while "
                        "another fit covers them all.");
    }
    return notes;
}

bool beyond(const PanelValue& v) {
    return beyond_double(v.value, v.log_value);
}

// The Weibull's scale a^(-1/b), a double wherever its rate a lies beyond
// the doubles (a shape b of thousands makes a as small as 1e-2854); NaN for
// any other fit.
double weibull_scale(const DistReport& d) {
    // The size is tested before values[0] and values[1] are read; a fit that was refused may carry
    // no parameters.
    if (d.type != DT_WEIBULL || !d.fitted || d.values.size() < 2) return std::nan("");
    const PanelValue& a = d.values[0];
    const double b = d.values[1].value;
    // The stored logarithm is used where the rate itself is no usable double, since std::log of a
    // rate that had become 0 would give minus infinity. With a = 1e-2854 and b = 1000, log_a is
    // about -6571.6, so the result is exp(6.5716), about 714.5.
    const double log_a = beyond(a) ? a.log_value : std::log(a.value);
    return std::exp(-log_a / b);
}

// A parameter as CSV readers take it: one beyond the doubles has no number
// there (its logarithm goes in a field of its own).
std::string plain_parameter(const PanelValue& v) {
    return beyond(v) ? "" : number_text(v.value);
}

// ---- text ------------------------------------------------------------------

std::string parameters_text(const DistReport& d) {
    // Gives for instance "a = 2 (0.1)  b = 3 (fixed)". A held parameter is marked as fixed whether
    // or not it has a standard error, and a NaN error adds no brackets.
    std::string s;
    for (const PanelValue& v : d.values) {
        if (!s.empty()) s += "  ";
        s += v.letter + " = " + parameter_text(v);
        if (v.held) {
            s += " (fixed)";
        } else if (!std::isnan(v.se)) {
            s += " (" + number_text(v.se) + ")";
        }
    }
    return s;
}

// A NaN lower bound means that the parameter has no interval. One parameter with an interval is
// enough for the fit to get a line.
bool has_intervals(const DistReport& d) {
    for (const PanelValue& v : d.values) {
        if (!std::isnan(v.lower)) return true;
    }
    return false;
}

// A name that is not in the list reads as mse, so a new criterion needs its line here, or the
// report would name the wrong one.
std::string criterion_text(const std::string& by) {
    if (by == "aic") return "AIC";
    if (by == "bic") return "BIC";
    if (by == "ks") return "KS";
    if (by == "cvm") return "Cramer-von Mises";
    if (by == "ad") return "Anderson-Darling";
    return "mse";
}

std::string optional_text(double v) {
    return std::isnan(v) ? "-" : number_text(v);
}

std::string method_text(const Report& r) {
    return r.method == Method::Mle ? "maximum likelihood" : "moments (the program's estimators)";
}

// A type of 0 means that the parameter is not tied to one distribution, and only its letter is
// printed; otherwise the distribution's name and a dot come first. The row from dist_row_of is
// used at once, so a type other than 0 must be one the catalogue knows.
std::string fixed_text(const Report& r) {
    std::string s;
    for (const FixedParameter& f : r.fixed) {
        s += (s.empty() ? "" : ", ") +
             (f.type != 0 ? std::string(dist_row_of(static_cast<int16_t>(f.type))->name) + "."
                          : "") +
             f.letter + " = " + number_text(f.value);
    }
    return s;
}

std::string bootstrap_text(const Report& r) {
    char level[32];
    // The level is a fraction: 0.95 prints as 95 and 0.995 as 99.5. The six digits of %g also hide
    // the rounding of the product.
    std::snprintf(level, sizeof level, "%g", r.level * 100);
    return std::to_string(r.bootstrap) + (r.parametric ? " parametric" : " nonparametric") +
           " resamples, " + level + " % percentile intervals, seed " + std::to_string(r.seed);
}

// Pads on the left when right is true, so that figures line up at their right edge. Width counts
// bytes, not characters on the screen.
std::string pad(const std::string& s, size_t width, bool right) {
    // This must come before the subtraction below: sizes are unsigned, and a text longer than its
    // column would ask for an enormous fill.
    if (s.size() >= width) return s;
    const std::string fill(width - s.size(), ' ');
    return right ? fill + s : s + fill;
}

// ---- csv --------------------------------------------------------------------

std::string csv_field(const std::string& s) {
    // Only a field with a comma, a quote or a line break is quoted; others go out as they are.
    // Inside the quotes each quote is doubled, so a "b" becomes "a ""b""".
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string joined_notes(const DistReport& d, long observations) {
    std::string s;
    for (const std::string& n : fit_notes(d, observations)) s += (s.empty() ? "" : " ") + n;
    return s;
}

// ---- json -------------------------------------------------------------------

std::string json_string(const std::string& s) {
    std::string q = "\"";
    // Read as unsigned char because a plain char may be signed: the bytes of a UTF-8 letter would
    // then be negative, pass the test for control characters below and be escaped wrongly. As it
    // is, they are copied unchanged.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            q += buf;
        } else {
            q += static_cast<char>(c);
        }
    }
    return q + "\"";
}

// JSON has no way to write NaN or an infinity as a number, so both become null. Callers rely on
// this for p-values that were not computed.
std::string json_number(double v) {
    return std::isfinite(v) ? number_text(v) : "null";
}

// The flag decides first, so a value that was never filled in does not reach the output as if it
// were a figure.
std::string json_optional(bool has, double v) {
    return has ? json_number(v) : "null";
}

}  // namespace

// std::to_chars without a precision writes the shortest digits that read back as the same double,
// so 0.1 stays "0.1", and it ignores the locale, which keeps the decimal point a point. NaN and
// the infinities are spelled out beforehand so that their text is the same everywhere.
std::string number_text(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    // std::to_chars writes no terminator; r.ptr is the end of the digits, and the length has to
    // come from it.
    return std::string(buf, r.ptr);
}

// Builds the table in three steps: the rows as strings, then the widest cell of each column, then
// the padded lines. The width of a column is known only when all rows exist, so nothing of the
// table is added to the output before that.
std::string format_text(const Report& r) {
    std::string out = "File: " + r.file + "\n";
    if (r.censored) {
        out += "Observations: " + std::to_string(r.observations) + " (" + std::to_string(r.exact) +
               " exact, " + std::to_string(r.right_censored) + " right-censored, " +
               std::to_string(r.left_censored) + " left-censored, " +
               std::to_string(r.interval_censored) + " interval-censored)\n";
    } else {
        out += "Observations: " + std::to_string(r.observations) + "   Histogram: " + kind_text(r) +
               ", " + std::to_string(r.bins) + " bins   mean = " + number_text(r.mean) +
               "   variance = " + wide_text(r.variance, r.log_variance) + "\n";
    }
    if (!r.censored && r.shape.has_shape) {
        out += "Skewness = " + number_text(r.shape.skewness) +
               "   kurtosis (excess) = " + number_text(r.shape.kurtosis) + "\n";
    }
    // The method is named only for maximum likelihood; a report by the program's own estimators
    // has no such line.
    if (r.method == Method::Mle) {
        out += "Method: " + method_text(r);
        if (!r.fixed.empty()) out += "   fixed: " + fixed_text(r);
        out += "   (standard errors in brackets)\n";
    }
    if (r.bootstrap > 0) out += "Bootstrap: " + bootstrap_text(r) + "\n";
    if (!r.summary_note.empty()) out += "Summary: " + r.summary_note + "\n";
    out += "\n";

    // The head, the alignment flags below and each row must keep the same 18 columns in the same
    // order, since widths and alignment are looked up by column number. A new column needs a
    // change in all three, and in the count of blanks for a refused fit.
    const std::vector<std::string> head = {
        "",   "Rank", "Distribution", "Parameters", "mag",    "mse",   "log-lik",    "AIC", "BIC",
        "KS", "CvM",  "AD",           "p(KS)",      "p(CvM)", "p(AD)", "chi-square", "df",  "p"};
    const std::vector<bool> right = {false, true, false, false, true, true, true, true, true,
                                     true,  true, true,  true,  true, true, true, true, true};
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> messages;
    for (size_t i = 0; i < r.fits.size(); ++i) {
        const DistReport& d = r.fits[i];
        const fit_figures& f = d.figures;
        // r.best is an index into r.fits, so the star is set by position and not by rank.
        std::vector<std::string> row = {static_cast<int>(i) == r.best ? "*" : "",
                                        d.rank > 0 ? std::to_string(d.rank) : "-", d.name};
        if (d.fitted) {
            row.push_back(parameters_text(d));
            row.push_back(r.censored || std::isnan(d.mag) ? "-" : number_text(d.mag));
            // NO_MSE is the stored mark for an mse that was not computed; it is compared exactly
            // and must not be printed as a number.
            row.push_back(r.censored || d.mse == NO_MSE ? "-" : number_text(d.mse));
            // One flag covers three columns, because AIC and BIC are both made from the
            // log-likelihood.
            row.push_back(f.has_log_likelihood ? number_text(f.log_likelihood) : "-");
            row.push_back(f.has_log_likelihood ? number_text(f.aic) : "-");
            row.push_back(f.has_log_likelihood ? number_text(f.bic) : "-");
            row.push_back(f.has_ks ? number_text(f.ks) : "-");
            row.push_back(d.gof.has_cvm ? number_text(d.gof.cvm) : "-");
            row.push_back(d.gof.has_ad ? number_text(d.gof.ad) : "-");
            row.push_back(optional_text(d.ks_p));
            row.push_back(optional_text(d.cvm_p));
            row.push_back(optional_text(d.ad_p));
            row.push_back(f.has_chi_square ? number_text(f.chi_square) : "-");
            row.push_back(f.has_chi_square ? std::to_string(f.chi_square_df) : "-");
            row.push_back(optional_text(d.chi_square_p));
        } else {
            row.push_back(d.message);
            // Fourteen blanks fill the columns from mag to p, which brings the row to 18. A blank
            // mag cell is also how the code below knows a refused fit: a fitted one has at least
            // "-" there.
            for (int c = 0; c < 14; ++c) row.push_back("");
        }
        // Notes are collected for refused fits as well, each with the name of its distribution in
        // front, and printed at the end so that they do not break the table.
        for (const std::string& n : fit_notes(d, r.observations))
            messages.push_back(d.name + ": " + n);
        if (d.fitted && !d.se_message.empty() && r.method == Method::Mle)
            messages.push_back(d.name + ": no standard errors: " + d.se_message);
        rows.push_back(row);
    }
    std::vector<size_t> width(head.size(), 0);
    // The widths start from the headings, so a column whose cells are all short is still as wide
    // as its title.
    for (size_t c = 0; c < head.size(); ++c) width[c] = head[c].size();
    for (const auto& row : rows) {
        // A refusal's message runs on over the empty columns.
        const bool refused = row[4].empty();
        for (size_t c = 0; c < row.size(); ++c) {
            // The message is left out of the measure: one long sentence would otherwise push the
            // figures of every fitted row far to the right.
            if (refused && c == 3) continue;
            width[c] = std::max(width[c], row[c].size());
        }
    }
    // Reads width by reference, so it may be called only after the loop above has finished. The
    // blanks that padding leaves at the end of a line are cut off before the newline.
    auto line = [&](const std::vector<std::string>& row) {
        std::string s;
        const bool refused = row.size() > 4 && row[4].empty() && !row[3].empty();
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0) s += "  ";
            if (refused && c == 3) {
                s += row[3];
                // The cells after the message are blank, so the line can end here without padding.
                break;
            }
            s += pad(row[c], width[c], right[c]);
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s + "\n";
    };
    out += line(head);
    for (const auto& row : rows) out += line(row);

    // Both lists are gathered first and printed later, so that a heading appears only when there
    // is a line to put under it.
    std::vector<std::string> intervals;
    std::vector<std::string> correlations;
    for (const DistReport& d : r.fits) {
        if (!d.fitted) continue;
        if (has_intervals(d)) {
            std::string text = d.name + ":";
            for (const PanelValue& v : d.values) {
                // A fit can have intervals for some of its parameters only; those without one are
                // passed over.
                if (std::isnan(v.lower)) continue;
                text += "  " + v.letter + " in [" + number_text(v.lower) + ", " +
                        number_text(v.upper) + "]";
            }
            if (d.bootstrap_failed > 0)
                text += "  (" + std::to_string(d.bootstrap_failed) + " resamples not fitted)";
            intervals.push_back(text);
        }
        // A single estimate correlates only with itself, so there is nothing to print for it.
        if (d.correlation.size() > 1) {
            std::string text = d.name + ":";
            for (size_t i = 0; i < d.correlation.size(); ++i) {
                // Takes only the part above the diagonal, as the matrix is symmetric: three
                // letters a, b and c give a~b, a~c and b~c.
                for (size_t j = i + 1; j < d.correlation.size(); ++j) {
                    text += "  " + d.correlation_letters[i] + "~" + d.correlation_letters[j] + " " +
                            number_text(d.correlation[i][j]);
                }
            }
            correlations.push_back(text);
        }
    }
    if (!intervals.empty()) {
        out += "\nIntervals (" + bootstrap_text(r) + "):\n";
        for (const std::string& l : intervals) out += "  " + l + "\n";
    }
    if (!correlations.empty()) {
        out += "\nCorrelations of the estimates:\n";
        for (const std::string& l : correlations) out += "  " + l + "\n";
    }

    // The ranking and the Compare order hold indices into r.fits, best first, so they must be made
    // from this same list and be renewed if it is reordered.
    const std::string by = criterion_text(r.rank_by);
    out += "\nRanking (by " + by + ", smallest first):";
    if (r.ranking.empty()) out += " nothing fitted";
    for (size_t place = 0; place < r.ranking.size(); ++place) {
        out += (place == 0 ? " " : ", ") + r.fits[r.ranking[place]].name;
    }
    // Compare ranks by the mse against the histogram, and censored observations have no histogram,
    // so its order and its choice are left out for them.
    if (!r.censored) {
        out += "\nCompare (smallest mse first):";
        if (r.compare_order.empty()) out += " nothing fitted";
        for (size_t place = 0; place < r.compare_order.size(); ++place)
            out += (place == 0 ? " " : ", ") + r.fits[r.compare_order[place]].name;
    }
    // A negative index means that no fit was chosen; it is tested before it is used to look into
    // r.fits.
    out += "\nBest (by " + by + "): " + (r.best >= 0 ? r.fits[r.best].name : std::string("none"));
    if (!r.censored) {
        out += "   Compare's choice (by mse): " +
               (r.compare_best >= 0 ? r.fits[r.compare_best].name : std::string("none"));
    }
    out += "\n";
    if (!r.plot_file.empty()) {
        out +=
            "Plots: " + r.plot_file + (r.plot_note.empty() ? "" : " (" + r.plot_note + ")") + "\n";
    }
    // The explanation of the p-values is given once for the whole table if at least one fit says
    // where its own came from.
    bool any_p = false;
    for (const DistReport& d : r.fits) any_p = any_p || !d.p_values.empty();
    if (any_p) {
        out += "\np-values of KS, CvM and AD: ";
        out += r.gof_bootstrap > 0 ? "from " + std::to_string(r.gof_bootstrap) +
                                         " parametric resamples refitted as the data were "
                                         "(seed " +
                                         std::to_string(r.seed) + ")"
                                   : std::string("classical, for distributions fixed in advance");
        out += "; the chi-square's from its degrees of freedom\n";
    }
    if (!messages.empty()) {
        out += "\nNotes:\n";
        for (const std::string& m : messages) out += "  " + m + "\n";
    }
    return out;
}

// Writes one line for each fit, refused ones included. The header's 51 names and the order of the
// push_back calls below must match one for one; a value that is absent still pushes an empty
// field, or every later column would shift.
std::string format_csv(const Report& r) {
    std::string out =
        "type,name,fitted,rank,best,param1,value1,param2,value2,param3,value3,mag,mse,"
        "log_likelihood,aic,bic,parameters,ks,chi_square,chi_square_df,chi_square_cells,"
        "message,notes,log_value1,log_value2,log_value3,scale,uncovered,method,free_parameters,"
        "held,se1,se2,se3,lower1,upper1,lower2,upper2,lower3,upper3,bootstrap_failed,"
        "compare_rank,rank_by,cvm,ad,ks_p,cvm_p,ad_p,p_values,gof_failed,chi_square_p\n";
    for (size_t i = 0; i < r.fits.size(); ++i) {
        const DistReport& d = r.fits[i];
        const fit_figures& f = d.figures;
        std::vector<std::string> row = {
            std::to_string(d.type), csv_field(d.name), d.fitted ? "1" : "0",
            d.rank > 0 ? std::to_string(d.rank) : "", static_cast<int>(i) == r.best ? "1" : "0"};
        // The header has places for three parameters. A distribution with fewer leaves the rest
        // empty, and a fourth would not be written.
        for (size_t p = 0; p < 3; ++p) {
            if (p < d.values.size()) {
                row.push_back(d.values[p].letter);
                row.push_back(plain_parameter(d.values[p]));
            } else {
                row.push_back("");
                row.push_back("");
            }
        }
        row.push_back(d.fitted && !std::isnan(d.mag) ? number_text(d.mag) : "");
        row.push_back(d.fitted && d.mse != NO_MSE ? number_text(d.mse) : "");
        row.push_back(f.has_log_likelihood ? number_text(f.log_likelihood) : "");
        row.push_back(f.has_log_likelihood ? number_text(f.aic) : "");
        row.push_back(f.has_log_likelihood ? number_text(f.bic) : "");
        row.push_back(std::to_string(f.parameters));
        row.push_back(f.has_ks ? number_text(f.ks) : "");
        row.push_back(f.has_chi_square ? number_text(f.chi_square) : "");
        row.push_back(f.has_chi_square ? std::to_string(f.chi_square_df) : "");
        row.push_back(f.has_chi_square ? std::to_string(f.chi_square_cells) : "");
        row.push_back(csv_field(d.message));
        row.push_back(csv_field(joined_notes(d, r.observations)));
        for (size_t p = 0; p < 3; ++p) {
            // Filled just where plain_parameter left the value empty, so for a parameter that
            // exists one of the two columns holds its figure, and a reader can tell which to use.
            const bool logged = p < d.values.size() && beyond(d.values[p]);
            row.push_back(logged ? number_text(d.values[p].log_value) : "");
        }
        const double scale = weibull_scale(d);
        // weibull_scale gives NaN for other distributions, and the field is then empty.
        row.push_back(std::isfinite(scale) ? number_text(scale) : "");
        row.push_back(std::to_string(f.uncovered));
        row.push_back(r.method == Method::Mle ? "mle" : "moments");
        row.push_back(d.fitted && r.method == Method::Mle ? std::to_string(d.free_parameters) : "");
        std::string held;
        for (const PanelValue& v : d.values) {
            // The letters are joined by blanks and not commas, as in "a b", so the list stays one
            // field.
            if (v.held) held += (held.empty() ? "" : " ") + v.letter;
        }
        row.push_back(csv_field(held));
        for (size_t p = 0; p < 3; ++p) {
            const bool has = p < d.values.size() && !std::isnan(d.values[p].se);
            row.push_back(has ? number_text(d.values[p].se) : "");
        }
        for (size_t p = 0; p < 3; ++p) {
            // The lower bound decides for both: the upper one is written if the lower is a number.
            const bool has = p < d.values.size() && !std::isnan(d.values[p].lower);
            row.push_back(has ? number_text(d.values[p].lower) : "");
            row.push_back(has ? number_text(d.values[p].upper) : "");
        }
        // An empty field means that no bootstrap was run for this fit, while 0 means that each
        // resample could be fitted.
        row.push_back(r.bootstrap > 0 && d.fitted ? std::to_string(d.bootstrap_failed) : "");
        row.push_back(d.compare_rank > 0 ? std::to_string(d.compare_rank) : "");
        row.push_back(r.rank_by);
        row.push_back(d.gof.has_cvm ? number_text(d.gof.cvm) : "");
        row.push_back(d.gof.has_ad ? number_text(d.gof.ad) : "");
        for (double p : {d.ks_p, d.cvm_p, d.ad_p})
            row.push_back(std::isnan(p) ? "" : number_text(p));
        row.push_back(d.p_values);
        // The count of failed refits has a meaning only for p-values from the bootstrap, so
        // classical ones leave it empty.
        row.push_back(d.p_values == "bootstrap" ? std::to_string(d.gof_failed) : "");
        row.push_back(std::isnan(d.chi_square_p) ? "" : number_text(d.chi_square_p));
        std::string s;
        // Joins the fields as they stand. Free text has to pass through csv_field when it is
        // pushed, because a comma in it can no longer be told from a separator here.
        for (size_t c = 0; c < row.size(); ++c) s += (c > 0 ? "," : "") + row[c];
        out += s + "\n";
    }
    return out;
}

// Writes the JSON by hand, so each piece must bring its own commas. Apart from "summary" and
// "scale", which are left out when they do not apply, the keys are written in every report, with
// null or an empty list where there is nothing to give, so a reader need not test for them.
std::string format_json(const Report& r) {
    std::string out = "{\n";
    out += "  \"program\": \"veldrix-fit\",\n";
    out += "  \"version\": " + json_string(VELDRIX_VERSION) + ",\n";
    out += "  \"file\": " + json_string(r.file) + ",\n";
    out += "  \"method\": " + json_string(r.method == Method::Mle ? "mle" : "moments") + ",\n";
    out += "  \"fixed\": [";
    for (size_t i = 0; i < r.fixed.size(); ++i) {
        const FixedParameter& f = r.fixed[i];
        out += (i > 0 ? ", " : "") + std::string("{\"distribution\": ") +
               (f.type != 0 ? json_string(dist_row_of(static_cast<int16_t>(f.type))->name)
                            : std::string("null")) +
               ", \"parameter\": " + json_string(f.letter) +
               ", \"value\": " + json_number(f.value) + "}";
    }
    out += "],\n";
    if (r.bootstrap > 0) {
        out += "  \"bootstrap\": {\"resamples\": " + std::to_string(r.bootstrap) +
               ", \"level\": " + json_number(r.level) +
               ", \"type\": " + json_string(r.parametric ? "parametric" : "nonparametric") +
               ", \"seed\": " + std::to_string(r.seed) + "},\n";
    } else {
        out += "  \"bootstrap\": null,\n";
    }
    if (r.censored) {
        out += "  \"censoring\": {\"observations\": " + std::to_string(r.observations) +
               ", \"exact\": " + std::to_string(r.exact) +
               ", \"right\": " + std::to_string(r.right_censored) +
               ", \"left\": " + std::to_string(r.left_censored) +
               ", \"interval\": " + std::to_string(r.interval_censored) + "},\n";
        // The histogram object further down is written only for uncensored data, so the key
        // appears once in either case.
        out += "  \"histogram\": null,\n";
    } else {
        out += "  \"censoring\": null,\n";
    }
    if (!r.summary_note.empty()) out += "  \"summary\": " + json_string(r.summary_note) + ",\n";
    if (!r.censored)
        out += "  \"histogram\": {\"kind\": " + json_string(kind_text(r)) +
               ", \"bins\": " + std::to_string(r.bins) +
               ", \"observations\": " + std::to_string(r.observations) +
               ", \"xmin\": " + json_number(r.xmin) + ", \"xmax\": " + json_number(r.xmax) +
               ", \"mean\": " + json_number(r.mean) + ", \"variance\": " +
               (beyond_double(r.variance, r.log_variance) ? "null" : json_number(r.variance)) +
               ", \"log_variance\": " + json_number(r.log_variance) +
               ", \"skewness\": " + json_optional(r.shape.has_shape, r.shape.skewness) +
               ", \"kurtosis\": " + json_optional(r.shape.has_shape, r.shape.kurtosis) +
               ", \"unbiased_skewness\": " +
               json_optional(r.shape.has_unbiased_skewness, r.shape.unbiased_skewness) +
               ", \"unbiased_kurtosis\": " +
               json_optional(r.shape.has_unbiased_kurtosis, r.shape.unbiased_kurtosis) + "},\n";
    out += "  \"fits\": [";
    for (size_t i = 0; i < r.fits.size(); ++i) {
        const DistReport& d = r.fits[i];
        const fit_figures& f = d.figures;
        // The comma goes before every entry but the first, which leaves none after the last, where
        // JSON does not allow one.
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"type\": " + std::to_string(d.type) + ", \"name\": " + json_string(d.name) +
               ", \"fitted\": " + (d.fitted ? "true" : "false");
        out += ", \"parameters\": {";
        for (size_t p = 0; p < d.values.size(); ++p) {
            // A parameter beyond the doubles keeps its key with null, and its logarithm follows
            // under the same letter in "parameter_logs".
            out += (p > 0 ? ", " : "") + json_string(d.values[p].letter) + ": " +
                   (beyond(d.values[p]) ? "null" : json_number(d.values[p].value));
        }
        out += "}, \"parameter_logs\": {";
        // A flag and not the loop's position decides on the comma, because parameters are skipped:
        // if only the second one is written, it must not start with a comma. The lists of held
        // letters, standard errors and intervals below do the same.
        bool first_log = true;
        for (const PanelValue& v : d.values) {
            if (!beyond(v)) continue;
            out +=
                (first_log ? "" : ", ") + json_string(v.letter) + ": " + json_number(v.log_value);
            first_log = false;
        }
        out += "}";
        const double scale = weibull_scale(d);
        // The key depends on the type alone, so a Weibull that was refused still has it, with null
        // from the NaN.
        if (d.type == DT_WEIBULL) out += ", \"scale\": " + json_number(scale);
        out += ", \"mag\": " + json_optional(d.fitted, d.mag);
        out += ", \"mse\": " + json_optional(d.fitted && d.mse != NO_MSE, d.mse);
        out += ", \"rank\": " + (ranked_mse(d) ? std::to_string(d.rank) : std::string("null"));
        out += ", \"compare_rank\": " +
               (d.compare_rank > 0 ? std::to_string(d.compare_rank) : std::string("null"));
        out += ", \"message\": " + (d.fitted ? std::string("null") : json_string(d.message));
        out += ", \"notes\": [";
        const std::vector<std::string> notes = fit_notes(d, r.observations);
        for (size_t n = 0; n < notes.size(); ++n)
            out += (n > 0 ? ", " : "") + json_string(notes[n]);
        out += "]";
        out += ", \"parameter_count\": " + std::to_string(f.parameters);
        out += ", \"log_likelihood\": " + json_optional(f.has_log_likelihood, f.log_likelihood);
        out += ", \"aic\": " + json_optional(f.has_log_likelihood, f.aic);
        out += ", \"bic\": " + json_optional(f.has_log_likelihood, f.bic);
        out += ", \"ks\": " + json_optional(f.has_ks, f.ks);
        out += ", \"chi_square\": " + json_optional(f.has_chi_square, f.chi_square);
        out += ", \"chi_square_df\": " +
               (f.has_chi_square ? std::to_string(f.chi_square_df) : std::string("null"));
        out += ", \"chi_square_cells\": " +
               (f.has_chi_square ? std::to_string(f.chi_square_cells) : std::string("null"));
        out += ", \"uncovered_observations\": " + std::to_string(f.uncovered);
        out += ", \"cvm\": " + json_optional(d.gof.has_cvm, d.gof.cvm);
        out += ", \"ad\": " + json_optional(d.gof.has_ad, d.gof.ad);
        // These p-values have no flag; one that was not computed is NaN, and json_number turns it
        // into null.
        out += ", \"ks_p\": " + json_number(d.ks_p) + ", \"cvm_p\": " + json_number(d.cvm_p) +
               ", \"ad_p\": " + json_number(d.ad_p);
        out += ", \"p_values\": " +
               (d.p_values.empty() ? std::string("null") : json_string(d.p_values));
        out += ", \"chi_square_p\": " + json_number(d.chi_square_p);
        const bool ml = r.method == Method::Mle && d.fitted;
        out += ", \"free_parameters\": " +
               (ml ? std::to_string(d.free_parameters) : std::string("null"));
        out += ", \"held\": [";
        bool first_held = true;
        for (const PanelValue& v : d.values) {
            if (!v.held) continue;
            out += (first_held ? "" : ", ") + json_string(v.letter);
            first_held = false;
        }
        out += "]";
        // An empty message stands for standard errors that were obtained. Otherwise the message
        // goes out as the reason, or null when the fit was refused or not made by maximum
        // likelihood.
        if (ml && d.se_message.empty()) {
            out += ", \"standard_errors\": {";
            bool first_se = true;
            for (const PanelValue& v : d.values) {
                // A parameter without a standard error is left out of the object, so a reader
                // should look it up by letter and not by position.
                if (std::isnan(v.se)) continue;
                out += (first_se ? "" : ", ") + json_string(v.letter) + ": " + json_number(v.se);
                first_se = false;
            }
            out += "}, \"correlation\": {\"parameters\": [";
            // The letters name the rows and columns of the matrix in order. They come from their
            // own list, which need not hold every parameter of the fit.
            for (size_t k = 0; k < d.correlation_letters.size(); ++k)
                out += (k > 0 ? ", " : "") + json_string(d.correlation_letters[k]);
            out += "], \"matrix\": [";
            // The whole square matrix is written, diagonal included, unlike in the text report; an
            // entry that is not finite becomes null.
            for (size_t k = 0; k < d.correlation.size(); ++k) {
                out += (k > 0 ? ", [" : "[");
                for (size_t j = 0; j < d.correlation[k].size(); ++j)
                    out += (j > 0 ? ", " : "") + json_number(d.correlation[k][j]);
                out += "]";
            }
            out += "]}, \"standard_errors_message\": null";
        } else {
            out += ", \"standard_errors\": null, \"correlation\": null";
            out += ", \"standard_errors_message\": " +
                   (ml ? json_string(d.se_message) : std::string("null"));
        }
        if (r.bootstrap > 0 && d.fitted) {
            out += ", \"intervals\": {";
            bool first_interval = true;
            for (const PanelValue& v : d.values) {
                if (std::isnan(v.lower)) continue;
                out += (first_interval ? "" : ", ") + json_string(v.letter) + ": [" +
                       json_number(v.lower) + ", " + json_number(v.upper) + "]";
                first_interval = false;
            }
            out += "}, \"bootstrap_failed\": " + std::to_string(d.bootstrap_failed);
        } else {
            out += ", \"intervals\": null, \"bootstrap_failed\": null";
        }
        out += "}";
    }
    // With no fits the bracket closes on the line that opened it, giving an empty list.
    out += r.fits.empty() ? "],\n" : "\n  ],\n";
    out += "  \"ranking_by\": " + json_string(r.rank_by) + ",\n";
    out += "  \"compare_ranking\": [";
    for (size_t place = 0; place < r.compare_order.size(); ++place)
        out += (place > 0 ? ", " : "") + json_string(r.fits[r.compare_order[place]].name);
    out += "],\n";
    out += "  \"gof_bootstrap\": " + std::to_string(r.gof_bootstrap) + ",\n";
    out += "  \"ranking\": [";
    for (size_t place = 0; place < r.ranking.size(); ++place)
        out += (place > 0 ? ", " : "") + json_string(r.fits[r.ranking[place]].name);
    out += "],\n";
    // The name is given and not the index, with null when nothing was chosen.
    out += "  \"best\": " + (r.best >= 0 ? json_string(r.fits[r.best].name) : std::string("null")) +
           ",\n";
    out += "  \"compare_best\": " +
           (r.compare_best >= 0 ? json_string(r.fits[r.compare_best].name) : std::string("null")) +
           "\n}\n";
    return out;
}

std::string format_report(const Report& report, Format format) {
    switch (format) {
        case Format::Csv:
            return format_csv(report);
        case Format::Json:
            return format_json(report);
        // Any other format value is written as text, so a new Format needs its own case here.
        default:
            return format_text(report);
    }
}

}  // namespace vfit

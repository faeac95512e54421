// veldrix-fit's summaries through the real binary: --stream against the
// normal mode on the same data (every parameter, magnitude and mse, and
// the statistics of the empirical distribution function within the bounds
// the report gives), --from-summaries of any split and order, the memory a
// stream needs, standard input, and the messages of bad lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/context.h"
#include "support/hostile.h"
#include "support/run_binary.h"

namespace {

// Runs the binary once with the arguments as given. The data file's name is not added here, so a
// caller puts it both in args and in files, or passes "-" in args and names the file to feed in
// stdin_file.
vtest::BinaryRun fit(std::vector<std::string> args,
                     std::vector<std::pair<std::string, std::string>> files,
                     const std::string& stdin_file = "", long long address_space = -1) {
    vtest::RunRequest request;
    request.binary = VELDRIX_FIT_BINARY;
    request.args = std::move(args);
    request.files = std::move(files);
    request.stdin_file = stdin_file;
    request.address_space_limit = address_space;
    return vtest::run_binary(request);
}

// The fields of a CSV line, quotes taken off.
std::vector<std::string> csv_fields(const std::string& line) {
    // One empty field stands from the start, so fields.back() is valid at the first character and
    // an empty line gives one empty field. As an example, a,"b,""c""" gives the two fields a and
    // b,"c" because the comma and the doubled quotes lie inside the quoted part.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, which would otherwise
            // close the field in its middle. The bound on i + 1 lets a quote that ends the line
            // fall through to the closing branch.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // The new field is opened at the comma, not at the next character, so "a," gives two
            // fields, the second empty, and the columns stay aligned with the header.
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The rows of a CSV report by distribution name, each by column name.
std::map<std::string, std::map<std::string, std::string>> csv_rows(const std::string& text) {
    // The first line is taken as the header and names the columns of the lines after it. Lines are
    // cut at \n before the quotes are looked at, so a field must not hold a line break. Empty text
    // gives an empty map.
    std::map<std::string, std::map<std::string, std::string>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = csv_fields(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> f = csv_fields(line);
        std::map<std::string, std::string> row;
        // A line shorter than the header leaves its last columns out of the map instead of empty,
        // and the tests' at() then throws for them.
        for (size_t i = 0; i < header.size() && i < f.size(); ++i) row[header[i]] = f[i];
        // The name is the key, so a second row of the same name would replace the first.
        rows[row["name"]] = row;
    }
    return rows;
}

// The bounds "NAME in [LO, HI]" of a note.
bool note_bounds(const std::string& note, const std::string& name, double* lo, double* hi) {
    // On false, lo and hi are left as they were; callers must check the result before using them.
    const size_t at = note.find(name + " in [");
    if (at == std::string::npos) return false;
    // The 5 is the length of " in [". In "KS in [0.01, 0.02]" p then points at 0.01, the first
    // strtod stops at the comma, and the second starts one past it and skips the blank itself.
    const char* p = note.c_str() + at + name.size() + 5;
    char* end = nullptr;
    *lo = std::strtod(p, &end);
    *hi = std::strtod(end + 1, nullptr);
    return true;
}

// 17 significant digits are enough for a double to be read back as the same double, so the binary
// sees the very values the test drew. The longest such number has 24 characters, well within buf.
std::string lines_of(const std::vector<double>& values, int digits = 17) {
    std::string text;
    char buf[64];
    for (double v : values) {
        std::snprintf(buf, sizeof buf, "%.*g\n", digits, v);
        text += buf;
    }
    return text;
}

// Equal within a relative tolerance (of 1 at least: a Geometric's q is
// 1 - p and carries p's error, not its own).
bool close_to(const std::string& a, const std::string& b, double tolerance) {
    // Equal text has to pass before the numbers are compared: two "inf" fields would give inf -
    // inf, a NaN, and fail any tolerance. Two empty fields pass here too.
    if (a == b) return true;
    const double x = std::strtod(a.c_str(), nullptr);
    const double y = std::strtod(b.c_str(), nullptr);
    return std::fabs(x - y) <= tolerance * std::fmax(1.0, std::fmax(std::fabs(x), std::fabs(y)));
}

class FitSummaries : public vtest::Context {};

// Fits the same data twice, the arguments differing in --stream alone, and compares the CSV
// reports row by row. Parameters must agree closely; the ks, cvm and ad values of the normal mode
// must lie within the bounds that the streamed row gives in its notes.
TEST_F(FitSummaries, StreamGivesTheFitsOfTheNormalMode) {
    // The samples are drawn from this one generator in turn, so a draw added or taken out changes
    // the samples after it.
    std::mt19937_64 gen(11);
    std::vector<double> gamma_values;
    std::gamma_distribution<double> gamma(3.0, 2.0);
    for (int i = 0; i < 3000; ++i) gamma_values.push_back(gamma(gen));
    std::vector<double> counts;
    std::poisson_distribution<int> poisson(4.5);
    for (int i = 0; i < 2000; ++i) counts.push_back(poisson(gen));
    std::vector<double> signed_values;
    std::normal_distribution<double> normal(0.5, 2.0);
    for (int i = 0; i < 2500; ++i) signed_values.push_back(normal(gen));
    std::vector<double> stamps;
    // The values spread over about 2.1 on 1.7e12, so their logarithms differ by about 1.2e-12 at
    // most, while doubles near ln(1.7e12) = 28.2 lie 3.6e-15 apart. The steps of 0.001 survive, as
    // doubles near 1.7e12 are 0.00024 apart.
    for (int i = 0; i < 1000; ++i) stamps.push_back(1.7e12 + 0.001 * (i % 97) + 0.5 * (i % 5));
    std::vector<double> tiny;
    std::vector<double> huge;
    std::vector<double> heavy;
    std::lognormal_distribution<double> spread(0.0, 4.0);
    for (int i = 0; i < 1500; ++i) {
        // The square of a value near 1e-300 underflows to 0 and that of one near 1e300 overflows
        // to infinity, so plain sums of squares would lose both variances. The factor keeps the
        // spread at a few hundredths of the value.
        tiny.push_back(1e-300 * (1.0 + 0.01 * gamma(gen)));
        huge.push_back(1e300 * (1.0 + 0.01 * gamma(gen)));
        heavy.push_back(spread(gen));
    }
    // Enough lines for the workers to take pieces of the file, with every
    // kind of line end and bad lines among them, some across the pieces'
    // edges.
    std::string mixed;
    {
        std::gamma_distribution<double> g(2.0, 5.0);
        char buf[64];
        const char* const ends[] = {"\n", "\r\n", "\r"};
        for (int i = 0; i < 400000; ++i) {
            // Ten lines are bad, i = 7, 40016, 80025 and so on to 360088. As 40009 is odd, i
            // alternates between odd and even, giving five empty lines and five "n/a".
            if (i % 40009 == 7) {
                mixed += i % 2 == 0 ? "n/a" : "";
            } else {
                std::snprintf(buf, sizeof buf, "%.15g", g(gen));
                mixed += buf;
            }
            // 7 leaves 1 when divided by 3, so the ends simply take turns: \n, \r\n, \r.
            mixed += ends[(i * 7) % 3];
        }
    }
    std::string with_bad_lines = lines_of(gamma_values);
    // A text line and an empty line come before the first number, and a number beyond the doubles
    // and a text line after the last, so both ends of the file are tried. What the two modes write
    // to stderr about them must be the same.
    with_bad_lines.insert(0, "header\n\n");
    with_bad_lines += "1e999\nabc\n";
    // A case that gives no fourth value keeps the strict 1e-12; the timestamps and the values near
    // 1e300 loosen it, for the Lognormal's row alone.
    struct Case {
        const char* what;
        std::string data;
        std::vector<std::string> options;
        // The Lognormal's r from sums of the logarithms carries their
        // rounding, which on values whose logarithms differ in their last
        // digits only (timestamps) is a part of the spread that the
        // program's estimate, taken about the largest value, avoids.
        double lognormal = 1e-12;
    };
    const Case cases[] = {
        {"a gamma sample", lines_of(gamma_values), {}},
        {"the same in 7 bins", lines_of(gamma_values), {"--bins", "7"}},
        {"the same in 300 bins", lines_of(gamma_values), {"--bins", "300"}},
        {"counts, discrete", lines_of(counts), {"--discrete"}},
        {"values of both signs", lines_of(signed_values), {}},
        {"timestamps with a tiny spread", lines_of(stamps), {}, 1e-4},
        {"values near 1e-300", lines_of(tiny), {}},
        {"values near 1e300", lines_of(huge), {}, 1e-9},
        {"a heavy tail", lines_of(heavy), {}},
        {"bad lines among them", with_bad_lines, {}},
        {"pieces with every line end and bad lines", mixed, {}},
    };
    for (const Case& c : cases) {
        // The options are put in before the copy is made, so both runs share them, and the file
        // name is added to each list last.
        std::vector<std::string> normal_args = {"--format", "csv"};
        normal_args.insert(normal_args.end(), c.options.begin(), c.options.end());
        std::vector<std::string> stream_args = normal_args;
        stream_args.push_back("--stream");
        normal_args.push_back("d.txt");
        stream_args.push_back("d.txt");
        const vtest::BinaryRun plain = fit(normal_args, {{"d.txt", c.data}});
        const vtest::BinaryRun streamed = fit(stream_args, {{"d.txt", c.data}});
        // The statuses are compared with each other. A difference ends the whole test, later cases
        // included, since reports of unlike runs have nothing to compare.
        ASSERT_EQ(plain.status, streamed.status) << c.what << "\n" << streamed.err;
        EXPECT_EQ(plain.err, streamed.err) << c.what;
        const auto a = csv_rows(plain.out);
        const auto b = csv_rows(streamed.out);
        // Compare's order.
        const auto compare_order = [](const auto& rows) {
            // The map sorts by the rank as a number, so 10 comes after 9, which text keys would
            // not do. An empty rank reads as 0 and leaves its row out.
            std::map<long, std::string> order;
            for (const auto& [name, row] : rows) {
                const long place = std::strtol(row.at("compare_rank").c_str(), nullptr, 10);
                if (place > 0) order[place] = name;
            }
            std::vector<std::string> names;
            for (const auto& [place, name] : order) names.push_back(name);
            return names;
        };
        EXPECT_EQ(compare_order(a), compare_order(b)) << c.what;
        for (const auto& [name, row] : a) {
            SCOPED_TRACE(std::string(c.what) + ": " + name);
            ASSERT_TRUE(b.count(name));
            const auto& s = b.at(name);
            EXPECT_EQ(row.at("fitted"), s.at("fitted"));
            EXPECT_EQ(row.at("message"), s.at("message"));
            for (const char* column : {"value1", "value2", "value3", "mag", "mse"}) {
                const double tolerance = name == "Lognormal" ? c.lognormal : 1e-12;
                EXPECT_TRUE(close_to(row.at(column), s.at(column), tolerance))
                    << column << ": " << row.at(column) << " against " << s.at(column);
            }
            for (const auto& [column, label] : std::vector<std::pair<std::string, std::string>>{
                     {"ks", "KS"}, {"cvm", "Cramer-von Mises"}, {"ad", "Anderson-Darling"}}) {
                // Where the normal mode has no finite value to hold against the bounds, no bounds
                // are asked of the stream's notes.
                if (row.at(column).empty() || row.at(column) == "inf") continue;
                double lo = 0.0;
                double hi = 0.0;
                ASSERT_TRUE(note_bounds(s.at("notes"), label, &lo, &hi)) << s.at("notes");
                const double v = std::strtod(row.at(column).c_str(), nullptr);
                // The slack lets a value that sits on a bound pass despite rounding in its last
                // digits. It scales with the value: 2e-14 for a statistic of 0.02.
                const double slack = 1e-12 * std::fabs(v);
                EXPECT_LE(lo - slack, v) << column;
                EXPECT_GE(hi + slack, v) << column;
            }
        }
    }
}

// Summaries of the parts, made in separate runs, are merged in three orders, and each report must
// equal, as text, the one fitted from the summary of the whole.
TEST_F(FitSummaries, MergedSummariesFitAsTheWholeWhateverTheSplitAndOrder) {
    std::mt19937_64 gen(5);
    std::weibull_distribution<double> w(1.7, 3.0);
    std::vector<double> values;
    for (int i = 0; i < 4000; ++i) values.push_back(w(gen));
    const std::string whole = lines_of(values);
    // This list grows as the test goes on: a summary that one run writes is read back with file()
    // and added here, so that later runs find it among their inputs.
    std::vector<std::pair<std::string, std::string>> files = {{"whole.txt", whole}};
    // Parts of the whole: three uneven, one empty.
    const size_t cuts[] = {0, 100, 2500, 4000, 4000};
    // Neighbouring cuts bound a part, which gives 100, 2400, 1500 and 0 values. The parts are
    // disjoint and together make up the whole, without which the merged fit could not match.
    for (int p = 0; p < 4; ++p) {
        files.emplace_back(
            "p" + std::to_string(p) + ".txt",
            lines_of(std::vector<double>(values.begin() + cuts[p], values.begin() + cuts[p + 1])));
    }
    const vtest::BinaryRun one =
        fit({"--stream", "--summary-out", "whole.sum", "whole.txt"}, files);
    ASSERT_EQ(one.status, 0) << one.err;
    files.emplace_back("whole.sum", one.file("whole.sum"));
    for (int p = 0; p < 3; ++p) {
        const std::string part = "p" + std::to_string(p);
        // The parts are summarised in the normal mode with --dist normal, yet the merged fits
        // below name no distribution. A summary must therefore hold what the other fits need too,
        // whatever --dist its run was given.
        const vtest::BinaryRun r =
            fit({"--summary-out", part + ".sum", "--dist", "normal", part + ".txt"}, files);
        ASSERT_EQ(r.status, 0) << r.err;
        files.emplace_back(part + ".sum", r.file(part + ".sum"));
    }
    const vtest::BinaryRun reference = fit({"--from-summaries", "whole.sum"}, files);
    ASSERT_EQ(reference.status, 0) << reference.err;
    // Drops the first line, which names the input and so differs between one summary and three. It
    // is checked by itself in the loop below.
    const auto body = [](const std::string& out) { return out.substr(out.find('\n')); };
    const std::vector<std::vector<std::string>> orders = {
        {"p0.sum", "p1.sum", "p2.sum"},
        {"p2.sum", "p0.sum", "p1.sum"},
        {"p1.sum", "p2.sum", "p0.sum"},
    };
    for (const auto& order : orders) {
        std::vector<std::string> args = {"--from-summaries"};
        args.insert(args.end(), order.begin(), order.end());
        const vtest::BinaryRun merged = fit(args, files);
        ASSERT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(body(merged.out), body(reference.out)) << order[0];
        EXPECT_EQ(merged.out.substr(0, merged.out.find('\n')), "File: 3 summaries");
    }
    // A summary written by the normal mode is the stream's, byte for byte.
    const vtest::BinaryRun normal = fit({"--summary-out", "n.sum", "whole.txt"}, files);
    ASSERT_EQ(normal.status, 0) << normal.err;
    EXPECT_EQ(normal.file("n.sum"), one.file("whole.sum"));
}

// Status 2 stands for a command line that is refused, 1 for a run that fails on its files or data.
TEST_F(FitSummaries, RefusalsAndFailuresSayWhy) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--stream", "--method", "mle", "d.txt"}, 2, "need the observations"},
        {{"--stream", "--png", "x.png", "d.txt"}, 2, "need the observations"},
        {{"--stream", "--from-summaries", "d.txt"}, 2, "give one"},
        {{"a.txt", "b.txt"}, 2, "only one data file"},
        {{"--from-summaries", "d.txt"}, 1, "d.txt is not a summary of this version"},
        {{"--from-summaries", "none.sum"}, 1, "cannot read the summary none.sum"},
        {{"--stream", "none.txt"}, 1, "File none.txt not found."},
        {{"--stream", "--summary-out", "no/such/dir/x.sum", "d.txt"},
         1,
         "cannot write the summary no/such/dir/x.sum"},
        {{"--stream", "bad.txt"}, 1, "No valid data found in input file."},
    };
    for (const Case& c : cases) {
        // Each case gets the same two files. The other names, such as a.txt or none.sum, do not
        // exist, so "only one data file" must come from the count of names before a missing file
        // is reported.
        const vtest::BinaryRun r = fit(c.args, {{"d.txt", "1\n2\n3\n"}, {"bad.txt", "x\ny\n"}});
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args[0] << ": " << r.err;
    }
}

// The stream may be chosen by the memory budget as well as by --stream. An empty log_likelihood in
// the Normal's row tells which way the data went.
TEST_F(FitSummaries, DataBeyondTheBudgetAndColumnsAreStreamed) {
    std::string data;
    std::string table = "id,weight\n";
    // 200000 doubles take 1.6 million bytes, above the 1M budget and far below 64M; a change of
    // the count must keep it between the two. The largest product, 199999 * 7919, is about 1.58e9
    // and still fits an int.
    for (int i = 0; i < 200000; ++i) {
        const std::string v = std::to_string(1 + (i * 7919) % 10007 / 1000.0);
        data += v + "\n";
        // The id column runs from 0 to 2999 while the weights lie between 1 and 11.006, so a fit
        // of the wrong column would show at once in value1.
        if (i < 3000) table += std::to_string(i) + "," + v + "\n";
    }
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string memory;
        bool streamed;
    };
    const Case cases[] = {
        {"a budget the list would exceed", {"--dist", "normal", "d.txt"}, "1M", true},
        {"a budget that holds it", {"--dist", "normal", "d.txt"}, "64M", false},
        {"a column of a table, streamed", {"--stream", "--column", "weight", "t.csv"}, "", true},
    };
    for (const Case& c : cases) {
        vtest::RunRequest request;
        request.binary = VELDRIX_FIT_BINARY;
        request.args = c.args;
        // Put in front, so that the data file stays the last argument.
        request.args.insert(request.args.begin(), {"--format", "csv"});
        request.files = {{"d.txt", data}, {"t.csv", table}};
        // A budget set in the environment of whoever runs the tests would otherwise decide the
        // case that sets none.
        request.unset_env = {"VELDRIX_MEMORY"};
        if (!c.memory.empty()) request.set_env = {"VELDRIX_MEMORY=" + c.memory};
        const vtest::BinaryRun r = vtest::run_binary(request);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        // The change to streaming for want of memory is silent: a warning on stderr would fail
        // this.
        EXPECT_EQ(r.err, "") << c.what;
        const auto rows = csv_rows(r.out);
        // A streamed fit has no log-likelihood; the list's has.
        EXPECT_EQ(rows.at("Normal").at("log_likelihood").empty(), c.streamed) << c.what;
    }
    // The streamed column gives the normal mode's fit of it.
    vtest::RunRequest plain;
    plain.binary = VELDRIX_FIT_BINARY;
    plain.args = {"--format", "csv", "--column", "weight", "t.csv"};
    plain.files = {{"t.csv", table}};
    const auto a = csv_rows(vtest::run_binary(plain).out);
    // The same request is run again with one argument more, so the two fits can differ only
    // through --stream, which here follows the file name.
    plain.args.push_back("--stream");
    const auto b = csv_rows(vtest::run_binary(plain).out);
    EXPECT_TRUE(close_to(a.at("Normal").at("value1"), b.at("Normal").at("value1"), 1e-12));
    EXPECT_TRUE(close_to(a.at("Normal").at("value2"), b.at("Normal").at("value2"), 1e-12));
}

TEST_F(FitSummaries, ASummaryThatCannotBeWrittenLeavesWhatStood) {
    vtest::TempDir dir;
    const std::string full = (dir.path() / "full").string();
    std::string why;
    // Where such a device cannot be made the test is skipped with the reason, as the write would
    // not fail in the way expected below.
    if (!vtest::make_full_device(full, &why)) GTEST_SKIP() << why;
    const std::string data = "1\n2\n3.5\n4\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a full disk, streamed", {"--stream", "--summary-out", full, "d.txt"}},
        {"a full disk, the normal mode", {"--summary-out", full, "d.txt"}},
    };
    for (const Case& c : cases) {
        const vtest::BinaryRun r = fit(c.args, {{"d.txt", data}});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find("cannot write the summary " + full + ": No space left on device"),
                  std::string::npos)
            << c.what << ": " << r.err;
        // The report must not come out when the summary is lost, so the program has to know the
        // outcome of the write before it prints.
        EXPECT_EQ(r.out, "") << c.what;
    }
    // Over a summary that stood: a write cut short by a limit on the size
    // of files leaves it whole.
    vtest::RunRequest request;
    request.binary = VELDRIX_FIT_BINARY;
    request.args = {"--stream", "--summary-out", "s.sum", "d.txt"};
    request.files = {{"d.txt", data}, {"s.sum", "what stood\n"}};
    // The limit must stay below the size of a summary, even of these four values, or the write
    // would succeed and the status be 0. The input files, of 10 and 11 bytes, are well under it.
    request.file_size_limit = 1000;
    const vtest::BinaryRun cut = vtest::run_binary(request);
    EXPECT_EQ(cut.status, 1) << cut.err;
    EXPECT_NE(cut.err.find("cannot write the summary s.sum"), std::string::npos) << cut.err;
    // Opening s.sum itself for writing would already have emptied it before the limit struck, so
    // the old text survives only if the new summary is written elsewhere first.
    EXPECT_EQ(cut.file("s.sum"), "what stood\n");
}

TEST_F(FitSummaries, StandardInputIsReadOnce) {
    std::string data;
    // The values run from 1 to 10.99 in steps of 0.01, all positive, so the distributions that
    // need positive values can be fitted as well.
    for (int i = 0; i < 5000; ++i) data += std::to_string(1 + (i * 37) % 1000 / 100.0) + "\n";
    const vtest::BinaryRun file = fit({"--stream", "--format", "csv", "d.txt"}, {{"d.txt", data}});
    const vtest::BinaryRun piped =
        fit({"--stream", "--format", "csv", "-"}, {{"d.txt", data}}, "d.txt");
    ASSERT_EQ(file.status, 0) << file.err;
    // The status is 0 although the Weibull cannot be fitted from standard input: one failed fit is
    // told in its row and does not fail the run.
    ASSERT_EQ(piped.status, 0) << piped.err;
    const auto a = csv_rows(file.out);
    const auto b = csv_rows(piped.out);
    for (const auto& [name, row] : a) {
        if (name == "Weibull") continue;
        // Compared as text, without a tolerance: both runs stream the same bytes, so where they
        // come from must not change a digit.
        EXPECT_EQ(row.at("value1"), b.at(name).at("value1")) << name;
        EXPECT_EQ(row.at("value2"), b.at(name).at("value2")) << name;
    }
    // The Weibull's passes read the file again; standard input cannot be.
    EXPECT_EQ(a.at("Weibull").at("fitted"), "1");
    EXPECT_EQ(b.at("Weibull").at("fitted"), "0");
    EXPECT_EQ(b.at("Weibull").at("message"),
              "The Weibull fit needs passes over the observations, and standard input cannot be "
              "read again.");
}

// Runs both modes under one limit on address space; the normal mode must fail there and the stream
// succeed.
TEST_F(FitSummaries, StreamFitsInMemoryTheNormalModeCannot) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(VELDRIX_TSAN)
    GTEST_SKIP() << "the sanitizers' runtimes need more address space than the limit leaves";
#endif
    std::string data;
    // The lines come to about 24 million bytes, so the string is not moved and copied as it grows.
    data.reserve(40u << 20);
    char buf[32];
    for (long i = 0; i < 4000000; ++i) {
        // The product reaches about 3.2e10, beyond 32 bits, so i has to be a 64-bit long. The
        // values are whole numbers from 1 to 100003, which %.9g writes in full.
        std::snprintf(buf, sizeof buf, "%.9g\n", 1.0 + static_cast<double>((i * 7919) % 100003));
        data += buf;
    }
    // 157286400 bytes for the whole address space, the program's code and libraries included. It
    // has to be too little for the list of 4000000 values and still enough for the stream.
    const long long limit = 150ll << 20;
    const vtest::BinaryRun plain = fit({"--dist", "normal", "d.txt"}, {{"d.txt", data}}, "", limit);
    // Checks the test itself: if the normal mode came to fit within the limit, the stream's
    // success below would prove nothing, and the limit or the count of lines would need changing.
    EXPECT_EQ(plain.status, 1) << "the limit no longer binds the normal mode";
    const vtest::BinaryRun streamed =
        fit({"--stream", "--dist", "normal", "d.txt"}, {{"d.txt", data}}, "", limit);
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    // The count shows that the stream went through the whole file and did not succeed on a part of
    // it.
    EXPECT_NE(streamed.out.find("Observations: 4000000"), std::string::npos) << streamed.out;
}

}  // namespace

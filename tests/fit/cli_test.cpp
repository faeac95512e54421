// veldrix-fit's command line: help and version, usage errors (status 2),
// data that cannot be read or fitted (status 1), bad lines on standard
// error as the program reports them, standard input, the three formats, a
// spreadsheet column, and --column in veldrix itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/fit/report_format.h"
#include "support/context.h"
#include "support/run_binary.h"

namespace {

// Runs VELDRIX_FIT_BINARY once and hands back what run_binary collected: status, output, standard
// error and files. Each pair in `files` is a file name and its contents. `stdin_file` names one of
// those files, so a test that feeds "d.txt" to standard input must list it in `files` as well.
// Arguments go over as separate strings, so "DOUBLE EXPONENTIAL" needs no quoting.
vtest::BinaryRun fit(std::vector<std::string> args,
                     std::vector<std::pair<std::string, std::string>> files = {},
                     const std::string& stdin_file = "") {
    vtest::RunRequest request;
    request.binary = VELDRIX_FIT_BINARY;
    request.args = std::move(args);
    request.files = std::move(files);
    request.stdin_file = stdin_file;
    return vtest::run_binary(request);
}

// Ten values with the sum 35.2, from 2.2 to 5.0. The format test relies on both figures: it
// expects the mean as 3.5199999999999996 and an observation count of 10, so a change here means
// new expected numbers there.
const char* const SAMPLE = "3.1\n2.7\n4.4\n3.9\n2.2\n5.0\n3.3\n4.1\n2.9\n3.6\n";

// Plain, case-sensitive search for a part of a text. Callers add a blank or a newline to `part` to
// pin where it ends: "Observations: 7 " does not match a count of 70.
bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class FitCommandLine : public vtest::Context {};

// Help and version count as results, not errors: they come on standard output with status 0. The
// expected version is joined from string literals, so VELDRIX_VERSION has to be a literal itself.
TEST_F(FitCommandLine, HelpAndVersionExitZero) {
    const vtest::BinaryRun help = fit({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(has(help.out, "Usage: veldrix-fit [options] FILE")) << help.out;
    EXPECT_EQ(help.err, "");
    const vtest::BinaryRun version = fit({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "veldrix-fit " VELDRIX_VERSION "\n");
}

// A refused command line gives status 2, its reason on standard error and nothing on standard
// output, so a caller that pipes the report never gets half of one.
TEST_F(FitCommandLine, UsageErrorsExitTwo) {
    struct Case {
        std::vector<std::string> args;
        // Part of the expected message. Where it ends in a newline, the message must stop there
        // too, with nothing added after the last word.
        const char* says;
    };
    // Several rows sit on a boundary or test how words are taken. MIN equal to MAX is refused (5
    // and 5), and so is a level of exactly 1. "-2.5" after --scale is read as its second number,
    // not as an option. "--scale=1e2 100" compares 100 with 100, yet the message repeats 1e2 as
    // typed. An option that depends on another, such as --level on --bootstrap, is refused alone
    // even when its own value is good.
    const Case cases[] = {
        {{}, "no data file given"},
        {{"--fast", "d.txt"}, "unknown option '--fast'"},
        {{"a.txt", "b.txt"}, "only one data file"},
        {{"--bins", "many", "d.txt"}, "--bins needs a whole number"},
        {{"--bins"}, "option --bins needs a value"},
        {{"--scale", "1", "d.txt"}, "--scale needs two numbers"},
        {{"--scale", "1", "x", "d.txt"}, "--scale needs two numbers"},
        {{"--scale", "5", "5", "d.txt"}, "--scale needs MIN below MAX, not 5 and 5\n"},
        {{"--scale", "7", "-2.5", "d.txt"}, "--scale needs MIN below MAX, not 7 and -2.5\n"},
        {{"--scale=1e2", "100", "d.txt"}, "--scale needs MIN below MAX, not 1e2 and 100\n"},
        {{"--dist", "Normal,Cauchy", "d.txt"}, "unknown distribution 'Cauchy'"},
        {{"--format", "xml", "d.txt"}, "--format takes text, csv or json"},
        {{"--seed", "x", "d.txt"}, "--seed needs a whole number"},
        {{"--delimiter", ",", "d.txt"}, "--delimiter needs --column"},
        {{"--discrete=1", "d.txt"}, "option --discrete takes no value"},
        {{"--method", "bayes", "d.txt"}, "--method takes moments or mle, not 'bayes'"},
        {{"--fix", "r=2", "d.txt"}, "--fix needs --method mle"},
        {{"--method", "mle", "--fix", "r", "d.txt"}, "--fix takes NAME=VALUE"},
        {{"--method", "mle", "--fix", "r=two", "--dist", "gamma", "d.txt"},
         "--fix r=two: the value must be a number"},
        {{"--method", "mle", "--fix", "r=2", "--dist", "gamma,normal", "d.txt"},
         "--fix r: Normal has no parameter r (its parameters: u, s)\n"},
        {{"--method", "mle", "--fix", "q=0.5", "--dist", "geometric", "d.txt"},
         "Geometric has no parameter q (its parameters: p)"},
        {{"--method", "mle", "--fix", "cauchy.a=1", "d.txt"}, "unknown distribution 'cauchy'"},
        {{"--method", "mle", "--fix", "gamma.r=2", "--dist", "normal", "d.txt"},
         "Gamma is not fitted (--dist)"},
        {{"--bootstrap", "0", "d.txt"}, "--bootstrap needs a number of resamples"},
        {{"--bootstrap", "ten", "d.txt"}, "--bootstrap needs a number of resamples"},
        {{"--level", "0.9", "d.txt"}, "--level needs --bootstrap N"},
        {{"--bootstrap", "10", "--level", "1", "d.txt"}, "--level needs a number between 0 and 1"},
        {{"--bootstrap", "10", "--bootstrap-type", "jackknife", "d.txt"},
         "--bootstrap-type takes nonparametric or parametric"},
        {{"--censored", "--method", "moments", "d.txt"}, "--censored fits by maximum likelihood"},
        {{"--censored", "--discrete", "d.txt"}, "--discrete needs exact observations"},
        {{"--censored", "--bootstrap", "5", "d.txt"}, "--bootstrap takes exact observations"},
        {{"--rank", "likelihood", "d.txt"}, "--rank takes aic, bic, ks, cvm, ad or mse"},
        {{"--censored", "--chi-square", "d.txt"}, "--chi-square needs exact observations"},
        {{"--censored", "--rank", "ks", "d.txt"}, "--rank ks needs exact observations"},
        {{"--gof-bootstrap", "-1", "d.txt"}, "--gof-bootstrap needs a number of resamples"},
        {{"--plot", "density", "d.txt"}, "--plot needs --plot-file FILE"},
        {{"--plot-file", "a.svg", "d.txt"}, "--plot-file needs --plot KINDS"},
        {{"--plot", "violin", "--plot-file", "a.svg", "d.txt"}, "violin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // d.txt is supplied with good data for each case, so where a row names it, the refusal has
        // to come from the options and not from the file.
        const vtest::BinaryRun run = fit(c.args, {{"d.txt", SAMPLE}});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(has(run.err, c.says)) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// Status 1 means that the command line was understood but gave no fit. Standard error is compared
// whole here, not searched, so an extra line fails the case.
TEST_F(FitCommandLine, DataThatCannotBeFittedExitOne) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string contents;
        std::string err;
        // Whether a report is still printed. When the data were read but no chosen distribution
        // can be fitted, the report appears and standard error stays empty, though the status is
        // 1.
        bool report;
    };
    // The directory case expects two dots because the name "." is followed by the full stop of the
    // message. Three equal values leave no range to divide into the 20 bins, hence the message
    // with xmax=2.000000.
    const Case cases[] = {
        {"a missing file", {"none.txt"}, "", "File none.txt not found.\n", false},
        {"a directory", {"."}, "", "Can't open file ..\n", false},
        {"an empty file", {"d.txt"}, "", "No valid data found in input file.\n", false},
        {"equal values",
         {"d.txt"},
         "2\n2\n2\n",
         "Ran out of data xmax=2.000000, bin=0, numbins=20\n",
         false},
        {"no distribution possible", {"--dist", "F,Beta", "d.txt"}, SAMPLE, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // d.txt is written for each case, also for those that name another path; for "a missing
        // file" it is none.txt that does not exist.
        const vtest::BinaryRun run = fit(c.args, {{"d.txt", c.contents}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        // Compares in both directions: a missing report fails the last case, and an unexpected one
        // fails the others.
        EXPECT_EQ(!run.out.empty(), c.report) << run.out;
    }
}

TEST_F(FitCommandLine, BadLinesGoToStandardErrorAsTheProgramReportsThem) {
    const std::string text = "3.1\n\n2.7\nabc\n4.4\n3.9 kg\n2.2\n5.0\n3.3\n";
    const vtest::BinaryRun run = fit({"--dist", "normal", "d.txt"}, {{"d.txt", text}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "Domain data has incorrect format or is missing from input file line 2.\n"
              "Domain data has incorrect format or is missing from input file line 4.\n");
    EXPECT_TRUE(has(run.out, "Observations: 7 ")) << run.out;
}

// The CSV output can be compared whole because it is expected to be the same for either source.
// The text report names its source, so it is checked apart for "(standard input)".
TEST_F(FitCommandLine, StandardInputReadsLikeTheFile) {
    const vtest::BinaryRun from_file = fit({"--format", "csv", "d.txt"}, {{"d.txt", SAMPLE}});
    const vtest::BinaryRun from_input = fit({"--format", "csv", "-"}, {{"d.txt", SAMPLE}}, "d.txt");
    EXPECT_EQ(from_input.status, 0);
    EXPECT_EQ(from_input.err, "");
    EXPECT_EQ(from_input.out, from_file.out);
    const vtest::BinaryRun text = fit({"-"}, {{"d.txt", SAMPLE}}, "d.txt");
    EXPECT_TRUE(has(text.out, "File: (standard input)")) << text.out;
}

TEST_F(FitCommandLine, TheThreeFormatsCarryTheSameFits) {
    const std::vector<std::pair<std::string, std::string>> files = {{"d.txt", SAMPLE}};
    // F cannot be fitted to this sample and is asked for on purpose, so that each format has to
    // show a failed fit beside two good ones. It is also named last, while the CSV and JSON are
    // expected to list it between Normal and Poisson.
    const vtest::BinaryRun text = fit({"--dist", "Normal,Poisson,F", "d.txt"}, files);
    // Names in any case, blanks, hyphens and underscores alike.
    const vtest::BinaryRun spelled =
        fit({"--dist", "chi_square, double-exponential,DOUBLE EXPONENTIAL", "d.txt"}, files);
    // The list also has a blank after a comma and names Double Exponential twice; neither is an
    // error.
    EXPECT_EQ(spelled.status, 0) << spelled.err;
    EXPECT_TRUE(has(spelled.out, "Double Exponential")) << spelled.out;
    EXPECT_TRUE(has(spelled.out, "Chi-square")) << spelled.out;
    const vtest::BinaryRun csv =
        fit({"--dist", "normal,poisson,f", "--format", "csv", "d.txt"}, files);
    const vtest::BinaryRun json =
        fit({"--dist", "NORMAL,POISSON,F", "--format=json", "d.txt"}, files);
    for (const vtest::BinaryRun* run : {&text, &csv, &json}) {
        // One distribution that fails does not fail the run as long as others are fitted; compare
        // the "F,Beta" case above, where none is and the status is 1.
        EXPECT_EQ(run->status, 0);
        EXPECT_EQ(run->err, "");
    }
    // The text table: aligned columns, the best marked, the ranking after it.
    EXPECT_TRUE(has(text.out, "\n*     1  Normal ")) << text.out;
    EXPECT_TRUE(has(text.out, "Can't fit F Dist: n = ")) << text.out;
    EXPECT_TRUE(has(text.out,
                    "Ranking (by AIC, smallest first): Normal, Poisson\n"
                    "Compare (smallest mse first): Normal, Poisson\n"
                    "Best (by AIC): Normal   Compare's choice (by mse): Normal\n"))
        << text.out;
    // CSV: a header and one row per distribution, in Fit-menu order.
    std::vector<std::string> lines;
    size_t start = 0;
    // Cuts the output at each newline and drops what follows the last one, so a closing newline
    // adds no empty line: "a\nb\n" gives "a" and "b". A last row without its newline would be lost
    // and the count below would be 3.
    for (size_t nl; (nl = csv.out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(csv.out.substr(start, nl - start));
    // Stops the test here on a wrong count, since the checks below index up to lines[3].
    ASSERT_EQ(lines.size(), 4u) << csv.out;
    // rfind with position 0 can match at the very start and nowhere else, which makes it a test
    // for a prefix. The columns after the prefix are left open.
    EXPECT_EQ(lines[0].rfind("type,name,fitted,rank,best,", 0), 0u);
    EXPECT_EQ(lines[1].rfind("3,Normal,1,1,1,u,3.5199999999999996,s,", 0), 0u) << lines[1];
    // A failed fit keeps its row: fitted is 0, the rank is empty and best is 0. The row before it
    // reads type 3, fitted 1, rank 1, best 1, then the parameter u and its value.
    EXPECT_EQ(lines[2].rfind("6,F,0,,0,", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("17,Poisson,1,2,0,C,3.5199999999999996,", 0), 0u) << lines[3];
    // JSON: well formed, with the documented fields.
    const std::string check =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1]))\n"
        "assert d['best']=='Normal' and d['ranking']==['Normal','Poisson']\n"
        "f=d['fits']; assert [x['name'] for x in f]==['Normal','F','Poisson']\n"
        "assert f[0]['parameters']['u']==3.5199999999999996 and f[0]['rank']==1 and f[1]['fitted'] "
        "is False\n"
        "assert f[1]['message'].startswith(\"Can't fit F Dist\") and f[1]['mse'] is None\n"
        "assert f[2]['ks'] is None and f[0]['ks'] is not None and f[2]['aic'] > f[0]['aic']\n"
        "assert d['histogram']['observations']==10 and d['histogram']['kind']=='continuous'";
    // ASSERT_NE returns from the function it stands in without a value, so this helper has to
    // return void.
    auto write = [](const std::string& path, const std::string& contents) {
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(contents.data(), 1, contents.size(), out);
        std::fclose(out);
    };
    const std::string report = (json.dir / "check.json").string();
    const std::string script = (json.dir / "check.py").string();
    write(report, json.out);
    write(script, check);
    const std::string command = "python3 " + script + " " + report;
    // A report that does not parse, or an assert that does not hold, raises an exception in Python
    // and gives a status other than 0. The test needs python3 on the path.
    EXPECT_EQ(std::system(command.c_str()), 0) << json.out;
}

// Calls number_text directly, without running the binary. The values include the largest double,
// the smallest normal one and the smallest above zero, and 0.1 + 0.2, which needs 17 digits to
// differ from 0.3. The comparison is exact, with no tolerance.
TEST_F(FitCommandLine, NumbersReadBackAsTheSameDouble) {
    const double values[] = {0.1,      0.1 + 0.2, 1.0 / 3, 25.000554166666657,   DBL_MAX, DBL_MIN,
                             4.9e-324, -1e300,    1e-300,  123456789012345678.0, -0.0,    1};
    for (double v : values) {
        const std::string text = vfit::number_text(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
    // The text must also be short: always printing 17 digits would read back correctly but turn
    // 0.1 into 0.10000000000000001. A whole number gets no decimal point.
    EXPECT_EQ(vfit::number_text(0.1), "0.1");
    EXPECT_EQ(vfit::number_text(1e300), "1e+300");
    EXPECT_EQ(vfit::number_text(-1), "-1");
}

TEST_F(FitCommandLine, ASpreadsheetColumnInBothPrograms) {
    const std::string csv = "id,size,label\n1,3.1,a\n2,2.7,b\n3,,c\n4,4.4,d\n5,3.9,e\n";
    const std::vector<std::pair<std::string, std::string>> files = {{"d.csv", csv}};
    const vtest::BinaryRun by_name = fit({"--column", "size", "--dist", "normal", "d.csv"}, files);
    EXPECT_EQ(by_name.status, 0);
    EXPECT_EQ(by_name.err,
              "Domain data has incorrect format or is missing from input file line 4.\n");
    EXPECT_TRUE(has(by_name.out, "Observations: 4 ")) << by_name.out;
    const vtest::BinaryRun by_number =
        fit({"--column", "2", "--delimiter", "comma", "--dist", "normal", "d.csv"}, files);
    // Columns count from 1, so "2" is size. Equal reports also show that naming the delimiter
    // gives what the first run found without being told.
    EXPECT_EQ(by_number.out, by_name.out);
    const vtest::BinaryRun missing = fit({"--column", "weight", "d.csv"}, files);
    // Status 1, not 2: whether a column exists is known once the file's header has been read.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "Column weight is not in the header line of the input file.\n"
              "No valid data found in input file.\n");

    // veldrix reads the same column at start-up.
    const std::string clean = "id\tsize\n1\t3.1\n2\t2.7\n4\t4.4\n";
    // Built by hand because fit() always selects the other binary; with `binary` left at its
    // default, run_binary starts veldrix.
    vtest::RunRequest request;
    request.args = {"--headless", "--column", "size", "--state-report", "state.txt", "d.tsv"};
    request.files = {{"d.tsv", clean}};
    const vtest::BinaryRun program = vtest::run_binary(request);
    EXPECT_EQ(program.status, 255);
    EXPECT_TRUE(has(program.file("state.txt"), "raw_values 3\n")) << program.file("state.txt");
    // Replaces the arguments alone; the request still carries d.tsv.
    request.args = {"--headless", "--delimiter", "tab", "d.tsv"};
    EXPECT_TRUE(has(vtest::run_binary(request).err, "--delimiter needs --column"));
}

TEST_F(FitCommandLine, ScaleMovesThePictureNotTheNumbers) {
    const std::vector<std::pair<std::string, std::string>> files = {{"d.txt", SAMPLE}};
    const vtest::BinaryRun plain = fit({"--format", "csv", "--png", "a.png", "d.txt"}, files);
    // The sample spans 2.2 to 5.0, so an axis from -10 to 20 is sure to draw it differently. Apart
    // from --scale and the picture's name the two runs are alike, so any difference in the CSV
    // would come from the scale.
    const vtest::BinaryRun scaled =
        fit({"--format", "csv", "--scale", "-10", "20", "--png", "b.png", "d.txt"}, files);
    EXPECT_EQ(scaled.status, 0);
    EXPECT_EQ(scaled.out, plain.out);
    std::vector<uint8_t> a;
    std::vector<uint8_t> b;
    ASSERT_TRUE(plain.shot("a.png", &a));
    ASSERT_TRUE(scaled.shot("b.png", &b));
    EXPECT_NE(a, b);
    // A picture that cannot be written fails the run with status 1, even though the data can be
    // fitted.
    const vtest::BinaryRun unwritable =
        fit({"--png", "no/such/dir/c.png", "--dist", "normal", "d.txt"}, files);
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(has(unwritable.err, "cannot write the picture no/such/dir/c.png"))
        << unwritable.err;
}

TEST_F(FitCommandLine, ATerminalSeesTheProgressLine) {
    // Standard error on a terminal shows the reading and each fit, and the
    // line is cleared at the end; elsewhere (every other test) nothing.
    const std::string data = std::string(VELDRIX_SOURCE_DIR) + "/samples/lifetimes.txt";
    int master = -1;
    int terminal = -1;
    // Opens a pair of connected ends: what the child writes to `terminal` can be read from
    // `master`, and the child sees a real terminal there.
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    const pid_t child = fork();
    if (child == 0) {
        const int null_out = open("/dev/null", O_WRONLY);
        // Standard output goes to /dev/null and standard error alone to the terminal, so the
        // report cannot mix with the progress text read below.
        dup2(null_out, 1);
        dup2(terminal, 2);
        execl(VELDRIX_FIT_BINARY, VELDRIX_FIT_BINARY, "--dist", "normal,gamma", data.c_str(),
              static_cast<char*>(nullptr));
        // Reached when execl fails. _exit leaves at once, without running the test program's exit
        // handlers or flushing its buffers a second time in the child; 127 then fails the status
        // check.
        _exit(127);
    }
    // The parent must give up its copy before reading. While any copy of this end is open, the
    // read on `master` waits for more instead of ending when the child exits.
    close(terminal);
    std::string seen;
    char buf[256];
    // Ends on 0 or on an error, as Linux reports an error once the other end is closed. Reading
    // comes before waitpid because a child that fills the terminal's buffer would block, and each
    // would wait for the other.
    for (ssize_t got; (got = read(master, buf, sizeof buf)) > 0;)
        seen.append(buf, static_cast<size_t>(got));
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(has(seen, "veldrix-fit: reading " + data + "...")) << seen;
    EXPECT_TRUE(has(seen, "veldrix-fit: fitting Normal (1 of 2)...")) << seen;
    EXPECT_TRUE(has(seen, "veldrix-fit: fitting Gamma (2 of 2)...")) << seen;
    // The last four bytes must be a carriage return and the three-byte sequence that erases to the
    // end of the line, with no newline after them. The size test keeps substr from throwing when
    // less than that was read.
    EXPECT_EQ(seen.substr(seen.size() >= 4 ? seen.size() - 4 : 0), "\r\033[K");
}

}  // namespace

// Data files of every bad kind, read the way the File Name command and the
// command line read them: what the user is told, whether the data loaded
// before are kept or replaced, and that the program goes on (the data, or
// their absence, are then plotted).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"
#include "support/values.h"

namespace {

using vtest::bit_list;
using vtest::list_values;

namespace fs = std::filesystem;

const char* const NO_VALID = "No valid data found in input file.";
const char* const NO_DATA_TO_PLOT = "There is no data to plot.";
const char* const PROMPT = "Press <RETURN> to continue..";

std::string bad_line(int line) {
    return "Domain data has incorrect format or is missing from input file line " +
           std::to_string(line) + ".";
}

std::string ran_out(const char* xmax) {
    return std::string("Ran out of data xmax=") + xmax + ", bin=0, numbins=20";
}

// The lists take their records from pools of blocks that a new boot does
// not know about, so they are released before each boot.

// A directory of its own for the files of one test, open to every user so
// that a test may look at it as another user.
class Workdir {
  public:
    Workdir() {
        std::string pattern = (fs::temp_directory_path() / "veldrix-badinput-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr) path_ = name.data();
        if (!path_.empty()) ::chmod(path_.c_str(), 0755);
    }
    ~Workdir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    Workdir(const Workdir&) = delete;
    Workdir& operator=(const Workdir&) = delete;

    const fs::path& path() const { return path_; }
    std::string write(const std::string& name, const std::string& bytes) const {
        const fs::path p = path_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

  private:
    fs::path path_;
};

std::string repeated(const std::string& line, size_t times) {
    std::string out;
    out.reserve(line.size() * times);
    for (size_t i = 0; i < times; ++i) out += line;
    return out;
}

// A name of exactly `length` characters inside the directory.
std::string name_of_length(const fs::path& dir, size_t length) {
    std::string name = (dir / "").string();
    const std::string tail = ".dat";
    while (name.size() + tail.size() < length) name += 'n';
    return name + tail;
}

// Reads a file as another user would when the tests run as root, who may
// read every file: the effective user becomes "nobody" for the read.
// False when that user cannot be taken on.
bool read_as_nobody() {
    if (::geteuid() != 0) {
        read_data_file();
        return true;
    }
    constexpr uid_t NOBODY = 65534;
    if (::setegid(NOBODY) != 0) return false;
    if (::seteuid(NOBODY) != 0) {
        const bool regained = ::setegid(0) == 0;
        (void)regained;  // the caller skips the test either way
        return false;
    }
    read_data_file();
    const bool back = ::seteuid(0) == 0 && ::setegid(0) == 0;
    EXPECT_TRUE(back) << "the tests could not become root again";
    return true;
}

struct BadFile {
    const char* what;
    // Lays the file down and gives the name to read; "" when the row
    // cannot be set up here (the reason in *skip).
    std::function<std::string(const Workdir&, std::string* skip)> make;
    // "@" in a message stands for the name.
    std::vector<std::string> messages;
    bool replaces;
    std::vector<double> values;  // the data afterwards, when replaced
    std::vector<std::string> plot_messages;
    bool as_other_user = false;
};

std::function<std::string(const Workdir&, std::string*)> file(const std::string& bytes) {
    return [bytes](const Workdir& dir, std::string*) { return dir.write("data.txt", bytes); };
}

std::string with_name(std::string text, const std::string& name) {
    const size_t at = text.find('@');
    if (at != std::string::npos) text.replace(at, 1, name);
    return text;
}

class BadFiles : public vtest::Context {};

TEST_F(BadFiles, EveryKindOfBadFile) {
    // An executable's first bytes, NUL runs, and numbers among them.
    std::string binary = std::string(
                             "\x7f"
                             "ELF\x02\x01\x01",
                             7) +
                         std::string(9, '\0') + "\n";
    binary += std::string("\0\0\0\n", 4);
    binary += std::string(
        "3\0"
        "5\n",
        4);
    binary += std::string("\0\xff\xfe 4\n", 6);
    binary += "9\n";
    // Random bytes without a single line end, starting with a NUL.
    std::mt19937 gen(1987);
    std::string noise(1, '\0');
    while (noise.size() < 65536) {
        const char c = static_cast<char>(gen() & 0xFF);
        if (c != '\n' && c != '\r') noise += c;
    }
    const std::vector<double> million(1000000, 5.0);

    const std::vector<BadFile> rows = {
        {"empty", file(""), {NO_VALID}, true, {}, {NO_DATA_TO_PLOT}},
        {"blank lines only",
         file("\n   \n\t\n\n"),
         {bad_line(1), bad_line(2), bad_line(3), bad_line(4), NO_VALID},
         true,
         {},
         {NO_DATA_TO_PLOT}},
        {"binary with NUL bytes",
         file(binary),
         {bad_line(1), bad_line(2), bad_line(4)},
         true,
         {3, 9},
         {}},
        {"binary without line ends",
         file(noise),
         {bad_line(1), NO_VALID},
         true,
         {},
         {NO_DATA_TO_PLOT}},
        {"a line of five megabytes",
         file("7 " + std::string(5 << 20, 'x') + "\n8\n"),
         {},
         true,
         {7, 8},
         {}},
        {"a token of five megabytes is no observation",
         file("7" + std::string(5 << 20, 'x') + "\n8\n2\n"),
         {bad_line(1)},
         true,
         {2, 8},
         {}},
        {"four million digits are beyond the range of a double",
         file(std::string(4 << 20, '9') + "\n2\n3\n"),
         {bad_line(1)},
         true,
         {2, 3},
         {}},
        {"three million zeros after the point are no observation",
         file("0." + std::string(3 << 20, '0') + "1\n4\n5\n"),
         {bad_line(1)},
         true,
         {4, 5},
         {}},
        {"a thousand zeros after the point are a 0",
         file("0." + std::string(1000, '0') + "1\n4\n"),
         {},
         true,
         {0, 4},
         {}},
        {"CR LF line ends", file("1\r\n2\r\n\r\n3\r\n"), {bad_line(3)}, true, {1, 2, 3}, {}},
        // A lone CR ends a line, as the files of some systems end them.
        {"CR-only line ends", file("1\r2\r3\r"), {}, true, {1, 2, 3}, {}},
        {"CR-only line ends after a word", file("value\r1\r2\r"), {bad_line(1)}, true, {1, 2}, {}},
        {"a header line", file("value\n1\n2\n"), {bad_line(1)}, true, {1, 2}, {}},
        {"a header whose first word is a number",
         file("12 samples\n1\n2\n"),
         {},
         true,
         {1, 2, 12},
         {}},
        {"nan and inf",
         file("nan\nNaN\ninf\n-inf\nInfinity\n1\n2\n"),
         {bad_line(1), bad_line(2), bad_line(3), bad_line(4), bad_line(5)},
         true,
         {1, 2},
         {}},
        {"1e999 and its kin",
         file("1e999\n-1e999\n1e308\n1e-999\n"),
         {bad_line(1), bad_line(2)},
         true,
         {0, 1e308},
         {}},
        {"minus zero", file("-0\n1\n"), {}, true, {-0.0, 1}, {}},
        // A comma or semicolon and digits after a number: a thousands
        // separator, a decimal comma or a list, never read as the number
        // before it.
        {"thousands separators and decimal commas",
         file("1,000\n2,500.5\n1 234\n25,01\n3;4\n7,\n"),
         {bad_line(1), bad_line(2), bad_line(4), bad_line(5)},
         true,
         {1, 7},
         {}},
        {"a million identical values",
         file(repeated("5\n", million.size())),
         {},
         true,
         million,
         {ran_out("5.000000")}},
        {"a directory",
         [](const Workdir& dir, std::string*) {
             fs::create_directory(dir.path() / "folder");
             return (dir.path() / "folder").string();
         },
         {"Can't open file @."},
         false,
         {},
         {}},
        {"a device that never ends",
         [](const Workdir& dir, std::string* skip) {
             const std::string name = (dir.path() / "zero").string();
             if (::mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
                 *skip = "no device node can be made here";
                 return std::string();
             }
             return name;
         },
         {"Can't open file @."},
         false,
         {},
         {}},
        {"a file without read permission",
         [](const Workdir& dir, std::string*) {
             const std::string name = dir.write("secret.txt", "1\n2\n3\n");
             ::chmod(name.c_str(), 0);
             return name;
         },
         {"Can't open file @."},
         false,
         {},
         {},
         true},
        {"a named pipe that nobody writes",
         [](const Workdir& dir, std::string* skip) {
             const std::string name = (dir.path() / "pipe").string();
             if (::mkfifo(name.c_str(), 0644) != 0) {
                 *skip = "no named pipe can be made here";
                 return std::string();
             }
             return name;
         },
         {NO_VALID},
         true,
         {},
         {NO_DATA_TO_PLOT}},
        {"a name of 80 characters",
         [](const Workdir& dir, std::string* skip) {
             const std::string name = name_of_length(dir.path(), 80);
             if (name.size() != 80) {
                 *skip = "the temporary directory's name is too long";
                 return std::string();
             }
             std::ofstream(name) << "3\n1\n2\n";
             return name;
         },
         {},
         true,
         {1, 2, 3},
         {}},
        {"a name of 80 characters that does not exist",
         [](const Workdir& dir, std::string* skip) {
             const std::string name = name_of_length(dir.path(), 80);
             if (name.size() != 80) *skip = "the temporary directory's name is too long";
             return name.size() == 80 ? name : std::string();
         },
         {"File @ not found."},
         false,
         {},
         {}},
    };

    for (const BadFile& row : rows) {
        SCOPED_TRACE(row.what);
        Workdir dir;
        ASSERT_FALSE(dir.path().empty());
        std::string skip;
        const std::string name = row.make(dir, &skip);
        if (name.empty()) {
            std::printf("[  ROW SKIP ] %s: %s\n", row.what, skip.c_str());
            continue;
        }
        ASSERT_LE(name.size(), static_cast<size_t>(FIELD_TEXT_LEN));

        // The data loaded before: 10 and 20.
        vtest::release_data();
        vtest::boot("", /*mouse=*/false);
        const std::string before = dir.write("before.txt", "20\n10\n");
        vtest::start(before.c_str());
        ASSERT_EQ(list_values(raw_list), (std::vector<double>{10, 20}));

        vtest::Watch user(vtest::Watch::User::Enter);
        user.read_cut_words();
        set_field_text(file_name, name.c_str());
        if (row.as_other_user) {
            if (!read_as_nobody()) {
                std::printf("[  ROW SKIP ] %s: the tests cannot read as another user\n", row.what);
                continue;
            }
        } else {
            read_data_file();
        }
        std::vector<std::string> expected;
        for (const std::string& m : row.messages) expected.push_back(with_name(m, name));
        EXPECT_EQ(user.messages(), expected);
        EXPECT_EQ(user.prompts(), std::vector<std::string>(expected.size(), PROMPT))
            << "every box keeps its prompt readable";
        EXPECT_EQ(save_stack, graph_window) << "every box and the status box are closed";
        const std::vector<double> got = list_values(raw_list);
        if (row.replaces) {
            EXPECT_TRUE(bit_list(got) == bit_list(row.values))
                << got.size() << " values, " << row.values.size() << " expected";
        } else {
            EXPECT_EQ(got, (std::vector<double>{10, 20})) << "the data loaded before stay";
        }

        // The program goes on: Analyze > Continuous plots what there is.
        user.clear();
        vtest::choose(Analyze::Continuous);
        EXPECT_EQ(user.messages(), row.plot_messages);
        const bool plotted = row.plot_messages.empty();
        EXPECT_EQ(freq_dist != nullptr, plotted);
        if (plotted && freq_dist != nullptr) {
            EXPECT_EQ(freq_dist->total, static_cast<double>(got.size()));
        }
    }
    vtest::release_data();
}

TEST_F(BadFiles, ALongNameOnTheCommandLineStaysInItsField) {
    // A name of 80 characters (as much as the program keeps of its
    // argument) for a file that does not exist.
    Workdir dir;
    const std::string name = name_of_length(dir.path(), 80);
    if (name.size() != 80) GTEST_SKIP() << "the temporary directory's name is too long";
    vtest::release_data();
    vtest::boot("", /*mouse=*/false);
    vtest::Watch user(vtest::Watch::User::Enter);
    user.read_cut_words();
    vtest::start(name.c_str());
    EXPECT_EQ(user.messages(), std::vector<std::string>{"File " + name + " not found."});

    // The field shows the name's last 18 characters, up to the panel's
    // edge; the empty row below and "Current Fit:" are left as they were.
    const int left = vtest::cell_x(info_window, 0);
    const int right = vtest::cell_x(info_window, 31) + 7;
    EXPECT_EQ(vtest::text_at(vtest::cell_x(info_window, 14), vtest::cell_y(info_window, 1), 18, 15),
              name.substr(name.size() - 18));
    EXPECT_TRUE(vtest::rect_is_colour(left, vtest::cell_y(info_window, 2), right,
                                      vtest::cell_y(info_window, 2) + 7, 0));
    EXPECT_EQ(vtest::text_at(left, vtest::cell_y(info_window, 3), 12, 11), "Current Fit:");
    EXPECT_TRUE(vtest::rect_is_colour(vtest::cell_x(info_window, 12), vtest::cell_y(info_window, 3),
                                      right, vtest::cell_y(info_window, 3) + 7, 0));
}

}  // namespace

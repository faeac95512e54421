// The printer viewer, veldrix-print2png, run as a user runs it on streams
// the dump wrote on the headless machine.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/state.h"
#include "print/print.h"
#include "print/print_support.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/hostile.h"
#include "support/screen.h"

namespace {

namespace fs = std::filesystem;

// A working directory of its own for each test, removed afterwards.
class Viewer : public vtest::Context {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("veldrix-print2png-" + std::to_string(::getpid()) + "-" + info->name());
        // A directory left by an earlier run with the same process id would otherwise bring old
        // pictures into this test.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Binary mode matters because the streams hold zero bytes, carriage returns and line feeds
    // that must arrive unchanged.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
    }

    struct Run {
        int status = -1;
        std::string err;
        std::string out;
    };

    // Runs the viewer with the arguments (already quoted where needed).
    Run view(const std::string& args) const {
        // The shell runs this line. The paths built here are in single quotes, while args goes in
        // as it is, so callers quote their own paths. Both output files are overwritten by each
        // run, so a result must be read before the next one starts.
        const std::string command = std::string("'") + VELDRIX_PRINT2PNG + "' " + args + " >'" +
                                    path("stdout.txt") + "' 2>'" + path("stderr.txt") + "'";
        const int raw = std::system(command.c_str());
        Run r;
        // std::system returns a wait status, not an exit code, hence the macros. The value -1 lies
        // outside the exit codes 0 to 255, so it matches no status a test expects.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = slurp(path("stderr.txt"));
        r.out = slurp(path("stdout.txt"));
        return r;
    }

    // Each call overwrites stream.prn, and the picture goes into the test's directory under the
    // given name.
    Run view_stream(const std::string& bytes, const std::string& out = "page.png") const {
        write("stream.prn", bytes);
        return view("'" + path("stream.prn") + "' '" + path(out) + "'");
    }

    static std::string slurp(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
};

// The screen is kept beside its stream so that the expected page can be worked out from the
// pixels, independently of the bytes sent to the printer.
struct Printed {
    std::string stream;
    std::vector<uint8_t> screen;
};

// Prints a patterned screen; the script may cancel part-way.
Printed print_pattern(int16_t type, const std::string& script = "") {
    // The caller's steps come before the long wait, so a key press in the script takes place
    // before that wait begins.
    vtest::boot(script + "wait 1000000\n", /*mouse=*/true);
    vtest::start();
    printer_type = type;
    print_test::paint_screen(print_test::busy_pattern);
    Printed p;
    // Taken before printing, so it shows exactly what print_screen was given.
    p.screen = vtest::screen_snapshot();
    // The result is 255 for a cancelled print too, since the scripts that press Esc also pass
    // through this check.
    EXPECT_EQ(print_screen(), 255);
    p.stream = machine::printer_captured();
    return p;
}

// Takes a screen through the whole chain: print it, count the units that reached the stream, run
// the viewer, and compare its picture with a page computed from the screen. The 640 by 350 screen
// is turned, so a full page is 640 dot rows high: 640 single LaserJet rows, or 80 Epson bands of 8
// rows.
TEST_F(Viewer, PictureIsTheScreenTurnedUnderTheInkRule) {
    struct Case {
        const char* what;
        int16_t type;
        std::string script;
        int units;  // rows or bands expected on the page; -1 for "part"
    };
    const Case cases[] = {
        {"LaserJet", 1, "", 640},
        {"Epson", 2, "", 80},
        {"LaserJet cancelled", 1, "wait 30000\nkey Esc\n", -1},
        {"Epson cancelled", 2, "wait 6000\nkey Esc\n", -1},
        {"LaserJet cancelled before the first row", 1, "key Esc\n", 0},
        {"Epson cancelled before the first band", 2, "key Esc\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Printed printed = print_pattern(c.type, c.script);
        print_test::Page stream_page;
        // Only the count is used from this decoding; it tells how much of the screen the expected
        // page must show after a cancel.
        const int units = c.type == 1 ? print_test::laserjet_rows(printed.stream, &stream_page)
                                      : print_test::epson_bands(printed.stream, &stream_page);
        if (c.units >= 0) {
            ASSERT_EQ(units, c.units);
        } else {
            // The cancel has to fall in the middle of the page. With no units or all of them, the
            // row would only repeat one of the other cases.
            ASSERT_GT(units, 0);
            ASSERT_LT(units, c.type == 1 ? 640 : 80);
        }
        const Run r = view_stream(printed.stream);
        // Fatal, because without a successful run there is no picture to read below.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        print_test::Page picture;
        std::string error;
        ASSERT_TRUE(print_test::read_picture(path("page.png"), &picture, &error)) << error;
        // The whole page, with blank paper below what a cancel left out.
        const print_test::Page want =
            c.type == 1 ? print_test::expected_laserjet_page(printed.screen, units)
                        : print_test::expected_epson_page(printed.screen, units);
        EXPECT_EQ(picture.width, want.width);
        EXPECT_EQ(picture.height, want.height);
        EXPECT_EQ(print_test::page_differences(picture, want), 0);
    }
}

TEST_F(Viewer, EachPageOfASessionGetsItsOwnPicture) {
    const Printed laser = print_pattern(1);
    const Printed epson = print_pattern(2);
    // The Epson page in the middle makes the viewer change printer language twice within one
    // stream.
    const Run r = view_stream(laser.stream + epson.stream + laser.stream, "session.png");
    ASSERT_EQ(r.status, 0) << r.err;
    // The first picture keeps the given name and later ones get their number before the extension;
    // each name is printed on a line of its own, in page order.
    EXPECT_EQ(r.out, path("session.png") + "\n" + path("session-2.png") + "\n" +
                         path("session-3.png") + "\n");
    struct Case {
        const char* file;
        print_test::Page want;
    };
    const Case cases[] = {
        {"session.png", print_test::expected_laserjet_page(laser.screen, 640)},
        {"session-2.png", print_test::expected_epson_page(epson.screen, 80)},
        {"session-3.png", print_test::expected_laserjet_page(laser.screen, 640)},
    };
    // Comparing all three shows that no page carries dots over from the one before; the first and
    // the third must be equal, as they come from the same stream.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        print_test::Page picture;
        std::string error;
        ASSERT_TRUE(print_test::read_picture(path(c.file), &picture, &error)) << error;
        EXPECT_EQ(print_test::page_differences(picture, c.want), 0);
    }
}

TEST_F(Viewer, StreamsItCannotReadAreReportedClearly) {
    const Printed laser = print_pattern(1);
    const Printed epson = print_pattern(2);
    const std::string init = print_test::kLaserJetInit;
    struct Case {
        const char* what;
        std::string stream;
        const char* message;  // a part of the message on standard error
    };
    // The cuts follow the layout of the streams. A LaserJet row takes 50 bytes, 6 of command and
    // 44 of data for 350 dots, so 50 * 10 + 20 ends 14 data bytes into the eleventh row, and 50 *
    // 10 alone ends cleanly between rows. An Epson stream has 3 bytes of setup and 356 per band,
    // so 3 + 356 * 4 + 100 ends inside the fifth band.
    const Case cases[] = {
        {"empty", "", "the stream is empty"},
        {"not a printer stream", "3.5\n4.25\n", "not a LaserJet or Epson stream"},
        {"a PNG picture", "\x89PNG\r\n\x1a\n", "starts with the bytes 89 50"},
        {"LaserJet cut inside a row", laser.stream.substr(0, init.size() + 50 * 10 + 20),
         "ends inside a raster row"},
        {"LaserJet cut inside a command", laser.stream.substr(0, init.size() + 3),
         "ends inside a PCL command"},
        {"LaserJet without its end", laser.stream.substr(0, init.size() + 50 * 10),
         "before the LaserJet page is ended"},
        {"Epson cut inside a band", epson.stream.substr(0, 3 + 356 * 4 + 100),
         "ends inside a bit image"},
        {"Epson without its form feed", epson.stream.substr(0, epson.stream.size() - 1),
         "before the Epson page is ended"},
        {"LaserJet with text",
         init + "Hello\x1b*rB\x1b"
                "E",
         "printed text 'H'"},
        {"Epson with an unknown command", "\x1b\x33\x18\x1b\x7e\x01\x0c",
         "unknown Epson command ESC '~'"},
        {"LaserJet compressed rows",
         init + "\x1b*b2M\x1b*b1W\x01\x1b*rB\x1b"
                "E",
         "compression mode 2"},
        {"a reset alone",
         "\x1b"
         "E",
         "no printed page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The picture must be absent before the run, or the last check of the loop would say
        // nothing about this stream.
        fs::remove(path("page.png"));
        const Run r = view_stream(c.stream);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the program's name.
        EXPECT_EQ(r.err.rfind("veldrix-print2png: ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(path("page.png"))) << "no picture of a stream it cannot read";
    }
}

// Streams that no session of Veldrix writes, which would once have filled the
// memory or the folder: each is refused in one line, and writes nothing.
TEST_F(Viewer, StreamsBeyondAnyPrinterAreRefusedInOneLine) {
    // Appends whole strings, so the zero byte in a LaserJet page is repeated too; a C string would
    // end there.
    auto repeat = [](const std::string& unit, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += unit;
        return out;
    };
    const std::string epson = "\x1b\x33\x18";
    // The literal is split because E is a hex digit: written together, the escape would take it in
    // as part of the number.
    const std::string reset =
        "\x1b"
        "E";
    // One LaserJet page: a reset, a blank raster row and the reset that
    // ejects it.
    const std::string laser_page = reset + "\x1b*b1W" + std::string(1, '\0');
    struct Case {
        const char* what;
        std::string stream;
        std::string options;
        // Also selects the branch in the loop: with a text the run must be refused, with "" it
        // must succeed.
        const char* message;  // "" when the stream is read
        long pictures;
        int width;  // of the first picture, when read
    };
    // The sizes sit on either side of a limit. A row of 150 bytes is 1200 dots, which is 16 inches
    // at 75 dots per inch but 4 inches at 300. The bytes e8 03 are the count 1000, low byte first:
    // about 16.7 inches at 60 dots per inch, about 4.2 at 240. Skipping 32766 rows and sending one
    // of 4096 bytes gives 32767 rows of 32768 dots.
    const Case cases[] = {
        {"30 KB of Epson form feeds", epson + std::string(30000, '\x0c'), "",
         "holds more than 100 pages", 0, 0},
        {"6 KB of LaserJet pages", repeat(laser_page, 700) + reset, "", "holds more than 100 pages",
         0, 0},
        {"101 pages, with more allowed", epson + std::string(101, '\x0c'), "--max-pages 101", "",
         101, 350},
        {"101 pages, one too many", epson + std::string(101, '\x0c'), "--max-pages 100",
         "holds more than 100 pages", 0, 0},
        {"a LaserJet page of 32768 x 32767 dots",
         reset + "\x1b*b32766Y\x1b*b4096W" + std::string(4096, '\0') + reset, "",
         "is larger than legal paper", 0, 0},
        {"a LaserJet row wider than legal paper at 75 dots per inch",
         reset + "\x1b*b150W" + std::string(150, '\xff') + reset, "",
         "larger than legal paper (8.5 x 14 inches), the largest of a LaserJet, at 75 dots", 0, 0},
        {"the same row at 300 dots per inch",
         reset + "\x1b*t300R\x1b*b150W" + std::string(150, '\xff') + reset, "", "", 1, 1200},
        {"an Epson form longer than 22 inches", epson + std::string(300, '\n') + "\x0c", "",
         "longest form (22 inches)", 0, 0},
        {"an Epson line wider than 13.6 inches at 60 dots per inch",
         epson + "\x1bK\xe8\x03" + std::string(1000, '\x80') + "\x0c", "", "widest line", 0, 0},
        {"the same line at 240 dots per inch",
         epson + "\x1bZ\xe8\x03" + std::string(1000, '\x80') + "\x0c", "", "", 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the pictures of the previous row as well; 101 of them would otherwise be counted
        // again below.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write("stream.prn", c.stream);
        const Run r = view(c.options + " '" + path("stream.prn") + "' '" + path("page.png") + "'");
        long pictures = 0;
        // Counts every picture and not just page.png, so a refused stream that had already written
        // some of its pages fails here.
        for (const auto& entry : fs::directory_iterator(dir_)) {
            pictures += entry.path().extension() == ".png" ? 1 : 0;
        }
        EXPECT_EQ(pictures, c.pictures);
        if (*c.message != '\0') {
            // A refused stream ends with status 1; status 2 is kept for a command line that cannot
            // be used, as the next test shows.
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(r.err.rfind("veldrix-print2png: ", 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        print_test::Page picture;
        std::string error;
        ASSERT_TRUE(print_test::read_picture(path("page.png"), &picture, &error)) << error;
        EXPECT_EQ(picture.width, c.width);
    }
}

TEST_F(Viewer, ArgumentsAndFilesItCannotUse) {
    struct Case {
        const char* what;
        std::string args;
        // 2 when the arguments themselves are wrong, 1 when they are understood but the stream or
        // the picture fails.
        int status;
        std::string message;
    };
    const std::string missing = "'" + path("missing.prn") + "'";
    // Line spacing and a form feed: the shortest stream used here that still yields a page, so
    // rows that use it can fail only through their other arguments.
    write("ok.prn", "\x1b\x33\x18\x0c");
    const std::string ok = "'" + path("ok.prn") + "'";
    // Devices made here: one that never ends as the stream, a full one as
    // the picture.
    std::string why;
    const std::string device = path("zero");
    // Making a device node normally needs privileges, so a failure here only leaves out the row
    // that needs it.
    const bool have_device = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    const std::string full = path("full");
    const bool have_full = vtest::make_full_device(full, &why);
    if (!have_device || !have_full) std::printf("[  ROW SKIP ] devices: none can be made here\n");
    // A vector, because the device rows are added below only where the devices exist. In the
    // folder row, path("") names the test's own directory.
    std::vector<Case> cases = {
        {"no arguments", "", 2, "Usage: veldrix-print2png STREAM OUT.png"},
        {"one argument", ok, 2, "Usage: veldrix-print2png STREAM OUT.png"},
        {"a stream that is not there", missing + " '" + path("x.png") + "'", 1, "cannot open"},
        {"a picture that cannot be written", ok + " '" + path("no/such/dir/x.png") + "'", 1,
         "cannot write"},
        {"a folder as the stream", "'" + path("") + "' '" + path("x.png") + "'", 1,
         "a folder, not a printer stream"},
        {"a count of pages that is none", "--max-pages 0 " + ok + " '" + path("x.png") + "'", 2,
         "--max-pages needs a whole number"},
    };
    if (have_device) {
        cases.push_back({"a device as the stream", "'" + device + "' '" + path("x.png") + "'", 1,
                         "a device, not a printer stream"});
    }
    if (have_full) {
        // The expected text includes the system's own reason, so the viewer has to report why the
        // write failed and not just that it did.
        cases.push_back({"a picture to a full device", ok + " '" + full + "'", 1,
                         "cannot write " + std::string(full) + ": No space left on device"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Run r = view(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    if (have_full) {
        // Checked after the runs: a viewer that replaced or removed its output on failure would
        // have taken the device node away.
        EXPECT_TRUE(vtest::is_character_device(full)) << "the device stays";
    }
    // Help that was asked for goes to standard output with status 0, while the same usage text
    // after wrong arguments goes to standard error with status 2.
    const Run help = view("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: veldrix-print2png STREAM OUT.png"), std::string::npos);
    // The form feed of an Epson page cancelled at once is a blank page.
    const Run blank = view(ok + " '" + path("blank.png") + "'");
    EXPECT_EQ(blank.status, 0) << blank.err;
    print_test::Page picture;
    std::string error;
    ASSERT_TRUE(print_test::read_picture(path("blank.png"), &picture, &error)) << error;
    // A blank page still has the full size of the turned screen, 350 by 640, although the stream
    // holds no band to measure it by.
    EXPECT_EQ(picture.width, 350);
    EXPECT_EQ(picture.height, 640);
}

}  // namespace

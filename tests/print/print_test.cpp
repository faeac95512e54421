// Printer selection and the screen dump on the headless machine, the
// printer stream captured in memory.

#include "print/print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/colours.h"
#include "core/state.h"
#include "gfx/boxes.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/memory.h"
#include "machine/mouse.h"
#include "machine/printer.h"
#include "print/print_support.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/hostile.h"
#include "support/screen.h"

namespace {

// A dump asks for input some 225 000 times (every key check and mouse
// poll), each a millisecond of the headless clock; the script outlasts it,
// or the host would end the program when the script runs out.
const std::string kOutlast = "wait 1000000\n";

// Boots the headless machine with the script and then starts the program. The long wait is
// appended straight after the script, so a script must end with a newline or its last command
// would run into the wait. An empty script leaves just the wait.
void start(const std::string& script = "", bool mouse = true) {
    vtest::boot(script + kOutlast, mouse);
    vtest::start();
}

// The status line of the progress box and the figure in it.
std::string status_line() {
    // Reads 33 characters, the full length of "Print Status       Completed   0%".
    return vtest::text_at(188, 105, 33, 14);
}
// The three characters in front of the percent sign. With characters 8 dots wide, column 420 is
// character (420 - 188) / 8 = 29 of the status line, so characters 29 to 31 are read and 0 comes
// back as two blanks and "0".
std::string figure() {
    return vtest::text_at(420, 105, 3, 14);
}

// ---- printer names ----------------------------------------------------------------

class LookupPrinter : public vtest::Context {};

// The name must match in full apart from case. A blank at either end, a blank inside or one extra
// character gives code 0 and a message, while a known name gives its code and no message.
TEST_F(LookupPrinter, NamesInAnyCase) {
    struct Case {
        const char* text;
        int16_t code;
    };
    const Case cases[] = {
        {"hplasjet", 1}, {"HPLASJET", 1},    {"HpLasJet", 1},  {"epson", 2}, {"EPSON", 2},
        {"ePsOn", 2},    {"hp laserjet", 0}, {"hp lasjet", 0}, {"", 0},      {" epson", 0},
        {"epson ", 0},   {"hplaserjet", 0},  {"epson2", 0},    {"ibm", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        start("idle\nclick 320 120\n");
        set_field_text(printer_text, c.text);
        vtest::Watch watch;
        EXPECT_EQ(lookup_printer(), c.code);
        if (c.code == 0) {
            // The text as typed; the box centres it, so blanks at its ends
            // cannot be seen.
            EXPECT_EQ(watch.messages(),
                      (std::vector<std::string>{vtest::trimmed(std::string("Printer type ") +
                                                               c.text + " is not supported.")}));
        } else {
            EXPECT_TRUE(watch.messages().empty());
        }
        // Holds for both outcomes: a known name is not rewritten in a standard case, and a refused
        // one is not cleared.
        EXPECT_STREQ(printer_text, c.text) << "the text is kept as typed";
    }
}

class Prinit : public vtest::Context {};

// Two different refusals are told apart here. Code 0 quotes the text of the printer field, and
// other unknown codes quote the number. The rows with 3 and -1 carry the valid name "epson" to
// show that the code decides and the text cannot rescue it.
TEST_F(Prinit, RefusesPrinterCodesItDoesNotKnow) {
    struct Case {
        int16_t type;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {0, "", "Printer type  is not supported."},
        {0, "laserjet", "Printer type laserjet is not supported."},
        {3, "epson", "bad printer type = 3 in prinit()."},
        {-1, "epson", "bad printer type = -1 in prinit()."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        start("idle\nkey Enter\n", /*mouse=*/false);
        printer_type = c.type;
        set_field_text(printer_text, c.text);
        // Taken after the set-up and just before the call, so that a difference found later can
        // come only from the print itself.
        const std::vector<uint8_t> before = vtest::screen_snapshot();
        vtest::Watch watch;
        // print_screen() gives 0 when the print could not be made and 255 otherwise. A print that
        // the user cancels also gives 255, as the cancel test shows.
        EXPECT_EQ(print_screen(), 0);
        EXPECT_EQ(watch.messages(), (std::vector<std::string>{c.message}));
        EXPECT_TRUE(machine::printer_captured().empty()) << "nothing is sent";
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0)
            << "no progress box is opened";
        // With nothing after the head of save_stack, no entry pushed during the call has been left
        // behind.
        EXPECT_EQ(save_stack->next, nullptr);
    }
}

// ---- the dump --------------------------------------------------------------------

struct Dump {
    std::string stream;
    std::vector<uint8_t> before;  // the screen as it was printed
    std::vector<uint8_t> after;   // the screen once the print is over
    // Starts at a value that is neither 0 nor 255, so a result that was not filled in cannot pass
    // for a refusal or a finished print.
    int16_t result = -1;
};

// Runs one complete print of a painted screen. The order matters: the machine is started first,
// the pattern is painted next, and the first snapshot is taken after painting because the expected
// page is worked out from it. The stream and the second snapshot are read once print_screen() has
// returned.
Dump print_pattern(int16_t type, const std::function<int(int, int)>& colour,
                   const std::string& script = "") {
    start(script);
    printer_type = type;
    print_test::paint_screen(colour);
    Dump d;
    d.before = vtest::screen_snapshot();
    d.result = print_screen();
    d.stream = machine::printer_captured();
    d.after = vtest::screen_snapshot();
    return d;
}

class PrintScreen : public vtest::Context {};

// Decodes the captured stream back into dots and compares them with a page computed from the
// snapshot, so the test does not depend on how the dump orders its work. The stream functions
// check the control bytes on the way.
TEST_F(PrintScreen, StreamsHoldTheScreenTurnedUnderTheInkRule) {
    struct Case {
        const char* what;
        int16_t type;
        std::function<int(int, int)> colour;
        bool blank;  // the page is blank paper
    };
    // The colour patterns exercise all sixteen colours, and the two-colour screens must come out
    // blank. The corner dots catch a page that is mirrored or turned the wrong way: the first dot
    // of the first LaserJet row is screen pixel (639, 0), and that of the top Epson pin line is
    // pixel (0, 349).
    const Case cases[] = {
        {"LaserJet, every colour", 1, print_test::busy_pattern, false},
        {"Epson, every colour", 2, print_test::busy_pattern, false},
        {"LaserJet, black and light red only", 1,
         [](int x, int y) { return ((x + y) / 5) % 2 == 0 ? 0 : 12; }, true},
        {"Epson, black and light red only", 2,
         [](int x, int y) { return ((x * 3 + y) / 7) % 2 == 0 ? 12 : 0; }, true},
        {"LaserJet, single dots at the corners", 1,
         [](int x, int y) { return (x == 0 || x == 639) && (y == 0 || y == 349) ? 15 : 0; }, false},
        {"Epson, single dots at the corners", 2,
         [](int x, int y) { return (x == 0 || x == 639) && (y == 0 || y == 349) ? 15 : 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Dump d = print_pattern(c.type, c.colour);
        EXPECT_EQ(d.result, 255);
        print_test::Page got;
        print_test::Page want;
        if (c.type == 1) {
            // This has to be an ASSERT, since a stream of the wrong structure gives -1 and may
            // leave the page empty or partly filled. A row holds 352 dots but the screen has 350
            // lines, so the comparison below also requires the last two dots of each row to be
            // blank.
            ASSERT_EQ(print_test::laserjet_rows(d.stream, &got), 640);
            want = print_test::expected_laserjet_page(d.before, 640);
        } else {
            // 80 bands of 8 pins cover the 640 screen columns.
            ASSERT_EQ(print_test::epson_bands(d.stream, &got), 80);
            want = print_test::expected_epson_page(d.before, 80);
        }
        // A difference in page size gives -1, so comparing with 0 catches that as well as a wrong
        // dot.
        EXPECT_EQ(print_test::page_differences(got, want), 0);
        // Both pages could agree and still be empty if the pattern had not been painted. Counting
        // the dots shows that the inked cases really put ink on the page.
        long dots = 0;
        for (const auto& row : got.dots) {
            for (bool dot : row) dots += dot ? 1 : 0;
        }
        if (c.blank)
            EXPECT_EQ(dots, 0);
        else
            EXPECT_GT(dots, 0);
        // The progress box is gone and the screen is as it was.
        EXPECT_EQ(vtest::count_differences(d.before, d.after), 0);
        EXPECT_EQ(save_stack->next, nullptr);
    }
}

TEST_F(PrintScreen, StreamsHaveTheirExactByteLength) {
    // Init, 640 rows of 6 + 44 bytes, the end; ESC 3 24, 80 bands of
    // 4 + 350 + 2 bytes, a form feed.
    const Dump laser = print_pattern(1, print_test::busy_pattern);
    // The terms are the lengths of the escape sequences in the order they are sent. They come to
    // 38 + 32000 + 6 = 32044 bytes.
    EXPECT_EQ(laser.stream.size(), 2u + 5 + 5 + 6 + 7 + 8 + 5 + 640u * 50 + 4 + 2);
    const Dump epson = print_pattern(2, print_test::busy_pattern);
    // 3 + 28480 + 1 = 28484 bytes.
    EXPECT_EQ(epson.stream.size(), 3u + 80u * 356 + 1);
}

// Samples the progress box while the print runs, once after each change in the amount of output,
// and then checks the whole series against the percentage worked out from the number of units
// sent.
TEST_F(PrintScreen, ProgressFigureFollowsItsRoundedValue) {
    struct Case {
        int16_t type;
        size_t init;
        size_t unit;
        // How many of the 640 screen columns one unit prints: a LaserJet row takes one and an
        // Epson band takes eight.
        int columns_per_unit;
    };
    const Case cases[] = {
        {1, print_test::kLaserJetInit.size(), print_test::kLaserJetUnit, 1},
        {2, print_test::kEpsonInit.size(), print_test::kEpsonUnit, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        start();
        printer_type = c.type;
        vtest::Watch watch;
        size_t seen_size = 0;
        bool first = true;
        std::string first_line;
        std::vector<std::string> figures;  // after 0, 1, 2, ... units
        std::vector<int> bar_ends;         // rightmost white column of the bar
        // Called whenever the program asks for input, which happens many times within a unit. A
        // sample is kept when the captured stream has changed size since the last one, so the
        // index into figures equals the number of units sent. The first call is kept whatever the
        // size, to record the box before any unit.
        watch.on_query([&] {
            const size_t size = machine::printer_captured().size();
            if (!first && size == seen_size) return;
            if (first) first_line = status_line();
            first = false;
            seen_size = size;
            figures.push_back(figure());
            int end = 0;
            // The scan stays between the frame lines at 192 and 384. These are white too, and
            // including the right one would make the bar look full at once.
            for (int x = 193; x <= 383; ++x) {
                if (vtest::colour_at(x, 124) == 15) end = x;
            }
            bar_ends.push_back(end);
        });
        ASSERT_EQ(print_screen(), 255);
        EXPECT_EQ(first_line, "Print Status       Completed   0%");
        // 640 samples for the LaserJet and 80 for the Epson.
        const size_t units = 640 / static_cast<size_t>(c.columns_per_unit);
        // Seen at the start of every unit but the first, and once before.
        ASSERT_EQ(figures.size(), units);
        std::vector<std::string> distinct;
        for (size_t n = 0; n < figures.size(); ++n) {
            // For example, 40 Epson bands are 40 * 8 * 100 / 640 = 50 percent.
            const double p = static_cast<double>(n) * c.columns_per_unit * 100.0 / 640.0;
            char want[8];
            // Adding 0.5 before the cut rounds halves up: two Epson bands are 2.5 percent and must
            // show as 3. The width of three matches what figure() reads.
            std::snprintf(want, sizeof want, "%3d", static_cast<int>(p + 0.5));
            EXPECT_EQ(figures[n], want) << "after " << n << " units";
            // Keeps a figure when it differs from the one before, which is enough to list the
            // distinct values because the percentage does not fall.
            if (distinct.empty() || distinct.back() != figures[n]) distinct.push_back(figures[n]);
            // The bar reaches p of the 190 pixels between the frames.
            if (n > 0) {
                EXPECT_NEAR(bar_ends[n], 193 + p * 190.0 / 100.0, 1.0) << "after " << n;
            }
        }
        if (c.type == 2) {
            // 1.25 per band: 0, 1, 3, 4, 5, 6, 8, ... some figures never show.
            EXPECT_EQ(distinct[1], "  1");
            EXPECT_EQ(distinct[2], "  3");
            EXPECT_LT(distinct.size(), 100u);
        } else {
            // A row adds 0.15625 percent, less than one, so no whole figure is skipped. The last
            // sample, after 639 rows, is 99.84 and already rounds to 100.
            EXPECT_EQ(distinct.size(), 101u) << "every figure from 0 to 100";
        }
        EXPECT_NE(vtest::text_at(396, 127, 6, 14), "Cancel") << "the button is gone";
    }
}

// The box is removed before print_screen() returns, so it is examined from inside the print, at
// the first request for input. The results are kept in locals and checked afterwards.
TEST_F(PrintScreen, TheBoxShowsItsStatusBarAndCancelButton) {
    start();
    printer_type = 2;
    vtest::Watch watch;
    bool looked = false;
    std::string cancel;
    long button_red = 0;
    long bar_frame = 0;
    watch.on_query([&] {
        if (looked) return;
        looked = true;
        cancel = vtest::text_at(396, 127, 6, 14);
        button_red = vtest::count_colour(392, 122, 448, 138, 4);
        bar_frame = vtest::rect_border_colour(192, 116, 384, 144, 15) ? 1 : 0;
    });
    ASSERT_EQ(print_screen(), 255);
    EXPECT_EQ(cancel, "Cancel");
    // A loose lower bound, because the lettering and the oval's corners take some of the rectangle
    // away from the red.
    EXPECT_GT(button_red, 200);
    EXPECT_EQ(bar_frame, 1);
    // The pointer was moved beside the button.
    EXPECT_EQ(machine::mouse_x(), 440);
    EXPECT_EQ(machine::mouse_y(), 116);
}

// A cancelled page must still be a well-formed page: whole units, followed by the same ending as a
// full one. Input that is not a cancel must let the print run through.
TEST_F(PrintScreen, CancelEndsThePageAfterTheUnitsSent) {
    struct Case {
        const char* what;
        int16_t type;
        std::string script;
        bool stops;
    };
    // The waits are far shorter than the 225 000 or so milliseconds a whole dump takes, so the key
    // or click arrives while the page is being sent.
    const Case cases[] = {
        {"LaserJet, Escape", 1, "wait 20000\nkey Esc\n", true},
        {"Epson, Escape", 2, "wait 5000\nkey Esc\n", true},
        {"LaserJet, click on Cancel", 1, "wait 20000\nclick 420 130\n", true},
        {"Epson, click on Cancel", 2, "wait 5000\nclick 420 130\n", true},
        {"LaserJet, another key", 1, "wait 20000\nkey x\n", false},
        {"Epson, a click beside the button", 2, "wait 5000\nclick 300 200\n", false},
        {"Epson, Space and Enter", 2, "wait 5000\nkey Space Enter\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Dump d = print_pattern(c.type, print_test::busy_pattern, c.script);
        EXPECT_EQ(d.result, 255);
        print_test::Page got;
        int units = 0;
        print_test::Page want;
        if (c.type == 1) {
            units = print_test::laserjet_rows(d.stream, &got);
            // Built for the units really sent. The remaining rows stay blank, so the comparison
            // covers the part of the page after the cancel as well.
            want = print_test::expected_laserjet_page(d.before, units);
        } else {
            units = print_test::epson_bands(d.stream, &got);
            want = print_test::expected_epson_page(d.before, units);
        }
        // The stream functions give -1 unless the closing bytes are present and the length between
        // start and end is a whole number of units.
        ASSERT_GE(units, 0) << "the stream ends its page";
        if (c.stops) {
            EXPECT_GT(units, 0);
            EXPECT_LT(units, c.type == 1 ? 640 : 80);
        } else {
            EXPECT_EQ(units, c.type == 1 ? 640 : 80);
        }
        EXPECT_EQ(print_test::page_differences(got, want), 0) << "the units sent are whole";
        EXPECT_EQ(vtest::count_differences(d.before, d.after), 0);
    }
}

// The flash is over by the time print_screen() returns, so the button is sampled at each delay and
// the largest white count is kept.
TEST_F(PrintScreen, CancelFlashesTheButtonWhite) {
    start("wait 5000\nkey Esc\n");
    printer_type = 2;
    vtest::Watch watch;
    long most_white = 0;
    // The flash holds the white button for six pauses.
    watch.on_delay(
        [&] { most_white = std::max(most_white, vtest::count_colour(400, 126, 440, 134, 15)); });
    EXPECT_EQ(print_screen(), 255);
    // The rectangle includes both its edges: 440 - 400 + 1 = 41 columns and 134 - 126 + 1 = 9
    // rows, 369 pixels. A letter still showing through would lower the count.
    EXPECT_EQ(most_white, 41L * 9) << "the whole inside is white";
}

// ---- what the user is told --------------------------------------------------------

class PrinterFile : public vtest::Context {
  protected:
    // Puts the printer back to capturing in memory under its usual file name, so that a test's
    // path does not carry over to the next one. Google Test runs this even when an ASSERT or a
    // skip has ended the test early.
    void TearDown() override {
        machine::printer_close();
        machine::printer_set_path("veldrix.prn");
        machine::printer_capture(true);
    }
};

TEST_F(PrinterFile, APrinterFileThatCannotBeOpenedStopsThePrint) {
    start("idle\nkey Enter\n", /*mouse=*/false);
    // Capture has to be off for the print to go to the file named on the next line.
    machine::printer_capture(false);
    machine::printer_set_path("/nonexistent-veldrix-dir/out.prn");
    printer_type = 1;
    const std::vector<uint8_t> before = vtest::screen_snapshot();
    vtest::Watch watch;
    EXPECT_EQ(print_screen(), 0);
    EXPECT_EQ(watch.messages(),
              (std::vector<std::string>{"Can't open printer file /nonexistent-veldrix-dir/out.prn: "
                                        "No such file or directory."}));
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    EXPECT_EQ(save_stack->next, nullptr);
}

// Here the file opens and it is the writing that fails, so the message says "write" instead of
// "open". The box may already have been shown, and the screen must still come back unchanged.
TEST_F(PrinterFile, APrinterFileThatCannotBeWrittenStopsTheDump) {
    vtest::TempDir dir("veldrix-print");
    const std::string full = dir / "full";
    std::string why;
    if (!vtest::make_full_device(full, &why)) GTEST_SKIP() << why;
    for (int16_t type : {1, 2}) {
        SCOPED_TRACE(type);
        start("idle\nkey Enter\n", /*mouse=*/false);
        machine::printer_capture(false);
        machine::printer_set_path(full);
        printer_type = type;
        const std::vector<uint8_t> before = vtest::screen_snapshot();
        vtest::Watch watch;
        EXPECT_EQ(print_screen(), 0);
        EXPECT_EQ(watch.messages(), (std::vector<std::string>{"Can't write printer file " + full +
                                                              ": No space left on device."}));
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
        EXPECT_EQ(save_stack->next, nullptr);
        // Closed inside the loop because the temporary directory is removed when the test body
        // ends, before TearDown() runs.
        machine::printer_close();
        // A print that deleted the path or put an ordinary file in its place would fail here.
        EXPECT_TRUE(vtest::is_character_device(full)) << "the device stays";
    }
}

// ---- memory --------------------------------------------------------------------------

TEST_F(PrintScreen, ShortMemoryOpensNothingAndLeavesNothing) {
    // The saved area, the status window (record and the screen beneath),
    // the bar window and the button, in that order of allocation.
    struct Case {
        const char* what;
        // How many allocations succeed before one is refused. With 2, the saved area and the
        // status window's record are granted and the screen beneath the window is refused.
        long successes;
    };
    const Case cases[] = {
        {"no saved area", 0}, {"no status window", 1}, {"no screen beneath the status window", 2},
        {"no bar window", 3}, {"no button", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start("idle\nkey Enter\n", /*mouse=*/false);
        printer_type = 2;
        const std::vector<uint8_t> before = vtest::screen_snapshot();
        // Block count, hide counter and bell count are running values, so they are read before the
        // print and compared with their later state instead of with fixed numbers.
        const long live = machine::mem_live_blocks();
        const int hidden = machine::hide_counter();
        const uint64_t bells = machine::console_bell_count();
        vtest::Watch watch;
        // Armed directly before the print and switched off with -1 directly after it, so that the
        // count covers the print's own allocations and the checks below run with memory available.
        machine::mem_fail_after(c.successes);
        EXPECT_EQ(print_screen(), 0);
        machine::mem_fail_after(-1);
        EXPECT_EQ(watch.messages(),
                  std::vector<std::string>{"Not enough memory to print the screen."});
        EXPECT_EQ(machine::console_bell_count() - bells, 1u);
        EXPECT_EQ(machine::mem_live_blocks(), live) << "everything taken is given back";
        EXPECT_EQ(machine::hide_counter(), hidden) << "the pointer shows again";
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
        EXPECT_EQ(save_stack->next, nullptr);
        // The printer's set-up, sent before the memory ran short, is dropped
        // with the page: nothing reached the printer.
        EXPECT_EQ(machine::printer_captured(), "");
    }
}

// Every allocation of a print failed in turn, to a printer file: each
// failure is told, gives back what it took and leaves the printer file as
// it was, and the next print makes one clean page of it.
TEST_F(PrintScreen, EachAllocationThatFailsIsToldAndLeavesThePrinterFile) {
    vtest::TempDir dir("veldrix-print");
    const std::string file = dir / "page.prn";
    const std::string before_page = "the page printed before";
    // ESC 3 24, then 80 bands of ESC K 94 1, 350 columns, 10, 13, then 12.
    const size_t epson_page = 3 + 80 * (4 + 350 + 2) + 1;
    bool reached_the_end = false;
    // Each pass lets one more allocation succeed than the last, until a print gets through without
    // meeting the refusal. The limit of 100 keeps the loop finite if that does not happen.
    for (long n = 0; n < 100 && !reached_the_end; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        // Written afresh on each pass, because the second print of the pass before has replaced
        // the contents with a page.
        vtest::put_contents(file, before_page);
        start("idle\nkey Enter\n", /*mouse=*/false);
        machine::printer_capture(false);
        machine::printer_set_path(file);
        printer_type = 2;
        const std::vector<uint8_t> before = vtest::screen_snapshot();
        const long live = machine::mem_live_blocks();
        int16_t printed = 0;
        std::vector<std::string> messages;
        {
            vtest::Watch watch;
            machine::mem_fail_after(n);
            printed = print_screen();
            // Must be read before the next line disarms the failure. If it is still pending, the
            // print made no more than n allocations and was not disturbed.
            reached_the_end = machine::mem_failure_pending();
            machine::mem_fail_after(-1);
            messages = watch.messages();
        }
        if (reached_the_end) {
            // No allocation was left to fail: the print ran to its end.
            EXPECT_EQ(printed, 255);
            EXPECT_EQ(messages, std::vector<std::string>{});
            // The length is that of the page alone, so the earlier contents were replaced and not
            // added to.
            EXPECT_EQ(vtest::contents(file).size(), epson_page);
        } else {
            EXPECT_EQ(printed, 0);
            EXPECT_EQ(messages, std::vector<std::string>{"Not enough memory to print the screen."});
            EXPECT_EQ(machine::mem_live_blocks(), live) << "everything taken is given back";
            EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
            EXPECT_EQ(vtest::contents(file), before_page);
            EXPECT_EQ(vtest::names_in(dir.path()), std::vector<std::string>{"page.prn"})
                << "no temporary file is left";
            // The print that follows is the page alone: nothing of the one
            // that ran short went ahead of it.
            EXPECT_EQ(print_screen(), 255);
            const std::string page = vtest::contents(file);
            EXPECT_EQ(page.size(), epson_page);
            EXPECT_EQ(page.substr(0, 3), print_test::kEpsonInit);
        }
        // Done by hand because this fixture lacks the TearDown() that PrinterFile has. The file is
        // also closed before its directory is removed.
        machine::printer_close();
        machine::printer_set_path("veldrix.prn");
        machine::printer_capture(true);
    }
    EXPECT_TRUE(reached_the_end) << "a print that never ends its allocations";
}

class SaveArea : public vtest::Context {};

// Checks the layout of the saved image, and then that free_area() clears the caller's pointer
// whether it succeeds or fails.
TEST_F(SaveArea, KeepsTheRectangleColumnByColumnFromTheRight) {
    start();
    print_test::paint_screen(print_test::busy_pattern);
    const std::vector<uint8_t> screen = vtest::screen_snapshot();
    uint8_t* image = nullptr;
    int32_t size = 0;
    ASSERT_EQ(save_area(lx(184), ly(100), lx(456), ly(148), &image, &size), 255);
    ASSERT_NE(image, nullptr);
    // Both edges count: 456 - 184 + 1 = 273 columns of 148 - 100 + 1 = 49 rows, one byte to a
    // pixel.
    EXPECT_EQ(size, 273 * 49);
    long wrong = 0;
    for (int x = 184; x <= 456; ++x) {
        for (int y = 100; y <= 148; ++y) {
            // Pixel (456, 100) is byte 0, (456, 148) is byte 48, (455, 100) is byte 49 and (184,
            // 148) is the last, byte 13376. Mismatches are counted so that a wrong layout gives
            // one failure and not thousands.
            if (image[(456 - x) * 49 + (y - 100)] != screen[static_cast<size_t>(y) * 640 + x]) {
                ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(free_area(&image, size), 255);
    EXPECT_EQ(image, nullptr);

    ASSERT_EQ(save_area(lx(184), ly(100), lx(456), ly(148), &image, &size), 255);
    // With the heap marked as damaged, free_area() must report 0 and ring the bell once, yet still
    // clear the pointer so that the caller cannot use the block again. The mark is taken off
    // straight afterwards to keep it from later frees.
    machine::mem_set_heap_damaged(true);
    const uint64_t bells = machine::console_bell_count();
    EXPECT_EQ(free_area(&image, size), 0);
    machine::mem_set_heap_damaged(false);
    EXPECT_EQ(machine::console_bell_count() - bells, 1u);
    EXPECT_EQ(image, nullptr);
}

class FlashButton : public vtest::Context {};

// A null window and a text window are accepted with 255 and nothing is drawn. The two windows
// stand well apart, so a fill of the wrong one would show in the snapshots.
TEST_F(FlashButton, FillsOnlyAnOvalButton) {
    start();
    window* oval = win_open(window_spec{.style = WS_OVAL,
                                        .x1 = lx(392),
                                        .y1 = ly(122),
                                        .cols = 6,
                                        .rows = 1,
                                        .frame = WHITE,
                                        .background = RED});
    window* text = win_open(window_spec{.style = WS_TEXT,
                                        .x1 = lx(100),
                                        .y1 = ly(200),
                                        .cols = 6,
                                        .rows = 1,
                                        .frame = WHITE,
                                        .background = RED});
    ASSERT_NE(oval, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(flash_button(nullptr), 255);
    const std::vector<uint8_t> before = vtest::screen_snapshot();
    EXPECT_EQ(flash_button(text), 255);
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    // The white fill is still there when the call returns; flash_button() does not restore the
    // red.
    EXPECT_EQ(flash_button(oval), 255);
    // The inside of the oval is white, the corners outside it are not.
    EXPECT_EQ(vtest::count_colour(400, 126, 440, 134, 4), 0);
    EXPECT_TRUE(vtest::rect_is_colour(410, 128, 430, 132, 15));
    // This pixel is inside the window's rectangle but outside the oval, so a plain rectangular
    // fill would fail here.
    EXPECT_NE(vtest::colour_at(393, 123), 15);
    // Closed in the reverse of the order in which they were opened.
    win_close(&text);
    win_close(&oval);
}

}  // namespace

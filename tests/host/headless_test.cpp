// The headless host as the system meets it: script input arriving through
// the console and the mouse driver in order, the holds that pace a script,
// the virtual clock, the end of a script and screenshots.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "data/rawlist.h"
#include "host/headless/script_runner.h"
#include "machine/machine.h"
#include "picture/screen_png.h"
#include "support/context.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

// The system's view of the input, one turn of a waiting loop at a time: the
// wait for the user, a key read when one is waiting (an extended key as its
// two bytes), then a mouse read.  Each change that the system can see is
// written to the log.
struct Reader {
    std::vector<std::string> log;
    int x = -1;
    int y = -1;
    int buttons = -1;

    void poll_once() {
        machine::idle();
        if (machine::console_key_waiting()) {
            uint8_t key = machine::console_read_key();
            if (key == 0) {
                log.push_back("ext " + std::to_string(machine::console_read_key()));
            } else {
                log.push_back("key " + std::to_string(key));
            }
        }
        machine::MouseRegisters regs{3, 0, 0, 0};
        machine::mouse_interrupt(regs);
        if (regs.cx != x || regs.dx != y || regs.bx != buttons) {
            x = regs.cx;
            y = regs.dx;
            buttons = regs.bx;
            log.push_back((buttons != 0 ? "down " : "up ") + std::to_string(x) + " " +
                          std::to_string(y));
        }
    }
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path scratch_dir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("veldrix-host-test-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

class HeadlessInput : public vtest::Context {};

TEST_F(HeadlessInput, KeysMovesAndClicksReachTheSystemInScriptOrder) {
    vtest::boot(
        "type ab\n"
        "key Enter Up\n"
        "move 100 50\n"
        "click 200 100\n"
        "key z\n"
        "press\n"
        "move 5 6\n"
        "release\n",
        true);
    Reader reader;
    int status = vtest::status_of([&] {
        for (int i = 0; i < 100000; ++i) reader.poll_once();
    });
    EXPECT_EQ(status, 255) << "the end of the script ends the program";
    // Commands come in script order, one per query; within one turn the
    // reader looks at the keys before the mouse, so the release that the
    // turn's wait applied shows after the key that its key test applied.
    const std::vector<std::string> expected = {
        "key 97",       "up 320 175", "key 98",     "key 13",       "ext 72",   "up 100 50",
        "down 200 100", "key 122",    "up 200 100", "down 200 100", "down 5 6", "up 5 6",
    };
    EXPECT_EQ(reader.log, expected);
}

TEST_F(HeadlessInput, AClickIsReleasedOnlyAfterItsPressWasSeen) {
    vtest::boot("click 30 40\nkey q\n", true);
    // Key tests alone never read the mouse, so the press stays unseen and
    // the click holds the next command ...
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(machine::console_key_waiting());
    EXPECT_TRUE(machine::mouse_button_down());
    // ... until a mouse read sees it; the release takes the next query, and
    // the key comes with the one after.
    machine::MouseRegisters regs{3, 0, 0, 0};
    machine::mouse_interrupt(regs);
    EXPECT_EQ(regs.bx & 1, 1);
    EXPECT_EQ(regs.cx, 30);
    EXPECT_EQ(regs.dx, 40);
    EXPECT_FALSE(machine::console_key_waiting());
    EXPECT_FALSE(machine::mouse_button_down());
    EXPECT_TRUE(machine::console_key_waiting());
    EXPECT_EQ(machine::console_read_key(), 'q');
}

TEST_F(HeadlessInput, HoldsOfUnreadKeysAndUnseenClicksExpire) {
    constexpr int kLimit = vhost::ScriptRunner::kHoldLimitQueries;
    struct Case {
        const char* what;
        const char* script;
        bool mouse;
        int release_queries;
    };
    const Case cases[] = {
        {"keys nobody reads", "key a\nmove 7 8\n", true, 0},
        {"a move the system never waits after", "move 1 2\nmove 7 8\n", true, 0},
        // The release of an expired click takes a query of its own.
        {"a click without a mouse driver", "click 1 2\nmove 7 8\n", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::boot(c.script, c.mouse);
        machine::mouse_host_move(0, 0);
        // The first query applies the first command and the hold gives up
        // with the query kLimit after it; for keys that query applies the
        // move, for a click it lets go of the button and the next one moves.
        for (int i = 0; i < kLimit + c.release_queries; ++i) vtest::host().input_query();
        EXPECT_NE(machine::mouse_x(), 7);
        vtest::host().input_query();
        EXPECT_EQ(machine::mouse_x(), 7);
        EXPECT_EQ(machine::mouse_y(), 8);
        EXPECT_FALSE(machine::mouse_button_down()) << "an expired click lets go of the button";
    }
    // Expired keys stay buffered for the system to read later.
    vtest::boot("key a b\nidle\n", true);
    for (int i = 0; i < kLimit + 1; ++i) vtest::host().input_query();
    EXPECT_EQ(machine::console_buffered(), 2);
}

TEST_F(HeadlessInput, PointerCommandsAndReadKeysHoldUntilTheSystemWaits) {
    // A move is seen by the mouse read of the turn it came in; the next
    // command waits for the turn after.
    vtest::boot("move 1 2\nmove 3 4\n", true);
    for (int i = 0; i < 100; ++i) vtest::host().input_query();
    EXPECT_EQ(machine::mouse_x(), 1);
    machine::idle();
    EXPECT_EQ(machine::mouse_x(), 3);
    EXPECT_EQ(machine::mouse_y(), 4);

    // Keys that have all been read still hold the next command until the
    // system has acted on them and waits again.
    vtest::boot("type abc\nmove 9 9\n", true);
    for (char expected : std::string("abc")) {
        // Slow reading is no hang: each key read restarts the expiry.
        for (int i = 0; i < vhost::ScriptRunner::kHoldLimitQueries - 10; ++i) {
            vtest::host().input_query();
        }
        EXPECT_EQ(machine::console_read_key(), expected);
    }
    for (int i = 0; i < 100; ++i) vtest::host().input_query();
    EXPECT_NE(machine::mouse_x(), 9);
    machine::idle();
    EXPECT_EQ(machine::mouse_x(), 9);
}

TEST_F(HeadlessInput, IdleHoldsUntilTheSystemWaitsForTheUser) {
    vtest::boot("idle\nkey a\n", true);
    // No number of queries releases an idle hold ...
    for (int i = 0; i < 3 * vhost::ScriptRunner::kHoldLimitQueries; ++i) {
        ASSERT_FALSE(machine::console_key_waiting());
    }
    // ... but the system's wait does, and the key comes with it.
    machine::idle();
    EXPECT_EQ(machine::console_buffered(), 1);
    EXPECT_EQ(machine::console_read_key(), 'a');
    EXPECT_EQ(vtest::status_of([] { machine::idle(); }), 255);
}

TEST_F(HeadlessInput, ABlockingReadWaitsThroughTheScript) {
    vtest::boot("idle\nwait 30\nkey q\n", false);
    EXPECT_EQ(machine::console_read_key(), 'q');
    // idle at 1 ms, released at 2 ms where the wait begins; 30 ms later the
    // key comes.
    EXPECT_EQ(vtest::virtual_ms(), 32u);
    EXPECT_EQ(vtest::status_of([] { machine::console_read_key(); }), 255);
}

TEST_F(HeadlessInput, TheEndOfTheScriptEndsTheProgramAtTheNextQuery) {
    struct Case {
        const char* what;
        const char* script;
        int waits_before_end;
    };
    const Case cases[] = {
        {"no script", "", 0},
        {"only comments", "# nothing\n\n", 0},
        {"two moves", "move 1 1\nmove 2 2\n", 2},
        {"a wait", "wait 5\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::boot(c.script, true);
        // The calls are counted one by one, which the turns a wait passes
        // at once would skip.
        vtest::host().pass_turns(false);
        for (int i = 0; i < c.waits_before_end; ++i) machine::idle();
        EXPECT_EQ(vtest::status_of([] { machine::idle(); }), 255);
    }
}

TEST_F(HeadlessInput, FedLinesFollowTheScript) {
    vtest::boot("key a\n", true);
    vtest::feed("key b\n");
    EXPECT_EQ(machine::console_read_key(), 'a');
    EXPECT_EQ(machine::console_read_key(), 'b');
}

TEST_F(HeadlessInput, TheWholeProgramRunsUntilItsScriptEnds) {
    vtest::boot("idle\nmove 80 13\nidle\n", true);
    EXPECT_EQ(vtest::run_program(), 255);
    EXPECT_NE(main_menubar, nullptr) << "the program was running";
    EXPECT_EQ(machine::mouse_x(), 80);
}

class HeadlessClock : public vtest::Context {};

TEST_F(HeadlessClock, QueriesWaitsAndDelayUnitsAdvanceItExactly) {
    vtest::boot("wait 50\nkey a\n", true);
    EXPECT_EQ(vtest::virtual_us(), 0u);
    int queries = 0;
    while (!machine::console_key_waiting()) ++queries;
    // The first query starts the wait at 1 ms; the key comes with the query
    // at 51 ms.
    EXPECT_EQ(queries, 50);
    EXPECT_EQ(vtest::virtual_us(), 51000u);
    for (int i = 0; i < 10; ++i) machine::delay_unit();
    EXPECT_EQ(vtest::virtual_us(), 51000u + 10 * machine::kDelayUnitMicros);
    machine::idle();
    EXPECT_EQ(vtest::virtual_us(), 52000u + 10 * machine::kDelayUnitMicros);
}

TEST_F(HeadlessClock, PausesOfALongOperationCountTowardsAWait) {
    vtest::boot("wait 100\nkey a\n", true);
    EXPECT_FALSE(machine::console_key_waiting());  // 1 ms: the wait begins
    for (int i = 0; i < 10; ++i) machine::delay_unit();
    EXPECT_FALSE(machine::console_key_waiting()) << "95 ms of the 100 have passed";
    machine::delay_unit();
    EXPECT_TRUE(machine::console_key_waiting());
}

TEST_F(HeadlessClock, TimeOfDayStartsAtTenAndFollowsTheClock) {
    vtest::boot("", true);
    uint32_t seconds = 0;
    uint16_t ms = 0;
    machine::time_of_day(&seconds, &ms);
    EXPECT_EQ(seconds, 10u * 3600);
    EXPECT_EQ(ms, 0);
    for (int i = 0; i < 200; ++i) machine::delay_unit();  // 1880 ms
    machine::time_of_day(&seconds, &ms);
    EXPECT_EQ(seconds, 10u * 3600 + 1);
    EXPECT_EQ(ms, 880);
}

// Script lines that choose a menu item with the mouse, as a person would:
// over the title, down to the item, a click.
std::string choose_line(int title_x, int item) {
    const std::string x = std::to_string(title_x);
    const std::string y = std::to_string(22 + 9 * item);
    return "move " + x + " 13\nmove " + x + " " + y + "\nclick " + x + " " + y + "\n";
}

// What a run left for a person to see and for the printer: its end, the
// virtual clock and the host's counts, the screenshots, the printer bytes,
// the screen and the data at the end.
struct RunSeen {
    int status = -1;
    uint64_t clock_us = 0;
    uint64_t queries = 0;
    uint64_t idles = 0;
    uint64_t delays = 0;
    uint64_t bells = 0;
    uint64_t passed = 0;
    std::vector<std::string> shots;
    std::string printed;
    std::vector<uint8_t> screen;
    long values = 0;
};

RunSeen run_seen(const std::string& script, bool mouse, bool pass, const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string text;
    int shots = 0;
    // Every `shot` line of the script names a file of the run's folder.
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        text += line;
        if (line == "shot") {
            text += ' ';
            text += (dir / (std::to_string(shots++) + ".png")).string();
        }
        text += '\n';
    }
    vtest::boot(text, mouse);
    vtest::host().pass_turns(pass);
    RunSeen seen;
    seen.status = vtest::run_program(VELDRIX_SOURCE_DIR "/samples/measurements.txt");
    seen.clock_us = vtest::virtual_us();
    seen.queries = vtest::host().input_queries();
    seen.idles = vtest::host().idle_calls();
    seen.delays = vtest::host().delay_units();
    seen.bells = vtest::host().bells();
    seen.passed = vtest::host().turns_passed();
    for (int i = 0; i < shots; ++i)
        seen.shots.push_back(read_file(dir / (std::to_string(i) + ".png")));
    seen.printed = machine::printer_captured();
    seen.screen.resize(static_cast<size_t>(machine::kScreenWidth) * machine::kScreenHeight);
    machine::snapshot(seen.screen.data());
    seen.values = raw_count(raw_list);
    return seen;
}

TEST_F(HeadlessClock, AWaitPassesTheTurnsOfAWaitingLoopAtOnceAndTheRunIsTheSame) {
    const std::string menu = choose_line(20, 0);
    const std::string histogram = "idle\n" + choose_line(80, 0) + "idle\n";
    const std::string weibull = histogram + choose_line(140, 14);
    const std::string laserjet = choose_line(320, 0) + "wait 100\ntype hplasjet\nkey Esc\nidle\n";
    struct Case {
        const char* what;
        std::string script;
        bool mouse;
        bool passes;  // whether turns can be passed at all
        bool prints = false;
    };
    const Case cases[] = {
        {"the main loop", "idle\nwait 600000\nshot\nmove 80 13\nidle\nshot\n", true, true},
        {"a menu held open",
         "idle\nmove 80 13\nidle\nwait 123457\nshot\nmove 80 40\nwait 99\nshot\n", true, true},
        // The mark of the field editor blinks in every turn: a shot after
        // the wait catches it where the whole run would have.
        {"a dialog's blinking mark",
         "idle\n" + menu +
             "idle\nwait 300\nidle\nwait 300001\nshot\nwait 7\nshot\nwait 250013\nshot\n" +
             "type x\nshot\nkey Esc\nidle\nshot\n",
         true, true},
        {"a message box",
         "idle\n" + menu + "wait 100\ntype nothing.dat\nkey Esc\nidle\nwait 400003\nshot\n" +
             "click 320 115\nidle\nshot\n",
         true, true},
        {"the keyboard's main loop and dialog",
         "idle\nwait 300011\nkey Home\nwait 200003\nshot\nkey Enter\nwait 300\nidle\n"
         "wait 111111\nshot\nkey Esc\nidle\nshot\n",
         false, true},
        // Work that polls runs on through a wait, query by query; its
        // Cancel comes at the same point.
        {"the Weibull iteration cancelled", weibull + "wait 61\nkey Esc\nwait 300007\nshot\nidle\n",
         true, true},
        {"the Weibull iteration to its end", weibull + "wait 300007\nshot\nidle\nshot\n", true,
         true},
        {"a print cancelled",
         "idle\n" + laserjet + choose_line(20, 2) + "wait 1501\nkey Esc\nwait 200003\nshot\n", true,
         true, true},
        {"a print to its end",
         "idle\n" + laserjet + choose_line(20, 2) + "wait 500009\nshot\nidle\n", true, true, true},
        {"waits too short to pass a turn", "idle\nwait 1\nwait 2\nwait 3\nshot\n", true, false},
    };
    const fs::path dir = scratch_dir("passed-turns");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunSeen every = run_seen(c.script, c.mouse, false, dir / "every");
        const RunSeen passed = run_seen(c.script, c.mouse, true, dir / "passed");
        EXPECT_EQ(every.status, 255);
        EXPECT_EQ(every.passed, 0u);
        EXPECT_EQ(!every.printed.empty(), c.prints);
        EXPECT_EQ(passed.passed > 0, c.passes) << passed.passed;
        EXPECT_EQ(passed.status, every.status);
        EXPECT_EQ(passed.clock_us, every.clock_us);
        EXPECT_EQ(passed.queries, every.queries);
        EXPECT_EQ(passed.idles, every.idles);
        EXPECT_EQ(passed.delays, every.delays);
        EXPECT_EQ(passed.bells, every.bells);
        EXPECT_EQ(passed.values, every.values);
        EXPECT_EQ(passed.printed, every.printed);
        EXPECT_EQ(vtest::count_differences(passed.screen, every.screen), 0);
        ASSERT_EQ(passed.shots.size(), every.shots.size());
        for (size_t i = 0; i < every.shots.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(every.shots[i].empty());
            EXPECT_EQ(passed.shots[i], every.shots[i]);
        }
    }
}

class HeadlessShots : public vtest::Context {};

TEST_F(HeadlessShots, ShotsShowTheScreenInThePaletteAndRepeatExactly) {
    fs::path dir = scratch_dir("shots");
    const std::string a = (dir / "a.png").string();
    const std::string b = (dir / "b.png").string();
    vtest::boot("shot " + a + "\nshot " + b + "\n", true);
    // Every colour on the screen, in stripes, and the pointer shown (it is
    // never part of a screenshot).
    for (int y = 0; y < machine::kScreenHeight; ++y) {
        for (int x = 0; x < machine::kScreenWidth; ++x) {
            machine::set_pixel(x, y, static_cast<uint8_t>((x / 40 + y) % 16));
        }
    }
    machine::MouseRegisters show{1, 0, 0, 0};
    machine::mouse_interrupt(show);
    ASSERT_TRUE(machine::pointer_visible());
    vtest::host().input_query();
    vtest::host().input_query();

    std::vector<uint8_t> expected(machine::kScreenWidth * machine::kScreenHeight);
    machine::snapshot(expected.data());
    std::vector<uint8_t> got;
    int w = 0;
    int h = 0;
    std::string error;
    ASSERT_TRUE(vhost::read_indexed_png(a, &got, &w, &h, &error)) << error;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 350);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(read_file(a), read_file(b));
}

TEST_F(HeadlessShots, AShotThatCannotBeWrittenDoesNotStopTheScript) {
    vtest::boot("shot /nonexistent-dir/x.png\nkey a\n", true);
    EXPECT_FALSE(machine::console_key_waiting());
    EXPECT_TRUE(machine::console_key_waiting());
}

TEST_F(HeadlessShots, ThePaletteIsTheEgaDefault) {
    struct Case {
        int index;
        vhost::Rgb rgb;
    };
    const Case cases[] = {
        {0, {0x00, 0x00, 0x00}},  {1, {0x00, 0x00, 0xAA}},  {2, {0x00, 0xAA, 0x00}},
        {3, {0x00, 0xAA, 0xAA}},  {4, {0xAA, 0x00, 0x00}},  {5, {0xAA, 0x00, 0xAA}},
        {6, {0xAA, 0x55, 0x00}},  {7, {0xAA, 0xAA, 0xAA}},  {8, {0x55, 0x55, 0x55}},
        {9, {0x55, 0x55, 0xFF}},  {10, {0x55, 0xFF, 0x55}}, {11, {0x55, 0xFF, 0xFF}},
        {12, {0xFF, 0x55, 0x55}}, {13, {0xFF, 0x55, 0xFF}}, {14, {0xFF, 0xFF, 0x55}},
        {15, {0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(vhost::kEgaPalette[static_cast<size_t>(c.index)], c.rgb);
        EXPECT_EQ(vhost::palette_index(c.rgb), c.index);
    }
    EXPECT_EQ(vhost::palette_index({0x01, 0x00, 0x00}), -1);
    EXPECT_EQ(vhost::palette_index({0xAA, 0xAA, 0x00}), -1) << "brown is AA5500, not AAAA00";
}

}  // namespace

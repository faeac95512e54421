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
#include "host/common/screen_png.h"
#include "host/headless/script_runner.h"
#include "machine/machine.h"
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

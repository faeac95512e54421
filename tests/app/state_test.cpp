// The application state, its initialisation and the way out of the program.

#include "core/state.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "app/program.h"
#include "machine/machine.h"
#include "support/context.h"
#include "support/harness.h"

namespace {

class InitProgram : public vtest::Context {};

// The state is global, so the second pass starts on whatever the first one left behind, including
// a generator that has already given a draw. Both passes must still end in the same initial state,
// apart from the mouse flag.
TEST_F(InitProgram, SetsTheInitialState) {
    for (bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "with a mouse" : "without a mouse");
        vtest::boot("", mouse);
        // Leave traces that the initialisation has to clear.
        set_field_text(file_name, "old.dat");
        set_field_text(bins_text, "7");
        fit_table.mse[3] = 0.5;
        vtest::init();

        struct Field {
            int index;
            const char* text;
        };
        // The array is sized by NUM_FIELD_TEXTS, so a field added without a row here leaves a
        // zeroed row with a null text, and the string comparison below fails for it. Surplus rows
        // do not compile.
        const Field expected[NUM_FIELD_TEXTS] = {
            {FT_FILE_NAME, ""},
            {FT_SCALE_MIN_X, ""},
            {FT_SCALE_MAX_X, ""},
            {FT_SCALE_MIN_Y, ""},
            {FT_SCALE_MAX_Y, ""},
            {FT_BINS, "20"},
            {FT_GRAPH_TITLE, ""},
            {FT_GRAPH_SUBTITLE, ""},
            {FT_X_LABEL, ""},
            {FT_Y_LABEL, ""},
            {FT_PRINTER, ""},
            {FT_RANGE_MIN, ""},
            {FT_RANGE_MAX, ""},
            {FT_MEDIAN, ""},
            {FT_LOWER_POINT, ""},
            {FT_UPPER_POINT, ""},
            {FT_SEED, "0"},
            {FT_WEIBULL_B, "1.0"},
            {FT_WEIBULL_LIMIT, "0.000001"},
        };
        for (const Field& f : expected) {
            EXPECT_STREQ(field_text[f.index], f.text) << "field " << f.index;
        }
        // Types count from 1, so the loop includes NUM_DIST_TYPES itself. Entry 0 is left out
        // because it does not get the -1.0: ResetState expects 0.0 there.
        for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
            EXPECT_EQ(fit_table.mse[t], -1.0) << "type " << t;
            EXPECT_EQ(fit_table.mag[t], 0.0);
            EXPECT_EQ(fit_table.p1[t], 0.0);
            EXPECT_EQ(fit_table.p2[t], 0.0);
            EXPECT_EQ(fit_table.p3[t], 0.0);
            EXPECT_EQ(fit_table.fitted[t], 0.0);
        }
        EXPECT_EQ(random_seed, 0);
        EXPECT_EQ(rand_draw(), 38) << "the generator starts from seed 0";
        EXPECT_EQ(auto_scale, 255);
        EXPECT_EQ(printer_type, 0);
        EXPECT_EQ(last_numbins, 0);
        EXPECT_EQ(save_stack, nullptr);
        EXPECT_EQ(raw_list, nullptr);
        EXPECT_EQ(freq_dist, nullptr);
        EXPECT_EQ(pointer_x, 0);
        EXPECT_EQ(pointer_y, 0);
        // Flags in this state are 255 for yes and 0 for no, so comparing them with true or 1 would
        // fail.
        EXPECT_EQ(mouse_present, mouse ? 255 : 0);

        EXPECT_EQ(machine::video_mode(), machine::kModeEga16);
        EXPECT_EQ(video_config.num_xpixels, 640);
        EXPECT_EQ(video_config.num_ypixels, 350);
        // The logical origin lies at the middle of the 640 by 350 screen, counted from 0: 640 / 2
        // - 1 = 319 and 350 / 2 - 1 = 174.
        machine::LogicalPoint origin = machine::physical_to_logical(319, 174);
        EXPECT_EQ(origin.x, 0);
        EXPECT_EQ(origin.y, 0);

        // The cast comes before the multiplication so that the product is 32 bits wide: 640 KB
        // would be 655360 bytes, far beyond 16 bits. Free memory is counted in paragraphs of 16
        // bytes.
        EXPECT_EQ(mem_total, static_cast<int32_t>(machine::bios_memory_kb()) * 1024);
        EXPECT_EQ(mem_free, static_cast<int32_t>(machine::largest_free_paragraphs()) * 16);
        EXPECT_EQ(mem_used_at_start, mem_total - mem_free);
        EXPECT_EQ(alloc_count, 0);
    }
}

TEST_F(InitProgram, BlankCellsAreEightySolidBlocks) {
    EXPECT_EQ(std::strlen(blank_cells), 80u);
    // The cast matters where char is signed: the byte 0x80 would then read as -128 and never equal
    // 128.
    for (int i = 0; i < 80; ++i) EXPECT_EQ(static_cast<uint8_t>(blank_cells[i]), 0x80) << i;
}

TEST_F(InitProgram, DelayCalibration) {
    // 300000 divided by the milliseconds the count of 32000 took, truncated;
    // a count that takes no time, a quotient beyond 16 bits, or a clock that
    // runs backwards over midnight gives the largest count.
    constexpr uint64_t kDayMs = 24ull * 60 * 60 * 1000;
    struct Case {
        uint64_t start_ms;
        uint64_t step_ms;
        uint16_t expected;
    };
    // 300000 / 7 = 42857.1 is cut to 42857, while 300000 / 4 = 75000 does not fit 16 bits and
    // gives 65535. In the 0.998 s row the milliseconds alone fall from 998 to 3, so the right 5 ms
    // comes out only if the seconds are counted too. In the last row the second reading is smaller
    // than the first.
    const Case cases[] = {
        {36'000'000, 0, 65535}, {36'000'000, 1, 65535}, {36'000'000, 4, 65535},
        {36'000'000, 5, 60000}, {36'000'000, 7, 42857}, {36'000'000, 1000, 300},
        {36'000'998, 5, 60000},  // 0.998 s to 1.003 s: seconds and milliseconds combine
        {kDayMs - 1, 2, 65535},  // the day rolls over between the readings
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start_ms << " step " << c.step_ms);
        vtest::boot("", false);
        {
            // A time of day that moves by a fixed step at every reading, so
            // that the delay calibration sees a known elapsed time.
            vtest::Watch clock(vtest::Watch::User::None);
            clock.clock(c.start_ms, c.step_ms);
            // init_program is called directly because its result is part of the check: 255 for
            // success, 0 when the graphics mode is missing, as the next test shows.
            EXPECT_EQ(init_program(), 255);
        }
        EXPECT_EQ(delay_count, c.expected);
    }
}

TEST_F(InitProgram, ReportsADisplayWithoutTheGraphicsMode) {
    vtest::boot("", true);
    machine::set_mode_available(false);
    // The capture has to begin before init_program writes its message. Reading it back below also
    // ends the capture.
    testing::internal::CaptureStderr();
    EXPECT_EQ(init_program(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n\aEGA graphics mode not supported.");
    EXPECT_EQ(machine::console_bell_count(), 1u);
}

class QuitProgram : public vtest::Context {};

TEST_F(QuitProgram, RestoresTheDisplayAndEndsWith255) {
    vtest::boot("", true);
    vtest::init();
    // Leave the controller as a glyph writer would.
    machine::out_port(machine::kGcIndexPort, machine::GC_SET_RESET);
    // Each register takes two writes, its number to the index port and then its value to the data
    // port, so the pairs must stay in this order. The values all differ from the ones expected
    // after quitting; otherwise the checks would pass without any restoring.
    machine::out_port(machine::kGcDataPort, 14);
    machine::out_port(machine::kGcIndexPort, machine::GC_ENABLE_SET_RESET);
    machine::out_port(machine::kGcDataPort, 0x0F);
    machine::out_port(machine::kGcIndexPort, machine::GC_DATA_ROTATE);
    machine::out_port(machine::kGcDataPort, machine::kFuncXor);
    machine::out_port(machine::kGcIndexPort, machine::GC_BIT_MASK);
    machine::out_port(machine::kGcDataPort, 0x0F);

    // quit_program ends the program instead of returning, so it runs inside status_of, which hands
    // back the exit status and lets the test go on to inspect the display.
    EXPECT_EQ(vtest::status_of([] { quit_program(); }), 255);
    // With set/reset still enabled, the controller would put the set/reset colour in place of the
    // data written, and a bit mask other than 0xFF would keep some of each byte's eight pixels
    // from changing.
    EXPECT_EQ(machine::gc_register(machine::GC_SET_RESET), 0);
    EXPECT_EQ(machine::gc_register(machine::GC_ENABLE_SET_RESET), 0);
    EXPECT_EQ(machine::gc_register(machine::GC_DATA_ROTATE), 0);
    EXPECT_EQ(machine::gc_register(machine::GC_BIT_MASK), 0xFF);
    EXPECT_EQ(machine::video_mode(), machine::kModeDefault);
}

class RandomGenerator : public vtest::Context {};

TEST_F(RandomGenerator, SequencesRestartWithTheirSeed) {
    // Seed 1 gives the classic sequence of this linear congruential
    // generator (the C library rand() of the PC compilers).
    struct Case {
        uint16_t seed;
        int16_t draws[5];
    };
    // The draws agree with state = state * 214013 + 2531011, of which bits 16 to 30 are returned.
    // From seed 0 the state becomes 2531011, and 2531011 / 65536 gives 38.
    const Case cases[] = {
        {0, {38, 7719, 21238, 2437, 8855}},
        {1, {41, 18467, 6334, 26500, 19169}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        // The second round seeds again after five draws, so it fails if anything of the earlier
        // sequence survives rand_seed.
        for (int round = 0; round < 2; ++round) {
            rand_seed(c.seed);
            for (int16_t expected : c.draws) EXPECT_EQ(rand_draw(), expected);
        }
    }
    // Every draw stays within 0 to 32767, whatever the seed.
    rand_seed(0xFFFF);
    // ASSERT stops at the first bad draw instead of reporting up to 2000 of them. A draw whose top
    // bit was not masked off would show up as a negative int16_t.
    for (int i = 0; i < 2000; ++i) {
        int16_t d = rand_draw();
        ASSERT_GE(d, 0);
        ASSERT_LE(d, 32767);
    }
}

TEST_F(RandomGenerator, SeedFieldKeepsItsLow16Bits) {
    // The seed is a 16-bit setting: a text beyond that range wraps into it
    // (it neither saturates nor is refused), and a text without digits is 0.
    struct Case {
        const char* text;
        int16_t seed;
    };
    // 70000 - 65536 = 4464, and 32768 becomes -32768. The eleven-digit text gives -1, not the
    // -6145 of its own low 16 bits, so a number that large does not simply wrap. Leading blanks
    // are skipped and the first character that is no digit ends the number.
    const Case cases[] = {
        {"0", 0},      {"5", 5},      {"-1", -1},      {"32767", 32767},  {"32768", -32768},
        {"65535", -1}, {"65536", 0},  {"70000", 4464}, {"-32769", 32767}, {"99999999999", -1},
        {"abc", 0},    {"  12x", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        set_field_text(seed_text, c.text);
        EXPECT_EQ(seed_from_text(), c.seed);
    }
    // The last text tried would otherwise stay in the global seed field for later code.
    reset_state();
}

class AllocAccount : public vtest::Context {};

TEST_F(AllocAccount, MovesBothFigures) {
    struct Case {
        const char* what;
        int32_t free_before, count_before;
        int32_t bytes;
        int16_t direction;
        int32_t free_after, count_after;
    };
    // An allocation of 100 moves free from 1000 to 900 and the count from 0 to 100; a release does
    // the reverse. Signed overflow is undefined in C++, so the wrapping row holds only if the sums
    // are made in a way that defines it.
    const Case cases[] = {
        {"allocation", 1000, 0, 100, 0, 900, 100},
        {"release", 900, 100, 100, 1, 1000, 0},
        {"any non-zero direction releases", 900, 100, 40, -3, 940, 60},
        {"figures may run negative", 10, 0, 50, 0, -40, 50},
        {"release of more than allocated", 0, 10, 30, 1, 30, -20},
        // No checks: the figures wrap instead of overflowing.
        {"wraps at the top", INT32_MIN, INT32_MAX, 1, 0, INT32_MAX, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mem_free = c.free_before;
        alloc_count = c.count_before;
        EXPECT_EQ(alloc_account(c.bytes, c.direction), 255);
        EXPECT_EQ(mem_free, c.free_after);
        EXPECT_EQ(alloc_count, c.count_after);
    }
    // An allocation and the release of the same size leave both as they were.
    mem_free = 5000;
    alloc_count = 12;
    alloc_account(333, 0);
    alloc_account(333, 1);
    EXPECT_EQ(mem_free, 5000);
    EXPECT_EQ(alloc_count, 12);
}

class SysAlloc : public vtest::Context {};

TEST_F(SysAlloc, ReportsEveryBlockAndNothingOnFailure) {
    vtest::boot("", false);
    vtest::init();
    // The free figure depends on the machine's memory, so the checks compare with this starting
    // value rather than a fixed number.
    const int32_t free0 = mem_free;
    void* block = sys_alloc(200);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(alloc_count, 200);
    EXPECT_EQ(mem_free, free0 - 200);
    // The caller passes the size again on release; a different size here would leave the two
    // figures off balance.
    sys_release(block, 200);
    EXPECT_EQ(alloc_count, 0);
    EXPECT_EQ(mem_free, free0);

    machine::mem_fail_after(0);
    EXPECT_EQ(sys_alloc(64), nullptr);
    EXPECT_EQ(alloc_count, 0);
    EXPECT_EQ(mem_free, free0);
    EXPECT_EQ(machine::console_bell_count(), 0u) << "the bell is the caller's";
    // A caller may pass on the null of a failed allocation with its size, and the figures stay
    // put, since the failure was never counted.
    sys_release(nullptr, 64);
    EXPECT_EQ(alloc_count, 0) << "releasing nothing accounts nothing";
}

class FieldText : public vtest::Context {};

TEST_F(FieldText, KeepsAsMuchAsTheFieldHolds) {
    // Every text holds 80 characters but the file name, which holds a whole
    // path as long as the system takes one.
    struct Case {
        char* field;
        char* neighbour;
        std::string text;
        std::string expected;
    };
    const std::string eighty(80, 'x');
    const std::string path(FILE_NAME_LEN, 'p');
    // 82 characters are cut to the first 80 in a title, while 100 fit whole in the file name.
    // Texts of exactly the limit and two beyond it catch a cut that is off by one.
    const Case cases[] = {
        {graph_title, graph_subtitle, "", ""},
        {graph_title, graph_subtitle, "data.txt", "data.txt"},
        {graph_title, graph_subtitle, eighty, eighty},
        {graph_title, graph_subtitle, eighty + "yz", eighty},
        {graph_title, graph_subtitle, std::string(100, 'q'), std::string(80, 'q')},
        {file_name, scale_min_x, std::string(100, 'q'), std::string(100, 'q')},
        {file_name, scale_min_x, path, path},
        {file_name, scale_min_x, path + "yz", path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.text.size()) + " characters");
        set_field_text(c.neighbour, "keep");
        // Filling the whole field with '#' removes every old terminator, so the comparison passes
        // only if set_field_text writes its own, even for an empty text.
        std::memset(c.field, '#', c.field == file_name ? FILE_NAME_SIZE : FIELD_TEXT_SIZE);
        set_field_text(c.field, c.text.c_str());
        EXPECT_EQ(std::string(c.field), c.expected);
        // The neighbouring field is untouched by a long text.
        EXPECT_STREQ(c.neighbour, "keep");
    }
    // A field may be set from a later part of itself.
    set_field_text(file_name, "abcdef");
    // Source and destination overlap here, so the copy must cope with that; a plain strcpy or
    // memcpy has no defined result.
    set_field_text(file_name, file_name + 2);
    EXPECT_STREQ(file_name, "cdef");
    reset_state();
}

class ResetState : public vtest::Context {};

TEST_F(ResetState, PutsEveryVariableBack) {
    vtest::boot("", true);
    vtest::init();
    // Each variable gets a value other than its default, since one left at the default would pass
    // the checks below even if reset_state skipped it. A new state variable needs a line here and
    // a check below.
    set_field_text(graph_title, "Title");
    set_field_text(bins_text, "33");
    fit_table.mse[5] = 2.0;
    fit_table.p1[5] = 1.5;
    auto_scale = 0;
    printer_type = 2;
    random_seed = 9;
    custom_points[10] = 4.0;
    custom_count = 10;
    last_numbins = 12;
    pointer_x = 5;
    mouse_present = 255;
    alloc_count = 99;
    // This draw moves the generator on, so that the final check for 38, the first draw of seed 0,
    // proves that reset_state restarts it. Without the restart 7719 would come next.
    rand_draw();
    reset_state();
    EXPECT_STREQ(graph_title, "");
    EXPECT_STREQ(bins_text, "20");
    EXPECT_STREQ(seed_text, "0");
    EXPECT_STREQ(weibull_b_text, "1.0");
    EXPECT_STREQ(weibull_limit_text, "0.000001");
    EXPECT_EQ(fit_table.mse[5], -1.0);
    EXPECT_EQ(fit_table.p1[5], 0.0);
    EXPECT_EQ(fit_table.mse[0], 0.0);
    EXPECT_EQ(auto_scale, 255);
    EXPECT_EQ(printer_type, 0);
    EXPECT_EQ(random_seed, 0);
    EXPECT_EQ(custom_points[10], 0.0);
    EXPECT_EQ(custom_count, 0);
    EXPECT_EQ(last_numbins, 0);
    EXPECT_EQ(pointer_x, 0);
    // The reset gives 0 although the machine was booted with a mouse: finding the mouse belongs to
    // the initialisation, not to reset_state.
    EXPECT_EQ(mouse_present, 0);
    EXPECT_EQ(alloc_count, 0);
    EXPECT_EQ(rand_draw(), 38);
}

}  // namespace

// The way in and the way out of the program: init_program sets up the
// application state, the display and the mouse; quit_program puts the
// display back and ends the run; reset_state puts every layer's state back
// for a fresh start (tests).

#include <cstdint>
#include <cstdio>

#include "app/program.h"
#include "core/numconv.h"
#include "core/state.h"
#include "data/blocks.h"
#include "data/columns.h"
#include "gfx/pointer.h"
#include "gfx/text.h"
#include "machine/clock.h"
#include "machine/console.h"
#include "machine/display.h"
#include "machine/host.h"
#include "machine/memory.h"
#include "ui/menu.h"

namespace {

// Milliseconds between two readings of the time of day.
int64_t elapsed_ms(uint32_t s0, uint16_t ms0, uint32_t s1, uint16_t ms1) {
    return (static_cast<int64_t>(s1) - static_cast<int64_t>(s0)) * 1000 +
           static_cast<int64_t>(ms1) - static_cast<int64_t>(ms0);
}

// Times an empty count to 32000 against the clock.  A count that finishes
// within one tick of the clock (every modern machine does), or one that runs
// backwards over midnight, gives no usable quotient; the largest count is
// used then.  Pauses are timed by the machine's delay unit in any case.
uint16_t calibrate_delay() {
    uint32_t s0 = 0;
    uint16_t ms0 = 0;
    machine::time_of_day(&s0, &ms0);
    volatile uint32_t counter = 0;
    while (counter < 32000) counter = counter + 1;
    uint32_t s1 = 0;
    uint16_t ms1 = 0;
    machine::time_of_day(&s1, &ms1);

    int64_t elapsed = elapsed_ms(s0, ms0, s1, ms1);
    if (elapsed <= 0) return 65535;
    double quotient = 300000.0 / static_cast<double>(elapsed);
    uint16_t count = 65535;
    if (quotient <= 65535.0) trunc_u16(quotient, &count);
    return count;
}

}  // namespace

int16_t init_program() {
    mem_total = static_cast<int32_t>(machine::bios_memory_kb()) * 1024;
    // The failed request for 65535 paragraphs reports the largest free block.
    mem_free = static_cast<int32_t>(machine::largest_free_paragraphs()) * 16;
    mem_used_at_start = mem_total - mem_free;

    set_field_text(file_name, "");
    set_field_text(current_file, "");
    std::snprintf(bins_text, FIELD_TEXT_SIZE, "%d", 20);
    set_field_text(weibull_b_text, "1.0");
    set_field_text(weibull_limit_text, "0.000001");
    set_field_text(seed_text, "0");

    random_seed = seed_from_text();
    rand_seed(static_cast<uint16_t>(random_seed));

    for (int t = 1; t <= NUM_DIST_TYPES; ++t) fit_table.mse[t] = -1.0;

    if (machine::set_video_mode(machine::kModeEga16) == 0) {
        machine::console_write("\n\aEGA graphics mode not supported.");
        return 0;
    }
    machine::get_video_config(&video_config);
    if (machine::set_active_page(0) < 0) {
        machine::console_write("\n\a_setactivepage() returned negative.");
        return 0;
    }
    if (machine::set_visual_page(0) < 0) {
        machine::console_write("\n\a_setvisualpage() returned negative.");
        return 0;
    }
    machine::set_logical_origin(static_cast<int16_t>(video_config.num_xpixels / 2 - 1),
                                static_cast<int16_t>(video_config.num_ypixels / 2 - 1));
    save_stack = nullptr;
    delay_count = calibrate_delay();
    mouse_detect();
    return 255;
}

void quit_program() {
    // The same default write state of the graphics controller as ega_reset.
    ega_reset();
    machine::set_video_mode(machine::kModeDefault);
    machine::terminate(255);
}

void reset_state() {
    reset_core_state();
    reset_message_counts();
    hl_title = -1;
    hl_menu = -1;
    hl_item = -1;
    kb_menu = nullptr;
    kb_item = nullptr;
    // The record pools of the lists forget their blocks with the lists:
    // the machine's reset reclaims the memory itself.  Their counts of
    // changes go on, so that nothing kept about a list of before holds.
    raw_node_pool = {nullptr, nullptr, raw_node_pool.changes + 1};
    freq_bin_pool = {nullptr, nullptr, freq_bin_pool.changes + 1};
    set_data_column(0, nullptr, 0);
}

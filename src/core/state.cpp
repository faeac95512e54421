// The application state: the definitions of every program-wide variable
// with its initial value, and the small services every part of the program
// leans on (field texts, allocation with its account, the bell, the delay
// unit and the pseudo-random generator).

#include "core/state.h"

#include <cstring>

#include "core/numconv.h"
#include "machine/clock.h"
#include "machine/console.h"
#include "machine/memory.h"

namespace {

// The generator's 32-bit state; seeding sets it to the zero-extended seed.
uint32_t rand_state = 0;

// Field texts as they stand before any dialog has edited them.
void set_default_field_texts() {
    std::memset(file_name_store, 0, sizeof file_name_store);
    std::memset(short_text_store, 0, sizeof short_text_store);
    std::memset(current_file, 0, sizeof current_file);
    std::strcpy(bins_text, "20");
    std::strcpy(seed_text, "0");
    std::strcpy(weibull_b_text, "1.0");
    std::strcpy(weibull_limit_text, "0.000001");
}

// A fit table with no fits: every entry 0 except the mse, which is -1 for
// every distribution type.
void set_empty_fit_table() {
    std::memset(&fit_table, 0, sizeof fit_table);
    for (int t = 1; t <= NUM_DIST_TYPES; ++t) fit_table.mse[t] = -1.0;
}

}  // namespace

// ---- display and windows ---------------------------------------------------
machine::VideoConfig video_config = {};
window* graph_window = nullptr;
window* info_window = nullptr;
window* param_window = nullptr;
window* title_window = nullptr;
window* xlabel_window = nullptr;
window* ylabel_window = nullptr;
window* save_stack = nullptr;
uint16_t delay_count = 0;
const char blank_cells[81] = {
#define VX_B8 '\x80', '\x80', '\x80', '\x80', '\x80', '\x80', '\x80', '\x80'
    VX_B8, VX_B8, VX_B8, VX_B8, VX_B8, VX_B8,
    VX_B8, VX_B8, VX_B8, VX_B8, '\0'
#undef VX_B8
};

// ---- input -------------------------------------------------------------------
int16_t mouse_present = 0;
mouse_words mouse_args = {0, 0, 0, 0};
int16_t pointer_x = 0;
int16_t pointer_y = 0;
menubar* main_menubar = nullptr;
dialog* dialog_list = nullptr;

// ---- data, fits and settings --------------------------------------------------
raw_node* raw_list = nullptr;
struct freq_dist* freq_dist = nullptr;
int16_t last_numbins = 0;
fit_table_rec fit_table = {
    {},
    {},
    {},
    {},
    {0.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0,
     -1.0, -1.0, -1.0},
    {},
};
int16_t auto_scale = 255;
int16_t random_seed = 0;
int16_t printer_type = 0;
double custom_points[NUM_CUSTOM_POINTS] = {};
int16_t custom_count = 0;

// ---- texts ---------------------------------------------------------------------
// In the order of field_index; the defaults are set again by init_program.
char file_name_store[FILE_NAME_SIZE] = {};
char short_text_store[NUM_FIELD_TEXTS][FIELD_TEXT_SIZE] = {
    "", "", "", "", "", "20", "", "", "", "", "", "", "", "", "", "", "0", "1.0", "0.000001",
};
char* const field_text[NUM_FIELD_TEXTS] = {
    file_name_store,
    short_text_store[FT_SCALE_MIN_X],
    short_text_store[FT_SCALE_MAX_X],
    short_text_store[FT_SCALE_MIN_Y],
    short_text_store[FT_SCALE_MAX_Y],
    short_text_store[FT_BINS],
    short_text_store[FT_GRAPH_TITLE],
    short_text_store[FT_GRAPH_SUBTITLE],
    short_text_store[FT_X_LABEL],
    short_text_store[FT_Y_LABEL],
    short_text_store[FT_PRINTER],
    short_text_store[FT_RANGE_MIN],
    short_text_store[FT_RANGE_MAX],
    short_text_store[FT_MEDIAN],
    short_text_store[FT_LOWER_POINT],
    short_text_store[FT_UPPER_POINT],
    short_text_store[FT_SEED],
    short_text_store[FT_WEIBULL_B],
    short_text_store[FT_WEIBULL_LIMIT],
};
char current_file[FILE_NAME_SIZE] = {};
char msgbuf[MSGBUF_SIZE] = {};

// ---- memory account -------------------------------------------------------------
int32_t mem_total = 0;
int32_t mem_free = 0;
int32_t mem_used_at_start = 0;
int32_t alloc_count = 0;

size_t field_text_limit(const char* field) {
    return field == file_name || field == current_file ? FILE_NAME_LEN : FIELD_TEXT_LEN;
}

void set_field_text(char* field, const char* text) {
    if (field == nullptr) return;
    if (text == nullptr) text = "";
    const size_t limit = field_text_limit(field);
    size_t n = std::strlen(text);
    if (n > limit) n = limit;
    std::memmove(field, text, n);
    field[n] = '\0';
}

int16_t alloc_account(int32_t bytes, int16_t direction) {
    // Plain 32-bit additions without checks, done in unsigned arithmetic so
    // that figures which run past the range wrap instead of overflowing.
    auto add = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    };
    auto sub = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    };
    if (direction == 0) {
        mem_free = sub(mem_free, bytes);
        alloc_count = add(alloc_count, bytes);
    } else {
        mem_free = add(mem_free, bytes);
        alloc_count = sub(alloc_count, bytes);
    }
    return 255;
}

namespace {
// The account keeps 32-bit figures; a block beyond that range (never asked
// for in practice) is accounted at the largest figure.
int32_t account_size(size_t bytes) {
    return bytes > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(bytes);
}
}  // namespace

void* sys_alloc(size_t bytes) {
    void* block = machine::mem_alloc(bytes);
    if (block != nullptr) alloc_account(account_size(bytes), 0);
    return block;
}

void sys_release(void* block, size_t bytes) {
    if (block == nullptr) return;
    machine::mem_release(block);
    alloc_account(account_size(bytes), 1);
}

void rand_seed(uint16_t seed) {
    rand_state = seed;
}

int16_t rand_draw() {
    rand_state = rand_state * 214013u + 2531011u;
    return static_cast<int16_t>((rand_state >> 16) & 0x7FFFu);
}

int16_t seed_from_text() {
    const auto low = static_cast<uint16_t>(static_cast<uint32_t>(text_to_long(seed_text)));
    return static_cast<int16_t>(low);
}

// The pause itself belongs to the machine: a timer in a window, a step of
// the virtual clock in a headless run, so the pace does not depend on how
// fast the host counts.
void delay_unit() {
    machine::delay_unit();
}

void delay_units(int n) {
    for (int i = 0; i < n; ++i) delay_unit();
}

void bell(int times) {
    for (int i = 0; i < times; ++i) machine::console_write("\a");
}

void reset_core_state() {
    video_config = {};
    graph_window = nullptr;
    info_window = nullptr;
    param_window = nullptr;
    title_window = nullptr;
    xlabel_window = nullptr;
    ylabel_window = nullptr;
    save_stack = nullptr;
    delay_count = 0;

    mouse_present = 0;
    mouse_args = {0, 0, 0, 0};
    pointer_x = 0;
    pointer_y = 0;
    main_menubar = nullptr;
    dialog_list = nullptr;

    raw_list = nullptr;
    freq_dist = nullptr;
    last_numbins = 0;
    set_empty_fit_table();
    auto_scale = 255;
    random_seed = 0;
    printer_type = 0;
    std::memset(custom_points, 0, sizeof custom_points);
    custom_count = 0;

    set_default_field_texts();
    std::memset(msgbuf, 0, sizeof msgbuf);

    mem_total = 0;
    mem_free = 0;
    mem_used_at_start = 0;
    alloc_count = 0;
    rand_seed(0);
}

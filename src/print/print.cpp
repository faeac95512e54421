// Printer selection and the screen dump.
//
// The whole 640 x 350 screen is printed dot for pixel, black and white under
// the ink rule, as HP LaserJet raster rows (one per screen column, rightmost
// first) or as Epson 8-pin bit-image bands (eight screen columns each).  A
// progress box with a bar and a Cancel button sits over the screen while the
// dump runs; the area it covers was saved just before it opened, and the
// dump takes those pixels from the saved copy, so the box never appears on
// paper.
//
//   lookup_printer, prinit      the printer name and the start of a page
//   print_screen                File > Print
//   print_laserjet, print_epson the two dumps, with progress and cancel
//   end_laserjet                the end of a LaserJet page
//   save_area, free_area        the saved screen area beneath the box

#include "print/print.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/colours.h"
#include "core/keys.h"
#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "gfx/axes.h"
#include "gfx/boxes.h"
#include "gfx/pointer.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "gfx/world.h"
#include "machine/console.h"
#include "machine/display.h"
#include "machine/memory.h"
#include "machine/printer.h"

namespace {

constexpr int16_t LASERJET = 1;
constexpr int16_t EPSON = 2;
constexpr uint8_t FORM_FEED = 12;

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 350;
// A LaserJet raster row holds one screen column: 350 dots in 44 bytes, the
// last byte padded with two blank dots.
constexpr int ROW_BYTES = 44;
constexpr int BAND_WIDTH = 8;

// The saved area is exactly the status window of the progress box.
constexpr int16_t AREA_X1 = 184;
constexpr int16_t AREA_Y1 = 100;
constexpr int16_t AREA_X2 = 456;
constexpr int16_t AREA_Y2 = 148;

// The progress box: the status window, which keeps what it covers, and in
// it the bar's window and the Cancel button.
constexpr window_spec STATUS_WINDOW = {.style = WS_TEXT,
                                       .x1 = lx(AREA_X1),
                                       .y1 = ly(AREA_Y1),
                                       .cols = 33,
                                       .rows = 5,
                                       .frame = BOX_FRAME,
                                       .background = BOX_BACKGROUND,
                                       .save_under = 255};
constexpr window_spec BAR_WINDOW = {.style = WS_PLAIN,
                                    .x1 = lx(192),
                                    .y1 = ly(116),
                                    .x2 = lx(384),
                                    .y2 = ly(144),
                                    .frame = PROGRESS_FRAME,
                                    .background = PROGRESS_BACKGROUND,
                                    .save_under = 0};
constexpr window_spec BUTTON_WINDOW = {.style = WS_OVAL,
                                       .x1 = lx(392),
                                       .y1 = ly(122),
                                       .cols = 6,
                                       .rows = 1,
                                       .frame = BUTTON_FRAME,
                                       .background = BUTTON_BACKGROUND,
                                       .save_under = 0};

constexpr const char* STATUS_LINE = "Print Status       Completed   0%";
constexpr uint16_t FIGURE_COL = 29;
constexpr int FIGURE_CELLS = 3;

// The LaserJet page set-up, each command sent as one text: reset, landscape,
// a top margin of one line, 75 dots per inch, the cursor at 688 and 1200
// decipoints, raster graphics from there.
constexpr const char* LASERJET_INIT[] = {
    "\033E",        // reset (octal, so that the E is not read as a hex digit)
    "\x1b&l1O",     // landscape
    "\x1b&l1E",     // top margin of one line
    "\x1b*t75R",    // 75 dots per inch
    "\x1b&a688H",   // horizontal cursor position
    "\x1b&a1200V",  // vertical cursor position
    "\x1b*r1A",     // start raster graphics at the cursor
};
constexpr const char LASERJET_ROW[] = "\x1b*b44W";
constexpr const char LASERJET_END[] = "\x1b*rB";
constexpr const char LASERJET_RESET[] = "\033E";
// Line spacing of 24/216 inch: eight dots of the 1/72-inch pin pitch.
constexpr uint8_t EPSON_INIT[] = {0x1b, '3', 24};
// Single-density bit image of 94 + 256 x 1 = 350 columns.
constexpr uint8_t EPSON_BAND[] = {0x1b, 'K', 94, 1};

// What both dumps share: the windows of the progress box, the saved area
// (screen pixels) and the bar's last position.
struct dump_state {
    window* status;
    window* button;
    window* bar;
    screen_rect cancel;  // the button's rectangle, logical, as the pointer
    int16_t x1, y1, x2, y2;
    const uint8_t* image;
    double previous;
};

dump_state start_dump(window* status, window* button, window* bar, int16_t x1, int16_t y1,
                      int16_t x2, int16_t y2, const uint8_t* image) {
    dump_state d = {};
    d.status = status;
    d.button = button;
    d.bar = bar;
    if (button != nullptr) {
        d.cancel = window_rect(button);
    } else {
        // No button, nothing to click: a rectangle no pointer can be in.
        d.cancel = {1, 1, 0, 0};
    }
    d.x1 = x1 < x2 ? x1 : x2;
    d.x2 = x1 < x2 ? x2 : x1;
    d.y1 = y1 < y2 ? y1 : y2;
    d.y2 = y1 < y2 ? y2 : y1;
    d.image = image;
    d.previous = 0.0;
    return d;
}

// The pixel as it is to be printed: beneath the progress box from the saved
// copy, elsewhere from the screen.
int16_t source_pixel(const dump_state* d, int16_t x, int16_t y) {
    if (d->image != nullptr && x >= d->x1 && x <= d->x2 && y >= d->y1 && y <= d->y2) {
        const long rows = d->y2 - d->y1 + 1;
        return d->image[(d->x2 - x) * rows + (y - d->y1)];
    }
    return screen_pixel(x, y);
}

// One key is read at the start of each unit; only Escape cancels.
bool escape_pressed() {
    if (!machine::console_key_waiting()) return false;
    return machine::console_read_key() == KEY_ESCAPE;
}

bool cancel_clicked(const dump_state* d) {
    return poll_mouse() != 0 && mouse_in_rect(&d->cancel) != 0;
}

// The stream is a file of the host: when it cannot be had or written, the
// user is told why, in the system's words, and the dump stops instead of
// pretending to print.
void report_printer_failure(const char* what) {
    std::string reason;
    (void)machine::printer_take_error(&reason);
    if (reason.empty()) {
        error_boxf("Can't %s printer file %s.", what, machine::printer_path().c_str());
    } else {
        error_boxf("Can't %s printer file %s: %s.", what, machine::printer_path().c_str(),
                   reason.c_str());
    }
}

void report_write_failure() {
    report_printer_failure("write");
}

// Memory too short for the saved area or a window of the progress box: the
// bell has sounded; nothing of the print reaches the printer, and the user
// is told why nothing was printed.
int16_t report_no_memory() {
    machine::printer_drop_page();
    error_box("Not enough memory to print the screen.");
    return 0;
}

bool send(const void* bytes, size_t length) {
    if (machine::printer_write(bytes, length)) return true;
    report_write_failure();
    return false;
}

bool flush_stream() {
    if (machine::printer_flush()) return true;
    report_write_failure();
    return false;
}

// The figure is rewritten only when its rounded value changes; the bar
// grows after every unit.
void show_progress(dump_state* d, int n) {
    const double p = n * 100.0 / SCREEN_WIDTH;
    int16_t figure = 0;
    int16_t shown = 0;
    if (round_i16(p, &figure) != 0 && round_i16(d->previous, &shown) != 0 && figure != shown) {
        char cells[FIGURE_CELLS + 1];
        std::snprintf(cells, sizeof cells, "%.*s", FIGURE_CELLS, blank_cells);
        win_setcursor(d->status, FIGURE_COL, 0);
        eputs_window(d->status, cells, BOX_BACKGROUND, 0);
        std::snprintf(msgbuf, MSGBUF_SIZE, "%3d", figure);
        win_setcursor(d->status, FIGURE_COL, 0);
        eputs_window(d->status, msgbuf, MESSAGE_COLOUR, 0);
    }
    win_rect(d->bar, d->previous, 1.7, p, 2.5, PROGRESS_BAR_COLOUR, 1);
    d->previous = p;
}

uint8_t shift_in(uint8_t byte, int16_t colour) {
    return static_cast<uint8_t>((byte << 1) | (pixel_is_ink(colour) != 0 ? 1 : 0));
}

}  // namespace

int16_t lookup_printer() {
    char name[FIELD_TEXT_SIZE];
    std::snprintf(name, sizeof name, "%.*s", FIELD_TEXT_LEN, printer_text);
    for (char* c = name; *c != '\0'; ++c) {
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    }
    if (std::strcmp(name, "hplasjet") == 0) return LASERJET;
    if (std::strcmp(name, "epson") == 0) return EPSON;
    error_boxf("Printer type %s is not supported.", printer_text);
    return 0;
}

int16_t prinit() {
    if (printer_type == 0) {
        error_boxf("Printer type %s is not supported.", printer_text);
        return 0;
    }
    if (printer_type != LASERJET && printer_type != EPSON) {
        error_boxf("bad printer type = %d in %s.", printer_type, "prinit()");
        return 0;
    }
    // The stream is opened on first use; a file that cannot be had stops
    // the print before anything is shown.
    if (!machine::printer_ready()) {
        report_printer_failure("open");
        return 0;
    }
    if (printer_type == LASERJET) {
        for (const char* command : LASERJET_INIT) {
            if (!send(command, std::strlen(command))) return 0;
        }
        return 255;
    }
    return send(EPSON_INIT, sizeof EPSON_INIT) ? 255 : 0;
}

int16_t end_laserjet() {
    if (!send(LASERJET_END, sizeof LASERJET_END - 1)) return 0;
    if (!send(LASERJET_RESET, sizeof LASERJET_RESET - 1)) return 0;
    return flush_stream() ? 255 : 0;
}

int16_t print_laserjet(window* status, window* button, window* bar, int16_t x1, int16_t y1,
                       int16_t x2, int16_t y2, uint8_t* image) {
    dump_state d = start_dump(status, button, bar, x1, y1, x2, y2, image);
    constexpr size_t HEADER = sizeof LASERJET_ROW - 1;
    uint8_t unit[HEADER + ROW_BYTES];
    std::memcpy(unit, LASERJET_ROW, HEADER);
    int rows_sent = 0;
    for (int x = SCREEN_WIDTH - 1; x >= 0; --x) {
        bool cancelled = escape_pressed();
        uint8_t* row = unit + HEADER;
        uint8_t byte = 0;
        for (int y = 0; y < SCREEN_HEIGHT && !cancelled; ++y) {
            if (cancel_clicked(&d)) {
                cancelled = true;
                break;
            }
            byte =
                shift_in(byte, source_pixel(&d, static_cast<int16_t>(x), static_cast<int16_t>(y)));
            if (y % 8 == 7) {
                row[y / 8] = byte;
                byte = 0;
            }
        }
        if (cancelled) {
            flash_button(button);
            return end_laserjet();
        }
        // The last byte holds only the rows 344 to 349; moved to its top
        // bits, bit 7 of byte k is always the row 8k.
        row[ROW_BYTES - 1] = static_cast<uint8_t>(byte << 2);
        if (!send(unit, sizeof unit)) return 0;
        ++rows_sent;
        show_progress(&d, rows_sent);
    }
    return end_laserjet();
}

int16_t print_epson(window* status, window* button, window* bar, int16_t x1, int16_t y1, int16_t x2,
                    int16_t y2, uint8_t* image) {
    dump_state d = start_dump(status, button, bar, x1, y1, x2, y2, image);
    constexpr size_t HEADER = sizeof EPSON_BAND;
    uint8_t columns[SCREEN_HEIGHT];
    uint8_t unit[HEADER + SCREEN_HEIGHT + 2];
    std::memcpy(unit, EPSON_BAND, HEADER);
    for (int b = 0; b < SCREEN_WIDTH; b += BAND_WIDTH) {
        bool cancelled = escape_pressed();
        for (int y = 0; y < SCREEN_HEIGHT && !cancelled; ++y) {
            if (cancel_clicked(&d)) {
                cancelled = true;
                break;
            }
            uint8_t byte = 0;
            for (int x = b; x < b + BAND_WIDTH; ++x) {
                byte = shift_in(byte,
                                source_pixel(&d, static_cast<int16_t>(x), static_cast<int16_t>(y)));
            }
            columns[y] = byte;
        }
        if (cancelled) {
            flash_button(button);
            if (!send(&FORM_FEED, 1)) return 0;
            return flush_stream() ? 255 : 0;
        }
        // The bottom screen row prints first, at the left of the pass.
        for (int i = 0; i < SCREEN_HEIGHT; ++i) unit[HEADER + i] = columns[SCREEN_HEIGHT - 1 - i];
        unit[HEADER + SCREEN_HEIGHT] = 10;
        unit[HEADER + SCREEN_HEIGHT + 1] = 13;
        if (!send(unit, sizeof unit)) return 0;
        show_progress(&d, b + BAND_WIDTH);
    }
    if (!send(&FORM_FEED, 1)) return 0;
    return flush_stream() ? 255 : 0;
}

int16_t print_screen() {
    if (prinit() == 0) return 0;

    uint8_t* image = nullptr;
    int32_t size = 0;
    if (save_area(lx(AREA_X1), ly(AREA_Y1), lx(AREA_X2), ly(AREA_Y2), &image, &size) == 0) {
        // Without the copy the box would print over the picture beneath it;
        // the print does not start.
        return report_no_memory();
    }

    window* status = win_open(STATUS_WINDOW);
    window* bar = status == nullptr ? nullptr : win_open(BAR_WINDOW);
    window* button = bar == nullptr ? nullptr : win_open(BUTTON_WINDOW);
    if (button == nullptr) {
        // The windows already open go again, the status window last, which
        // puts back the screen beneath the box.
        win_close(&bar);
        win_close(&status);
        free_area(&image, size);
        return report_no_memory();
    }

    eputs_window(status, STATUS_LINE, MESSAGE_COLOUR, 0);
    eputs_window(button, "Cancel", BUTTON_TEXT_COLOUR, 0);
    scale_grafwin(bar, 0.0, 0.0, 100.0, 3.0);
    win_dscales(bar, SCALE_COLOUR, 1);

    mouse_args.func = 4;
    mouse_args.buttons = 0;
    mouse_args.hpos = 440;
    mouse_args.vpos = 116;
    mouse_call();

    int16_t done = 0;
    if (printer_type == LASERJET) {
        done = print_laserjet(status, button, bar, AREA_X1, AREA_Y1, AREA_X2, AREA_Y2, image);
    } else {
        done = print_epson(status, button, bar, AREA_X1, AREA_Y1, AREA_X2, AREA_Y2, image);
    }

    free_area(&image, size);
    win_close(&button);
    win_close(&bar);
    win_close(&status);
    return done;
}

int16_t save_area(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t** image, int32_t* size) {
    mouse_hide();
    const machine::LogicalPoint a = machine::logical_to_physical(x1, y1);
    const machine::LogicalPoint b = machine::logical_to_physical(x2, y2);
    const int16_t left = a.x < b.x ? a.x : b.x;
    const int16_t right = a.x < b.x ? b.x : a.x;
    const int16_t top = a.y < b.y ? a.y : b.y;
    const int16_t bottom = a.y < b.y ? b.y : a.y;
    const int32_t bytes = (int32_t{right} - left + 1) * (int32_t{bottom} - top + 1);
    auto* block = static_cast<uint8_t*>(sys_alloc(static_cast<size_t>(bytes)));
    if (block == nullptr) {
        bell();
        *image = nullptr;
        *size = 0;
        // The pointer comes back: nothing is left drawn or to be drawn.
        mouse_show();
        return 0;
    }
    uint8_t* out = block;
    for (int x = right; x >= left; --x) {
        for (int y = top; y <= bottom; ++y) {
            *out++ = static_cast<uint8_t>(
                screen_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y)));
        }
    }
    *image = block;
    *size = bytes;
    mouse_show();
    return 255;
}

int16_t free_area(uint8_t** image, int32_t size) {
    if (*image != nullptr) sys_release(*image, static_cast<size_t>(size));
    *image = nullptr;
    if (!machine::heap_ok()) {
        bell();
        return 0;
    }
    return 255;
}

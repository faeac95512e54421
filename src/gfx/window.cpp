// The window manager: opening windows of the three styles (with the zoom
// animation of the text styles), clearing them, and closing them through the
// save-under chain that puts back what lay beneath.
//
//   win_open      size checks, record, chain, saved image, animation, frame
//   win_close     restore or blank, release, heap check
//   win_clear     paint the inner area
//   screen_pixel  the video BIOS read of one pixel (screen dump)
//   pixel_is_ink  which colours the screen dump prints
//   no_window     the error box of a call without a window

#include "gfx/window.h"

#include <cstdio>

#include "core/colours.h"
#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "gfx/pointer.h"
#include "machine/display.h"
#include "machine/memory.h"

namespace {

constexpr int MAX_COLS = 79;
constexpr int MAX_ROWS = 42;

bool fits_i16(int v) {
    return v >= INT16_MIN && v <= INT16_MAX;
}

// The outline of the zoom animation: a rectangle, or the ellipse inscribed
// in it for the oval style.
void draw_outline(uint8_t style, int16_t colour, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    machine::set_colour(colour);
    if (style == WS_OVAL) {
        machine::ellipse(machine::Shape::Outline, x1, y1, x2, y2);
    } else {
        machine::rectangle(machine::Shape::Outline, x1, y1, x2, y2);
    }
}

// Grows an outline from the centre of the rectangle to its edges, one delay
// unit per step, so that a box seems to spring out of the screen.
void zoom(uint8_t style, int16_t frame, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    machine::set_solid_fill();
    machine::set_solid_line();
    int w = x2 - x1;
    int h = y2 - y1;
    int dx = 1;
    int dy = 1;
    // The longer side grows faster, so that both reach their edges together.
    if (w > h) {
        int16_t step = 1;
        trunc_i16(static_cast<double>(w) / static_cast<double>(h) + 0.5, &step);
        dx = step;
    } else if (w < h) {
        int16_t step = 1;
        trunc_i16(static_cast<double>(h) / static_cast<double>(w) + 0.5, &step);
        dy = step;
    }
    int cx = x1 + (x2 - x1) / 2;
    int cy = y1 + (y2 - y1) / 2;
    int l = cx;
    int t = cy;
    int r = cx;
    int b = cy;
    auto outline = [&](int16_t colour) {
        draw_outline(style, colour, static_cast<int16_t>(l), static_cast<int16_t>(t),
                     static_cast<int16_t>(r), static_cast<int16_t>(b));
    };
    outline(frame);
    while (l - dx >= x1 && t - dy >= y1) {
        outline(0);
        l -= dx;
        r += dx;
        t -= dy;
        b += dy;
        outline(frame);
        delay_unit();
    }
}

// Takes a window out of the save-under chain wherever it is linked.
void unlink_saved(window* w) {
    if (save_stack == w) {
        save_stack = w->next;
        w->next = nullptr;
        return;
    }
    for (window* p = save_stack; p != nullptr; p = p->next) {
        if (p->next == w) {
            p->next = w->next;
            w->next = nullptr;
            return;
        }
    }
}

}  // namespace

window* win_open(const window_spec& spec) {
    const uint8_t style = spec.style;
    const int16_t x1 = spec.x1;
    const int16_t y1 = spec.y1;
    int16_t x2 = spec.x2;
    int16_t y2 = spec.y2;
    const int16_t cols = spec.cols;
    const int16_t rows = spec.rows;
    const int16_t frame = spec.frame;
    const int16_t background = spec.background;
    const int16_t save_under = spec.save_under;
    if (style == WS_PLAIN) {
        if (!(x1 + 2 < x2 && y1 + 2 < y2)) return nullptr;
    } else if (style == WS_TEXT || style == WS_OVAL) {
        uint16_t ucols = static_cast<uint16_t>(cols);
        uint16_t urows = static_cast<uint16_t>(rows);
        if (ucols < 1 || ucols > MAX_COLS || urows < 1 || urows > MAX_ROWS) return nullptr;
        int right = x1 + 8 * cols + 8;
        int bottom = y1 + 8 * rows + 8;
        // A corner beyond the coordinate range cannot be drawn or saved.
        if (!fits_i16(right) || !fits_i16(bottom)) return nullptr;
        x2 = static_cast<int16_t>(right);
        y2 = static_cast<int16_t>(bottom);
    } else {
        return nullptr;
    }

    window* w = static_cast<window*>(sys_alloc(sizeof(window)));
    if (w == nullptr) {
        bell();
        return nullptr;
    }
    // Every field starts at zero: no chain link, no saved image, no scale.
    *w = window{};

    w->save_under = save_under;
    bool is_base = false;
    if (save_under != 0 && save_stack == nullptr) {
        save_stack = w;
        is_base = true;
    }
    if (save_under != 0 && !is_base) {
        window* last = save_stack;
        while (last->next != nullptr) last = last->next;
        last->next = w;
    }
    w->style = style;

    mouse_hide();

    if (save_under != 0 && !is_base) {
        w->save_x = x1;
        w->save_y = y1;
        w->save_size = machine::image_size(x1, y1, x2, y2);
        if (w->save_size > 0) {
            w->save_image = static_cast<uint8_t*>(sys_alloc(static_cast<size_t>(w->save_size)));
        }
        if (w->save_image == nullptr) {
            bell();
            unlink_saved(w);
            sys_release(w, sizeof(window));
            mouse_show();
            return nullptr;
        }
        // Taken before anything is drawn: it is what the window covers.
        machine::get_image(x1, y1, x2, y2, w->save_image);
    }

    if (style != WS_PLAIN) zoom(style, frame, x1, y1, x2, y2);

    machine::set_solid_fill();
    machine::set_solid_line();
    machine::set_colour(background);
    if (style == WS_OVAL) {
        machine::ellipse(machine::Shape::Filled, x1, y1, x2, y2);
        machine::set_colour(frame);
        machine::ellipse(machine::Shape::Outline, x1, y1, x2, y2);
    } else {
        machine::rectangle(machine::Shape::Filled, x1, y1, x2, y2);
        machine::set_colour(frame);
        machine::rectangle(machine::Shape::Outline, x1, y1, x2, y2);
    }

    if (style == WS_PLAIN) {
        w->left = static_cast<int16_t>(x1 + 1);
        w->top = static_cast<int16_t>(y1 + 1);
        w->right = static_cast<int16_t>(x2 - 1);
        w->bottom = static_cast<int16_t>(y2 - 1);
    } else {
        // One world unit per character cell, as scale_grafwin would set it
        // for this rectangle.
        w->left = x1;
        w->top = y1;
        w->right = x2;
        w->bottom = y2;
        w->wx_min = -1.0;
        w->wy_min = -1.0;
        w->wx_max = cols;
        w->wy_max = rows;
        w->x_per_px = 1.0 / 8.0;
        w->y_per_px = 1.0 / 8.0;
    }
    w->max_col = static_cast<uint16_t>(cols - 1);
    w->max_row = static_cast<uint16_t>(rows - 1);

    mouse_show();
    return w;
}

int16_t win_close(window** place) {
    mouse_hide();
    window* w = place != nullptr ? *place : nullptr;
    if (w != nullptr) {
        if (w == save_stack) {
            // Nothing lies saved beneath the base: its area goes blank.
            machine::set_solid_fill();
            machine::set_solid_line();
            machine::set_colour(SCREEN_BACKGROUND);
            int16_t done = machine::rectangle(
                machine::Shape::Filled, static_cast<int16_t>(w->left - 1),
                static_cast<int16_t>(w->top - 1), static_cast<int16_t>(w->right + 1),
                static_cast<int16_t>(w->bottom + 1));
            if (done == 0) bell(3);
            save_stack = nullptr;
        } else if (w->save_under != 0) {
            // Boxes are closed in the reverse order of opening, so this is
            // the last window of the chain; it is unlinked where it stands
            // all the same, so that a box closed out of order leaves no
            // released record linked behind.
            unlink_saved(w);
            if (w->save_image != nullptr) {
                machine::put_image(w->save_x, w->save_y, w->save_image);
                sys_release(w->save_image, static_cast<size_t>(w->save_size));
                w->save_image = nullptr;
            }
        }
        sys_release(w, sizeof(window));
        if (!machine::heap_ok()) bell();
    }
    if (place != nullptr) *place = nullptr;
    mouse_show();
    return 255;
}

int16_t win_clear(window* w, int16_t colour) {
    if (w == nullptr) return 0;
    int16_t x1 = w->left;
    int16_t y1 = w->top;
    int16_t x2 = w->right;
    int16_t y2 = w->bottom;
    if (w->style != WS_PLAIN) {
        // The frame of a text window lies on its rectangle's edge; keep it.
        ++x1;
        ++y1;
        --x2;
        --y2;
    }
    mouse_hide();
    machine::set_solid_fill();
    machine::set_colour(colour);
    if (w->style == WS_OVAL) {
        machine::ellipse(machine::Shape::Filled, x1, y1, x2, y2);
    } else {
        machine::rectangle(machine::Shape::Filled, x1, y1, x2, y2);
    }
    mouse_show();
    return 255;
}

int16_t screen_pixel(int16_t col, int16_t row) {
    return machine::bios_read_pixel(0, col, row);
}

int16_t pixel_is_ink(int16_t colour) {
    return (colour != BLACK && colour != LIGHT_RED) ? 1 : 0;
}

int16_t no_window(const char* name) {
    std::snprintf(msgbuf, MSGBUF_SIZE, "No window ptr in %s", name);
    error_box(msgbuf);
    return 0;
}

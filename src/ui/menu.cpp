// The menu bar and its pull-down menus.
//
//   building     make_menubar, new_menubar, addmenu, additem, free_menubar
//   drawing      draw_menubar, open_menu, close_menu, invert_menu_entry
//   marks        check_item, uncheck_all
//   tracking     which_open, which_title, which_item, track_menus
//   keyboard     menu_keys
//
// Titles, items and boxes are kept in screen pixels because the pointer they
// are tested against is in screen pixels; only the calls of the drawing
// library take logical coordinates.  Highlights are exclusive-or inversions
// of the display memory, so every inversion is undone by doing it again, and
// the tracking state remembers what is inverted so that it is undone once.

#include "ui/menu.h"

#include <cstdio>
#include <cstring>

#include "core/colours.h"
#include "core/keys.h"
#include "core/report.h"
#include "core/state.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/display.h"
#include "machine/memory.h"
#include "machine/vga.h"

int16_t hl_title = -1;
int16_t hl_menu = -1;
int16_t hl_item = -1;
menu* kb_menu = nullptr;
menu_item* kb_item = nullptr;

namespace {

// The product name in the top strip, and the size of the bar.
constexpr const char* BAR_NAME = "VELDRIX";
constexpr int16_t BAR_COLUMNS = 79;

// A menu box may not reach past this column of the screen.
constexpr int32_t LAST_COLUMN = 79;

// Pixel rows of the bar: the name strip, the title row, the first item.
constexpr int16_t TITLE_TOP = 9;
constexpr int16_t TITLE_BOTTOM = 17;
constexpr int16_t BOX_TOP = 18;
constexpr int16_t ITEM_PITCH = 9;

constexpr int BLINK_PASSES = 8;
constexpr int BLINK_PAUSE = 6;  // delay units between passes

// The key that resets the keyboard navigation (the others are scan codes).
constexpr uint8_t KEY_RESET = 255;

// Titles of the six menus, each followed by its items.
#define VX_ITEM_TEXT(name, text) text,
#define VX_MENU_TEXTS(name, upper, title, items) \
    const char* const upper##_MENU[] = {title, items(VX_ITEM_TEXT)};
VELDRIX_MENUS(VX_MENU_TEXTS)
#undef VX_MENU_TEXTS
#undef VX_ITEM_TEXT

struct menu_template {
    const char* const* strings;
    int16_t count;  // the title and the items
};

template <size_t N>
constexpr menu_template entry(const char* const (&strings)[N]) {
    return {strings, static_cast<int16_t>(N)};
}

const menu_template MENU_TABLE[] = {
#define VX_MENU_ENTRY(name, upper, title, items) entry(upper##_MENU),
    VELDRIX_MENUS(VX_MENU_ENTRY)
#undef VX_MENU_ENTRY
};

// Length of a constant text, limited so that the layout arithmetic below
// stays far inside 32 bits whatever text a caller passes.
int32_t text_length(const char* text) {
    if (text == nullptr) return 0;
    size_t n = std::strlen(text);
    return n > 1000 ? 1000 : static_cast<int32_t>(n);
}

int16_t to_i16(int32_t v) {
    return static_cast<int16_t>(v);
}

menu* find_menu(menubar* bar, int16_t number) {
    if (bar == nullptr) return nullptr;
    for (menu* m = bar->menus; m != nullptr; m = m->next) {
        if (m->number == number) return m;
    }
    return nullptr;
}

menu_item* find_item(menu* m, int16_t number) {
    if (m == nullptr) return nullptr;
    for (menu_item* it = m->items; it != nullptr; it = it->next) {
        if (it->number == number) return it;
    }
    return nullptr;
}

int16_t item_count(const menu* m) {
    int16_t n = 0;
    for (const menu_item* it = m->items; it != nullptr; it = it->next) ++n;
    return n;
}

// Releases a menu with its items and its save buffer.
void release_menu(menu* m) {
    menu_item* it = m->items;
    while (it != nullptr) {
        menu_item* next = it->next;
        sys_release(it, sizeof(menu_item));
        it = next;
    }
    if (m->save_buffer != nullptr) sys_release(m->save_buffer, m->save_size);
    sys_release(m, sizeof(menu));
}

void invert_rect(const screen_rect& r) {
    for (int16_t y = r.top; y <= r.bottom; ++y) ega_xorspan(r.left, r.right, y);
}

// Puts the pointer one pixel inside a rectangle, where the tracking finds it.
void point_into(const screen_rect& r) {
    pointer_x = static_cast<int16_t>(r.left + 1);
    pointer_y = static_cast<int16_t>(r.top + 1);
}

void reset_keyboard() {
    pointer_x = 0;
    pointer_y = 0;
    kb_menu = nullptr;
    kb_item = nullptr;
}

}  // namespace

menubar* make_menubar() {
    // A new bar starts with nothing highlighted and the keyboard outside it.
    hl_title = -1;
    hl_menu = -1;
    hl_item = -1;
    kb_menu = nullptr;
    kb_item = nullptr;
    menubar* bar = new_menubar(BAR_COLUMNS, MENU_TITLE_ROW_COLOUR, MENU_TITLE_COLOUR);
    if (bar == nullptr) {
        bell();
        return nullptr;
    }
    bar->name = BAR_NAME;
    bar->bar_colour = MENU_BAR_COLOUR;
    bar->name_colour = MENU_NAME_COLOUR;
    for (const menu_template& t : MENU_TABLE) {
        if (addmenu(bar, t.strings, t.count, MENU_ITEM_COLOUR, MENU_BOX_COLOUR) == -1) {
            std::snprintf(msgbuf, MSGBUF_SIZE, "Couldn't addmenu() title = %s", t.strings[0]);
            error_box(msgbuf);
            free_menubar(&bar);
            return nullptr;
        }
    }
    // The Auto Scale item carries the mark from the start.
    check_item(bar, Analyze::number, Analyze::AutoScale);
    return bar;
}

menubar* new_menubar(int16_t columns, int16_t title_row_colour, int16_t title_colour) {
    auto* bar = static_cast<menubar*>(sys_alloc(sizeof(menubar)));
    if (bar == nullptr) return nullptr;
    *bar = menubar{};
    bar->name = "";
    bar->columns = columns;
    bar->title_row_colour = title_row_colour;
    bar->title_colour = title_colour;
    bar->menus = nullptr;
    return bar;
}

int16_t addmenu(menubar* bar, const char* const* strings, int16_t count, int16_t item_colour,
                int16_t box_colour) {
    if (bar == nullptr || strings == nullptr || count < 1) return -1;
    auto* m = static_cast<menu*>(sys_alloc(sizeof(menu)));
    if (m == nullptr) return -1;
    *m = menu{};
    m->title = strings[0];
    m->open = 0;

    menu* last = bar->menus;
    while (last != nullptr && last->next != nullptr) last = last->next;
    const int32_t title_len = text_length(m->title);
    const int32_t col = last == nullptr ? 1 : last->col + text_length(last->title) + 2;
    if (bar->columns - title_len < col) {
        // The title does not fit: the bar stays as it was.
        sys_release(m, sizeof(menu));
        return -1;
    }
    m->col = to_i16(col);
    m->item_colour = item_colour;
    m->box_colour = box_colour;
    m->number = last == nullptr ? 0 : static_cast<int16_t>(last->number + 1);
    m->title_rect = {to_i16(col * 8 - 4), TITLE_TOP, to_i16(col * 8 + 8 * title_len + 4),
                     TITLE_BOTTOM};
    m->next = nullptr;
    m->items = nullptr;
    if (last == nullptr) {
        bar->menus = m;
    } else {
        last->next = m;
    }

    // The box is as wide as the title unless an item is longer; a longer
    // item widens it to its length and a blank on each side.
    int32_t width = title_len;
    for (int16_t i = 1; i < count; ++i) {
        const int32_t len = text_length(strings[i]);
        if (len > width) {
            width = len + 2;
            if (width + col > LAST_COLUMN) {
                std::snprintf(msgbuf, MSGBUF_SIZE, "Item = %s too big to add to menu %s",
                              strings[i], m->title);
                error_box(msgbuf);
                return -1;
            }
        }
    }
    m->width = to_i16(width);

    for (int16_t i = 1; i < count; ++i) {
        if (additem(m, strings[i]) == -1) {
            std::snprintf(msgbuf, MSGBUF_SIZE, "Couldn't additem() item = %s", strings[i]);
            error_box(msgbuf);
            return -1;
        }
    }

    if (m->items != nullptr) {
        const int16_t left = m->title_rect.left;
        m->box_top_left[0] = lx(left);
        m->box_top_left[1] = ly(BOX_TOP);
        m->box_bottom_right[0] = lx(to_i16(left + 8 * width));
        m->box_bottom_right[1] = ly(to_i16(BOX_TOP + ITEM_PITCH * item_count(m)));
        const int32_t size = machine::image_size(m->box_top_left[0], m->box_top_left[1],
                                                 m->box_bottom_right[0], m->box_bottom_right[1]);
        m->save_size = size > 0 ? static_cast<uint32_t>(size) : 0;
        m->save_buffer =
            m->save_size == 0 ? nullptr : static_cast<uint8_t*>(sys_alloc(m->save_size));
        if (m->save_buffer == nullptr) {
            bell();
            // Without a buffer the menu can never be opened.
            m->save_size = 0;
            return -1;
        }
        // The buffer holds a valid image of the area from the start, so that
        // putting it back is harmless even before the menu was first opened.
        machine::get_image(m->box_top_left[0], m->box_top_left[1], m->box_bottom_right[0],
                           m->box_bottom_right[1], m->save_buffer);
    }
    return m->number;
}

int16_t additem(menu* m, const char* text) {
    if (m == nullptr) return -1;
    auto* it = static_cast<menu_item*>(sys_alloc(sizeof(menu_item)));
    if (it == nullptr) return -1;
    *it = menu_item{};
    it->text = text;
    it->checked = 0;
    menu_item* last = m->items;
    while (last != nullptr && last->next != nullptr) last = last->next;
    it->number = last == nullptr ? 0 : static_cast<int16_t>(last->number + 1);
    const int16_t left = m->title_rect.left;
    const int16_t top = to_i16(BOX_TOP + ITEM_PITCH * it->number);
    it->rect = {left, top, to_i16(left + 8 * m->width), to_i16(top + ITEM_PITCH)};
    it->next = nullptr;
    if (last == nullptr) {
        m->items = it;
    } else {
        last->next = it;
    }
    return it->number;
}

int16_t free_menubar(menubar** bar) {
    if (bar == nullptr || *bar == nullptr) return 255;
    menu* m = (*bar)->menus;
    while (m != nullptr) {
        menu* next = m->next;
        if (kb_menu == m) {
            // The keyboard navigation must not keep a menu that is gone.
            kb_menu = nullptr;
            kb_item = nullptr;
        }
        release_menu(m);
        m = next;
    }
    sys_release(*bar, sizeof(menubar));
    *bar = nullptr;
    if (!machine::heap_ok()) {
        bell();
        return 0;
    }
    return 255;
}

int16_t draw_menubar(menubar* bar) {
    if (bar == nullptr) return 0;
    mouse_hide();
    machine::set_solid_fill();
    machine::set_colour(bar->bar_colour);
    if (machine::rectangle(machine::Shape::Filled, lx(0), ly(0), lx(639), ly(8)) == 0) {
        mouse_show();
        return 0;
    }
    // Centred over the 80 columns; the glyph point of the first (blank)
    // cell is at screen x = 0 on the top row of cells, row 1.
    eputs_screen(bar->name, lx(0), ly(1 + 3), 80, bar->name_colour, 255);
    machine::set_colour(bar->title_row_colour);
    if (machine::rectangle(machine::Shape::Filled, lx(0), ly(TITLE_TOP), lx(639),
                           ly(TITLE_BOTTOM)) == 0) {
        mouse_show();
        return 0;
    }
    for (menu* m = bar->menus; m != nullptr; m = m->next) {
        eputs_screen(m->title, lx(to_i16(m->col * 8 + 4)), ly(10 + 3), 80, bar->title_colour, 0);
    }
    mouse_show();
    return 255;
}

int16_t check_item(menubar* bar, int16_t menu_number, int16_t item_number) {
    if (bar == nullptr) return 0;
    menu_item* it = find_item(find_menu(bar, menu_number), item_number);
    if (it != nullptr) it->checked = it->checked == 255 ? 0 : 255;
    return 255;
}

void uncheck_all(menubar* bar, int16_t menu_number) {
    menu* m = find_menu(bar, menu_number);
    if (m == nullptr) return;
    for (menu_item* it = m->items; it != nullptr; it = it->next) it->checked = 0;
}

int16_t open_menu(menubar* bar, int16_t menu_number) {
    menu* m = find_menu(bar, menu_number);
    if (m == nullptr) return 0;
    if (m->open != 0 || m->save_size == 0 || m->save_buffer == nullptr) return 255;
    mouse_hide();
    machine::get_image(m->box_top_left[0], m->box_top_left[1], m->box_bottom_right[0],
                       m->box_bottom_right[1], m->save_buffer);
    machine::set_solid_fill();
    machine::set_colour(m->box_colour);
    machine::rectangle(machine::Shape::Filled, m->box_top_left[0], m->box_top_left[1],
                       m->box_bottom_right[0], m->box_bottom_right[1]);
    const int16_t x = lx(to_i16(m->col * 8));
    for (menu_item* it = m->items; it != nullptr; it = it->next) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "%s%.79s", it->checked == 255 ? "*" : " ",
                      it->text == nullptr ? "" : it->text);
        const int16_t y = ly(to_i16(BOX_TOP + 1 + ITEM_PITCH * it->number + 3));
        eputs_screen(msgbuf, x, y, m->width, m->item_colour, 0);
    }
    m->open = 255;
    mouse_show();
    return 255;
}

int16_t close_menu(menubar* bar, int16_t menu_number) {
    menu* m = find_menu(bar, menu_number);
    if (m == nullptr) return 0;
    mouse_hide();
    if (m->save_buffer != nullptr) {
        machine::put_image(m->box_top_left[0], m->box_top_left[1], m->save_buffer);
    }
    m->open = 0;
    mouse_show();
    return 255;
}

int16_t invert_menu_entry(menubar* bar, int16_t menu_number, int16_t item_number, int16_t blink) {
    menu* m = find_menu(bar, menu_number);
    if (m == nullptr) return 0;
    screen_rect r;
    if (item_number == -1) {
        r = m->title_rect;
    } else {
        menu_item* it = find_item(m, item_number);
        if (it == nullptr) return 0;
        r = it->rect;
    }
    const int passes = blink != 0 ? BLINK_PASSES : 1;
    mouse_hide();
    ega_setwrite(MENU_INVERT_COLOUR, machine::kFuncXor);
    invert_rect(r);
    for (int pass = 1; pass < passes; ++pass) {
        delay_units(BLINK_PAUSE);
        invert_rect(r);
    }
    ega_reset();
    mouse_show();
    return 255;
}

int16_t which_open(menubar* bar) {
    if (bar == nullptr) return -1;
    for (menu* m = bar->menus; m != nullptr; m = m->next) {
        if (m->open != 0) return m->number;
    }
    return -1;
}

int16_t which_title(menubar* bar) {
    if (bar == nullptr) return -1;
    int16_t found = -1;
    for (menu* m = bar->menus; m != nullptr; m = m->next) {
        if (mouse_in_rect(&m->title_rect) != 0) {
            found = m->number;
            break;
        }
    }
    if (found != hl_title) {
        if (hl_title != -1) invert_menu_entry(bar, hl_title, -1, 0);
        hl_title = found;
        if (hl_title != -1) invert_menu_entry(bar, hl_title, -1, 0);
    }
    return found;
}

int16_t which_item(menubar* bar, int16_t menu_number) {
    menu* m = find_menu(bar, menu_number);
    if (m == nullptr) return -1;
    int16_t found = -1;
    for (menu_item* it = m->items; it != nullptr; it = it->next) {
        if (mouse_in_rect(&it->rect) != 0) {
            found = it->number;
            break;
        }
    }
    if (menu_number == hl_menu) {
        if (found != hl_item) {
            if (hl_item != -1) invert_menu_entry(bar, menu_number, hl_item, 0);
            hl_item = found;
            if (hl_item != -1) invert_menu_entry(bar, menu_number, hl_item, 0);
        }
    } else {
        // The previous menu's highlight went away with its restored image.
        hl_menu = menu_number;
        hl_item = found;
        if (hl_item != -1) invert_menu_entry(bar, menu_number, hl_item, 0);
    }
    return found;
}

int16_t track_menus(int16_t* menu_number, int16_t* item_number) {
    menubar* bar = main_menubar;
    int16_t open = which_open(bar);
    *menu_number = open;
    if (open != -1) {
        // On its own title the open menu stays as it is, item highlight and
        // all, so that a click there still selects the item.
        if (which_title(bar) == open) return 255;
        *item_number = which_item(bar, open);
        if (*item_number != -1) return 255;
        close_menu(bar, open);
        *item_number = -1;
    }
    *menu_number = which_title(bar);
    if (*menu_number != -1) open_menu(bar, *menu_number);
    return 255;
}

int16_t menu_keys(menubar* bar, uint8_t key) {
    if (bar == nullptr) return 0;
    if (key == KEY_RESET) {
        reset_keyboard();
        return 255;
    }
    if (key == SCAN_HOME) {
        kb_menu = bar->menus;
        kb_item = nullptr;
        if (kb_menu != nullptr) point_into(kb_menu->title_rect);
        return 255;
    }

    menu* before = nullptr;
    menu* m = bar->menus;
    while (m != nullptr && m != kb_menu) {
        before = m;
        m = m->next;
    }
    if (kb_menu == nullptr || m == nullptr) {
        // The menus are entered from the keyboard with Home only.
        reset_keyboard();
        return 255;
    }
    menu_item* item_before = nullptr;
    menu_item* it = m->items;
    while (it != nullptr && it != kb_item) {
        item_before = it;
        it = it->next;
    }
    if (it == nullptr) kb_item = nullptr;  // an item no longer in the menu: on the title

    switch (key) {
        case SCAN_UP:
            if (kb_item != nullptr && item_before != nullptr) {
                pointer_y = static_cast<int16_t>(item_before->rect.top + 1);
                kb_item = item_before;
            }
            return 255;
        case SCAN_DOWN: {
            menu_item* target = kb_item == nullptr ? m->items : kb_item->next;
            if (target != nullptr) {
                pointer_y = static_cast<int16_t>(target->rect.top + 1);
                kb_item = target;
            }
            return 255;
        }
        case SCAN_RIGHT:
            if (m->next != nullptr) {
                kb_menu = m->next;
                kb_item = nullptr;
                point_into(kb_menu->title_rect);
            }
            return 255;
        case SCAN_LEFT:
            if (before != nullptr) {
                kb_menu = before;
                kb_item = nullptr;
                point_into(kb_menu->title_rect);
            }
            return 255;
        default:
            return 0;
    }
}

// The menu bar and its pull-down menus.
#pragma once

#include <cstdint>

#include "ui/input.h"
#include "ui/menu_table.h"

struct menu_item {
    const char* text;
    int16_t checked;  // 255 with a check mark
    int16_t number;
    screen_rect rect;  // screen pixels
    menu_item* next;
};

struct menu {
    const char* title;
    int16_t open;
    int16_t col;
    int16_t width;
    int16_t item_colour;
    int16_t box_colour;
    int16_t number;
    screen_rect title_rect;  // screen pixels
    uint32_t save_size;
    int16_t box_top_left[2];      // logical x, y
    int16_t box_bottom_right[2];  // logical x, y
    uint8_t* save_buffer;
    menu* next;
    menu_item* items;
};

struct menubar {
    const char* name;
    int16_t bar_colour;
    int16_t name_colour;
    int16_t columns;
    int16_t title_row_colour;
    int16_t title_colour;
    menu* menus;
};

// Tracking and keyboard-navigation state.
extern int16_t hl_title;
extern int16_t hl_menu;
extern int16_t hl_item;
extern menu* kb_menu;
extern menu_item* kb_item;

menubar* make_menubar();
menubar* new_menubar(int16_t columns, int16_t title_row_colour, int16_t title_colour);
int16_t addmenu(menubar* bar, const char* const* strings, int16_t count, int16_t item_colour,
                int16_t box_colour);
int16_t additem(menu* m, const char* text);
int16_t free_menubar(menubar** bar);
int16_t draw_menubar(menubar* bar);
int16_t check_item(menubar* bar, int16_t menu_number, int16_t item_number);
int16_t open_menu(menubar* bar, int16_t menu_number);
int16_t close_menu(menubar* bar, int16_t menu_number);
int16_t invert_menu_entry(menubar* bar, int16_t menu_number, int16_t item_number, int16_t blink);
int16_t which_open(menubar* bar);
int16_t which_title(menubar* bar);
int16_t which_item(menubar* bar, int16_t menu_number);
int16_t track_menus(int16_t* menu_number, int16_t* item_number);
int16_t menu_keys(menubar* bar, uint8_t key);
// Clears the check mark of every item of a menu (the Fit menu when fits are
// voided).
void uncheck_all(menubar* bar, int16_t menu_number);

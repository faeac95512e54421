// The menu bar's one table: every menu with its title and its items, in the
// order of the bar.  The texts of the menus (menu.cpp) and the names by
// which the program and its tests choose an item are both made from it:
// MENU_FIT is menu 2, Fit::Weibull is its item 14, and Fit::number is
// MENU_FIT.
#pragma once

#include <cstdint>

// clang-format off
#define VELDRIX_FILE_ITEMS(ITEM)                                                                   \
    ITEM(FileName, "File Name...")                                                                 \
    ITEM(Save, "Save")                                                                             \
    ITEM(Print, "Print")                                                                           \
    ITEM(Quit, "Quit")

#define VELDRIX_ANALYZE_ITEMS(ITEM)                                                                \
    ITEM(Continuous, "Continuous")                                                                 \
    ITEM(Discrete, "Discrete")                                                                     \
    ITEM(Compare, "Compare")                                                                       \
    ITEM(AutoScale, "Auto Scale")                                                                  \
    ITEM(ManualScale, "Manual Scale...")                                                           \
    ITEM(Constants, "Constants...")

// In the order of the distribution codes: item i fits dist_type i + 1.
#define VELDRIX_FIT_ITEMS(ITEM)                                                                    \
    ITEM(Rectangular, "Rectangular")                                                               \
    ITEM(Triangular, "Triangular")                                                                 \
    ITEM(Normal, "Normal")                                                                         \
    ITEM(Gamma, "Gamma")                                                                           \
    ITEM(Pareto, "Pareto")                                                                         \
    ITEM(F, "F")                                                                                   \
    ITEM(Beta, "Beta")                                                                             \
    ITEM(Lognormal, "Lognormal")                                                                   \
    ITEM(Exponential, "Exponential")                                                               \
    ITEM(DoubleExponential, "Double Exponential")                                                  \
    ITEM(Gumbel, "Gumbel")                                                                         \
    ITEM(ChiSquare, "Chi-square")                                                                  \
    ITEM(Logistic, "Logistic")                                                                     \
    ITEM(T, "t")                                                                                   \
    ITEM(Weibull, "Weibull")                                                                       \
    ITEM(Binomial, "Binomial")                                                                     \
    ITEM(Poisson, "Poisson")                                                                       \
    ITEM(Geometric, "Geometric")

#define VELDRIX_BUILD_ITEMS(ITEM) ITEM(Estimate, "Estimate...")

#define VELDRIX_DISPLAY_ITEMS(ITEM) ITEM(Titles, "Titles...")

#define VELDRIX_UTILITIES_ITEMS(ITEM)                                                              \
    ITEM(PrinterType, "Printer type...")                                                           \
    ITEM(Info, "Veldrix info...")

// MENU(name, NUMBER_NAME, title, items)
#define VELDRIX_MENUS(MENU)                                                                        \
    MENU(File, FILE, "File", VELDRIX_FILE_ITEMS)                                                   \
    MENU(Analyze, ANALYZE, "Analyze", VELDRIX_ANALYZE_ITEMS)                                       \
    MENU(Fit, FIT, "Fit", VELDRIX_FIT_ITEMS)                                                       \
    MENU(Build, BUILD, "Build", VELDRIX_BUILD_ITEMS)                                               \
    MENU(Display, DISPLAY, "Display", VELDRIX_DISPLAY_ITEMS)                                       \
    MENU(Utilities, UTILITIES, "Utilities", VELDRIX_UTILITIES_ITEMS)
// clang-format on

// The menus of the bar by number, in the order of the bar.
enum menu_number : int16_t {
#define VX_MENU_NUMBER(name, upper, title, items) MENU_##upper,
    VELDRIX_MENUS(VX_MENU_NUMBER)
#undef VX_MENU_NUMBER
};

// For each menu a namespace of its own: its number, and its items by name
// in menu order.  menu_of(item) gives the menu of a named item.
#define VX_ITEM_NAME(name, text) name,
#define VX_MENU_NAMES(name, upper, title, items) \
    namespace name {                             \
    constexpr int16_t number = MENU_##upper;     \
    enum item : int16_t { items(VX_ITEM_NAME) }; \
    constexpr int16_t menu_of(item) {            \
        return number;                           \
    }                                            \
    }
VELDRIX_MENUS(VX_MENU_NAMES)
#undef VX_MENU_NAMES
#undef VX_ITEM_NAME

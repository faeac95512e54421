// The message box, the status box and the About box on the headless screen:
// their rectangles, colours and texts read back through the font, the
// acknowledgement wait with and without a mouse, and the restoring of the
// screen beneath them.

#include "gfx/boxes.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/colours.h"
#include "core/report.h"
#include "core/state.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "machine/machine.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

// Runs `body` with a watch that runs one step of the test each time the
// system says it waits for the user, so that a test can look at a box while
// it waits and then answer it; the number of steps used, or -1 when the
// body was still waiting after the last step (a box that does not close
// fails the test instead of hanging it).
int with_steps(const std::vector<std::function<void()>>& steps, const std::function<void()>& body) {
    // The watch is local so that it stays in place exactly as long as `body` runs. The steps are
    // handed over before the call because the first wait inside `body` already takes one.
    vtest::Watch h(vtest::Watch::User::Steps);
    h.steps(steps);
    try {
        body();
    } catch (const vtest::OutOfSteps&) {
        // No test expects a negative count, so a comparison such as `EXPECT_EQ(used, 1)` reports
        // the stuck box. The exception has left `body` halfway, so a result it was to assign keeps
        // its starting value.
        return -1;
    }
    // A count below the number of steps given means that the box closed too early, which is how
    // the callers tell the one step that closes a box from those that must not.
    return static_cast<int>(h.steps_used());
}

// The running program's screen below the boxes: the graph window is the
// base of the save-under chain.
void boot_with_graph(bool mouse) {
    vtest::boot("", mouse);
    vtest::init();
    graph_window = win_open(window_spec{.style = WS_PLAIN,
                                        .x1 = lx(282),
                                        .y1 = ly(48),
                                        .x2 = lx(639),
                                        .y2 = ly(325),
                                        .frame = RED,
                                        .background = BLACK,
                                        .save_under = 255});
    // ASSERT_NE returns from the enclosing function, which must therefore be void; the window is
    // dereferenced by later checks, so a null one ends the set-up here.
    ASSERT_NE(graph_window, nullptr);
    // The diagonal puts something under the boxes that a bad restore would damage. It drops 275
    // rows over 355 columns, so it passes rows 100 to 132 at about x = 349 to 390, well inside the
    // error box, and it crosses the About box too.
    machine::set_colour(10);
    machine::move_to(lx(283), ly(49));
    machine::line_to(lx(638), ly(324));
}

// A row of a box read back from its fixed screen position, trailing blanks
// trimmed.
std::string box_row(int x1, int y1, int cols, int row, int colour) {
    // Text starts 4 pixels right of and 5 below the box's corner, and a row is 8 pixels high: row
    // 2 of a box at y = 100 is read from y = 121.
    std::string s = vtest::text_at(x1 + 4, y1 + 5 + 8 * row, cols, colour);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    // Leading blanks are kept on purpose: their number is what shows that a row is centred.
    return s;
}

// Builds the expected form of a centred row, with `n` blanks on the left only, since box_row trims
// the right. `n` must not be negative: the cast would turn it into a huge length.
std::string pad(int n, const std::string& s) {
    return std::string(static_cast<size_t>(n), ' ') + s;
}

// The prompts have 34 and 28 characters. In the 50 columns of the error box they are centred after
// (50 - 34) / 2 = 8 and (50 - 28) / 2 = 11 blanks; in the 34 columns of the About box after 0 and
// 3.
const char* const kClickPrompt = "Click in this window to continue..";
const char* const kReturnPrompt = "Press <RETURN> to continue..";

struct row_text {
    int row;
    int colour;
    std::string text;
};

// What a box should look like. The corners are those of the frame and belong to the box. A row
// named in neither list is covered only by the pixel count in expect_box, not by a check of its
// own.
struct box_picture {
    int x1, y1, x2, y2;
    int frame, background;
    int cols;
    std::vector<row_text> rows;
    std::vector<int> empty_rows;
};

// Checks a box in three ways: its frame, the text of each listed row, and a count of the pixels
// inside the frame. The count catches stray pixels of a foreign colour that reading the text would
// pass over.
void expect_box(const box_picture& b) {
    EXPECT_TRUE(vtest::rect_border_colour(b.x1, b.y1, b.x2, b.y2, b.frame)) << "frame";
    // Every pixel inside the frame is background or text.
    std::set<int> text_colours;
    for (const row_text& r : b.rows) {
        EXPECT_EQ(box_row(b.x1, b.y1, b.cols, r.row, r.colour), r.text) << "row " << r.row;
        text_colours.insert(r.colour);
    }
    // The colours were gathered in a set so that each is counted once: five rows of the About box
    // share colour 12, and adding it per row would count those pixels five times. A text colour
    // must differ from the background for the same reason.
    long text_pixels = 0;
    for (int colour : text_colours) {
        text_pixels += vtest::count_colour(b.x1 + 1, b.y1 + 1, b.x2 - 1, b.y2 - 1, colour);
    }
    // The frame is left out on all four sides. For the error box this is 520 - 112 - 1 = 407 by
    // 132 - 100 - 1 = 31, or 12617 pixels, which background and text must add up to.
    const long inner = static_cast<long>(b.x2 - b.x1 - 1) * (b.y2 - b.y1 - 1);
    EXPECT_EQ(
        vtest::count_colour(b.x1 + 1, b.y1 + 1, b.x2 - 1, b.y2 - 1, b.background) + text_pixels,
        inner);
    for (int r : b.empty_rows) {
        // The check spans the full width between the frame's sides, margins included. Row 1 of the
        // error box is the band from y = 113 to 120.
        const int y = b.y1 + 5 + 8 * r;
        EXPECT_TRUE(vtest::rect_is_colour(b.x1 + 1, y, b.x2 - 1, y + 7, b.background))
            << "row " << r << " is empty";
    }
}

// The error box as it looks with a message of one row. Row 1 stays empty here because it is kept
// for the continuation of a long message; the prompt is on row 2 either way.
box_picture error_picture(const std::string& message_row, bool mouse) {
    return {
        112, 100,
        520, 132,
        1,   4,
        50,  {{0, 14, message_row}, {2, 15, mouse ? pad(8, kClickPrompt) : pad(11, kReturnPrompt)}},
        {1}};
}

class ErrorBox : public vtest::Context {};

TEST_F(ErrorBox, ShowsTheMessageAndThePrompt) {
    for (bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "with a mouse" : "without a mouse");
        boot_with_graph(mouse);
        // Taken after the diagonal is drawn and before the box opens, so that zero differences at
        // the end mean a complete restore.
        const auto before = vtest::screen_snapshot();
        // Starts at a value other than the expected 255, so a call that never returned cannot pass
        // the check below.
        int16_t result = 0;
        const int used = with_steps({[&] {
                                        // "Disk is full." is 13 characters: (50 - 13) / 2 = 18
                                        // blanks.
                                        expect_box(error_picture(pad(18, "Disk is full."), mouse));
                                        if (mouse) {
                                            machine::mouse_host_move(300, 116);
                                            machine::mouse_host_button(true);
                                        } else {
                                            machine::console_push_key(13);
                                        }
                                    }},
                                    [&] { result = error_box("Disk is full."); });
        EXPECT_EQ(used, 1);
        EXPECT_EQ(result, 255);
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
        // The box must also have left the save-under chain, of which the graph window is again the
        // last link.
        EXPECT_EQ(graph_window->next, nullptr);
    }
}

TEST_F(ErrorBox, ALongMessageContinuesOnTheNextRow) {
    boot_with_graph(false);
    const std::string message =
        "The file name given on the command line could not be opened for reading.";
    // The 50th character falls inside "be": the row breaks at the blank
    // before it, leaving 49 and 22 characters.
    const std::string first = "The file name given on the command line could not";
    // Each row is centred by itself: the 49 characters of the first get (50 - 49) / 2 = 0 blanks,
    // the 22 of the second (50 - 22) / 2 = 14.
    const std::string second = "be opened for reading.";
    const int used = with_steps({[&] {
                                    EXPECT_EQ(box_row(112, 100, 50, 0, 14), pad(0, first));
                                    EXPECT_EQ(box_row(112, 100, 50, 1, 14), pad(14, second));
                                    machine::console_push_key(13);
                                }},
                                [&] { error_box(message.c_str()); });
    EXPECT_EQ(used, 1);
}

TEST_F(ErrorBox, FormattedMessagesGoThroughMsgbuf) {
    boot_with_graph(false);
    const int used = with_steps(
        {[&] {
            // The finished text of 29 characters is what gets centred, not the format string: (50
            // - 29) / 2 = 10, the odd blank going to the right.
            EXPECT_EQ(box_row(112, 100, 50, 0, 14), pad(10, "Denominator = 0 in magcalc()."));
            machine::console_push_key(13);
        }},
        [&] { EXPECT_EQ(error_boxf("Denominator = 0 in %s.", "magcalc()"), 255); });
    EXPECT_EQ(used, 1);
    EXPECT_STREQ(msgbuf, "Denominator = 0 in magcalc().");
}

class AckWait : public vtest::Context {};

TEST_F(AckWait, WithoutAMouseOnlyEnterCloses) {
    // Keys that must not close the box, each given while the box waits.
    struct Key {
        const char* name;
        bool extended;
        uint8_t code;
    };
    // The `extended` flag chooses how a key is pushed. It matters because the same number means
    // something else as a plain key: 0x4B is Left when extended but the letter K when plain.
    const Key keys[] = {
        {"Escape", false, 27},    {"Space", false, ' '},    {"Up", true, 0x48},
        {"Down", true, 0x50},     {"Left", true, 0x4B},     {"Right", true, 0x4D},
        {"Home", true, 0x47},     {"a letter", false, 'x'}, {"Alt+M", true, 0x32},
        {"Line feed", false, 10},
    };
    boot_with_graph(false);
    const auto before = vtest::screen_snapshot();
    std::vector<std::function<void()>> steps;
    for (const Key& k : keys) {
        // The step runs later, inside error_box, so it takes its own copy of the key; `before` can
        // be held by reference as it outlives the with_steps call.
        steps.push_back([&before, k] {
            SCOPED_TRACE(k.name);
            // This is the first pixel inside the frame's corner. Text starts only at (116, 105),
            // so the pixel shows the background, colour 4, whatever the message is.
            EXPECT_EQ(vtest::colour_at(113, 101), 4) << "the box is still open";
            EXPECT_GT(vtest::count_differences(before, vtest::screen_snapshot()), 0);
            if (k.extended) {
                machine::console_push_extended(k.code);
            } else {
                machine::console_push_key(k.code);
            }
        });
    }
    steps.push_back([] {
        EXPECT_EQ(vtest::colour_at(113, 101), 4) << "the box is still open";
        machine::console_push_key(13);
    });
    const int used = with_steps(steps, [] { error_box("Bad value."); });
    // Ten refused keys and the Enter make 11 steps. Had Escape closed the box, the count would be
    // 1; had Enter failed to, it would be -1.
    EXPECT_EQ(used, static_cast<int>(steps.size()));
    // The refused keys must have been read and dropped, not left in the buffer for whatever reads
    // the keyboard next.
    EXPECT_EQ(machine::console_buffered(), 0);
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
}

TEST_F(AckWait, WithAMouseOnlyAClickInsideCloses) {
    struct Case {
        int x, y;
        bool inside;
    };
    // The box covers (112, 100) to (520, 132), its edges included.
    const Case cases[] = {
        {300, 116, true}, {112, 100, true},  {520, 132, true},  {112, 132, true}, {111, 100, false},
        {300, 99, false}, {521, 116, false}, {300, 133, false}, {20, 300, false},
    };
    // The cases inside are a middle point and three corners; four of those outside miss the box by
    // a single pixel, one on each side, and the last is far away.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button at " << c.x << "," << c.y);
        boot_with_graph(true);
        const auto before = vtest::screen_snapshot();
        const int used = with_steps({[&] {
                                         // A key is no answer while a mouse is present.
                                         machine::console_push_key(13);
                                         machine::mouse_host_move(c.x, c.y);
                                         machine::mouse_host_button(true);
                                     },
                                     [&] {
                                         // Reached only when the first press did not close the
                                         // box, so for a point inside merely getting here is a
                                         // failure.
                                         EXPECT_FALSE(c.inside) << "the box should have closed";
                                         EXPECT_EQ(vtest::colour_at(113, 101), 4)
                                             << "the box is still open";
                                         // The button is let go while still outside, so that the
                                         // last step makes a new press inside instead of dragging
                                         // a held button into the box.
                                         machine::mouse_host_button(false);
                                     },
                                     [&] {
                                         machine::mouse_host_move(400, 120);
                                         machine::mouse_host_button(true);
                                     }},
                                    [] { error_box("Bad value."); });
        EXPECT_EQ(used, c.inside ? 1 : 3);
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    }
}

TEST_F(AckWait, AButtonAlreadyHeldInsideEndsAtTheFirstPoll) {
    boot_with_graph(true);
    machine::mouse_host_move(200, 110);
    machine::mouse_host_button(true);
    // The step does nothing because the answer was given before the box opened. The count is still
    // 1, not 0: the box waits once before it sees the held button.
    const int used = with_steps({[] {}}, [] { error_box("Held."); });
    EXPECT_EQ(used, 1);
}

class StatusBox : public vtest::Context {};

TEST_F(StatusBox, ReturnsOpenWithItsMessage) {
    boot_with_graph(false);
    const auto before = vtest::screen_snapshot();
    // No with_steps here: status_box does not wait for an answer. It hands back the open window,
    // and the caller has to close it.
    window* s = status_box("Reading file data.txt");
    ASSERT_NE(s, nullptr);
    // 21 characters: (50 - 21) / 2 = 14 blanks.
    expect_box({112, 100, 520, 124, 15, 1, 50, {{0, 14, pad(14, "Reading file data.txt")}}, {1}});
    EXPECT_EQ(graph_window->next, s);
    win_close(&s);
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
}

class AboutBox : public vtest::Context {};

TEST_F(AboutBox, TitleVersionAndCredits) {
    for (bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "with a mouse" : "without a mouse");
        boot_with_graph(mouse);
        const auto before = vtest::screen_snapshot();
        int16_t result = 0;
        const int used =
            with_steps({[&] {
                           // The box has 34 columns and 11 rows, and its sides are 34 * 8 + 8 =
                           // 280 and 11 * 8 + 8 = 96 pixels. The title's 33 characters leave (34 -
                           // 33) / 2 = 0 blanks before it.
                           expect_box({184,
                                       100,
                                       464,
                                       196,
                                       15,
                                       1,
                                       34,
                                       {
                                           {0, 14, "Veldrix Distribution Fitting Tool"},
                                           {1, 14, pad(11, "Version 0.0")},
                                           {4, 12, pad(2, "Written by the Veldrix project")},
                                           {5, 12, pad(4, "Veldrix is free software:")},
                                           {6, 12, pad(2, "share it and change it freely.")},
                                           {7, 12, pad(2, "Source: the Veldrix repository")},
                                           {8, 12, pad(4, "It comes with no warranty.")},
                                           {10, 15, mouse ? kClickPrompt : pad(3, kReturnPrompt)},
                                       },
                                       {2, 3, 9}});
                           if (mouse) {
                               // The bottom left corner of the frame, to show that the edge counts
                               // as inside for this box as well.
                               machine::mouse_host_move(184, 196);
                               machine::mouse_host_button(true);
                           } else {
                               machine::console_push_key(13);
                           }
                       }},
                       [&] { result = about_box(); });
        EXPECT_EQ(used, 1);
        EXPECT_EQ(result, 255);
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    }
}

class Boxes : public vtest::Context {};

TEST_F(Boxes, AnErrorOverAStatusBoxLeavesItUnchanged) {
    boot_with_graph(false);
    const auto s0 = vtest::screen_snapshot();
    window* s = status_box("Generating points...");
    ASSERT_NE(s, nullptr);
    const auto s1 = vtest::screen_snapshot();
    const int used = with_steps({[&] {
                                    // The error box covers the status box.
                                    EXPECT_EQ(box_row(112, 100, 50, 0, 14),
                                              pad(11, "Bad generated point x = -1."));
                                    // Colour 4 is the error box's background and 1 the status
                                    // box's, so this pixel tells which of the two is on top.
                                    EXPECT_EQ(vtest::colour_at(113, 101), 4);
                                    machine::console_push_key(13);
                                }},
                                [] { error_box("Bad generated point x = -1."); });
    EXPECT_EQ(used, 1);
    // Compared with the picture that includes the status box: closing the error box must bring
    // back what lay directly beneath it, not the bare graph.
    EXPECT_EQ(vtest::count_differences(s1, vtest::screen_snapshot()), 0);
    EXPECT_EQ(box_row(112, 100, 50, 0, 14), pad(15, "Generating points..."));
    EXPECT_EQ(graph_window->next, s);
    EXPECT_EQ(s->next, nullptr);
    // The status box goes last, in the reverse of the order of opening, and only then is the
    // screen compared with the first snapshot.
    win_close(&s);
    EXPECT_EQ(vtest::count_differences(s0, vtest::screen_snapshot()), 0);
}

TEST_F(Boxes, WithoutMemoryNothingIsShownAndNothingWaits) {
    struct Case {
        const char* what;
        long successes;
    };
    // The number is how many allocations succeed before they begin to fail. With 0 the window's
    // record is refused; with 1 the record is granted and the saved image refused, so the record
    // must be given up again.
    const Case cases[] = {{"no record", 0}, {"no saved image", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot_with_graph(false);
        const auto before = vtest::screen_snapshot();
        // Set anew before each of the three boxes, as the one before may have used up the allowed
        // successes.
        machine::mem_fail_after(c.successes);
        // The empty list of steps makes any wait throw, giving -1 in place of 0. The box itself
        // answers 0 here, against 255 when it was shown and acknowledged.
        EXPECT_EQ(with_steps({}, [] { EXPECT_EQ(error_box("x"), 0); }), 0);
        machine::mem_fail_after(c.successes);
        EXPECT_EQ(with_steps({}, [] { EXPECT_EQ(about_box(), 0); }), 0);
        machine::mem_fail_after(c.successes);
        EXPECT_EQ(status_box("x"), nullptr);
        machine::mem_fail_after(-1);
        EXPECT_EQ(machine::console_bell_count(), 3u) << "one bell for each box";
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
        EXPECT_EQ(graph_window->next, nullptr);
    }
}

TEST_F(Boxes, KeepThePointerHidingBalanced) {
    boot_with_graph(true);
    // The tests compare with the count found after the set-up, not with a fixed number: what
    // matters is that each box shows the pointer as often as it hides it.
    const int hidden = machine::hide_counter();
    // The point (300, 120) lies inside both the error box and the About box, so one answer serves
    // for both.
    auto click_inside = [] {
        machine::mouse_host_move(300, 120);
        machine::mouse_host_button(true);
    };
    with_steps({click_inside}, [] { error_box("x"); });
    EXPECT_EQ(machine::hide_counter(), hidden);
    with_steps({click_inside}, [] { about_box(); });
    EXPECT_EQ(machine::hide_counter(), hidden);
    window* s = status_box("x");
    // The count must already be level while the status box is open, since the program goes on
    // running with it on the screen.
    EXPECT_EQ(machine::hide_counter(), hidden);
    win_close(&s);
    EXPECT_EQ(machine::hide_counter(), hidden);
}

TEST_F(Boxes, TheSixFixedWindowsComeBackExactly) {
    // The running program's layout, written into, with a status box and an
    // error box over it; both taken away leave every pixel as it was.
    vtest::boot("", false);
    vtest::init();
    // `place` points to the program's own window variable, so the loop can open each window
    // straight into it.
    struct Fixed {
        window** place;
        uint8_t style;
        int x1, y1, x2, y2, cols, rows, frame;
        int16_t save_under;
    };
    // Text windows measure 8 pixels per column and row plus 8: the first is 32 * 8 + 8 = 264 wide
    // and 8 * 8 + 8 = 72 high. The plain graph window has no columns or rows, and only it saves
    // what is beneath.
    const Fixed layout[] = {
        {&info_window, WS_TEXT, 0, 18, 264, 90, 32, 8, 0, 0},
        {&title_window, WS_TEXT, 282, 23, 634, 47, 43, 2, 0, 0},
        {&xlabel_window, WS_TEXT, 282, 326, 634, 342, 43, 1, 0, 0},
        {&ylabel_window, WS_TEXT, 265, 18, 281, 346, 1, 40, 0, 0},
        {&param_window, WS_TEXT, 0, 90, 264, 258, 32, 20, 0, 0},
        {&graph_window, WS_PLAIN, 282, 48, 639, 325, 0, 0, 4, 255},
    };
    for (const Fixed& f : layout) {
        *f.place = win_open(window_spec{.style = f.style,
                                        .x1 = lx(static_cast<int16_t>(f.x1)),
                                        .y1 = ly(static_cast<int16_t>(f.y1)),
                                        .x2 = lx(static_cast<int16_t>(f.x2)),
                                        .y2 = ly(static_cast<int16_t>(f.y2)),
                                        .cols = static_cast<int16_t>(f.cols),
                                        .rows = static_cast<int16_t>(f.rows),
                                        .frame = static_cast<int16_t>(f.frame),
                                        .background = BLACK,
                                        .save_under = f.save_under});
        ASSERT_NE(*f.place, nullptr);
        // The comparison yields 1 for the plain window and 0 for a text window: `right` is 638 for
        // the graph window's edge at 639, but stays 634 for the title.
        EXPECT_EQ((*f.place)->right, lx(static_cast<int16_t>(f.x2 - (f.style == WS_PLAIN))));
        EXPECT_EQ((*f.place)->bottom, ly(static_cast<int16_t>(f.y2 - (f.style == WS_PLAIN))));
    }
    // The five windows opened with a `save_under` of 0 must not be in the chain, which therefore
    // starts with the graph window.
    EXPECT_EQ(save_stack, graph_window);
    EXPECT_TRUE(vtest::rect_border_colour(282, 48, 639, 325, 4));

    // The column comes before the row. "Current File:" has 13 characters, so the name written at
    // column 14 of the same row leaves one blank between them.
    win_setcursor(info_window, 0, 1);
    eputs_window(info_window, "Current File:", 11, 0);
    win_setcursor(info_window, 14, 1);
    eputs_window(info_window, "samples/normal.txt", 15, 0);
    win_setcursor(info_window, 0, 3);
    eputs_window(info_window, "Current Fit:", 11, 0);
    win_setcursor(info_window, 0, 7);
    eputs_window(info_window, "PARAMETERS:", 14, 0);
    // A last argument of 255 centres the text, as the blanks checked below show: (43 - 22) / 2 =
    // 10 for this line. With 0 it starts at the cursor. Each call ends its row, so the second
    // title line lands on row 1.
    eputs_window(title_window, "Heights of 1000 plants", 15, 255);
    eputs_window(title_window, "measured in May", 7, 255);
    eputs_window(xlabel_window, "height (cm)", 15, 255);
    // One column: each character makes a row of its own.
    eputs_window(ylabel_window, "count", 15, 0);
    eputs_window(param_window, "u = 12.5", 15, 0);
    eputs_window(param_window, "s = 3.25", 15, 0);
    machine::set_colour(14);
    machine::move_to(lx(283), ly(200));
    machine::line_to(lx(638), ly(100));

    EXPECT_EQ(vtest::window_text(info_window, 1, 11), "Current File:");
    // The same row is read a second time in the other colour. Reading sees only the glyphs of the
    // colour asked for, so the label counts as blanks and the name appears after 14 of them.
    EXPECT_EQ(vtest::window_text(info_window, 1, 15), pad(14, "samples/normal.txt"));
    EXPECT_EQ(vtest::window_text(info_window, 7, 14), "PARAMETERS:");
    EXPECT_EQ(vtest::window_text(title_window, 0, 15), pad(10, "Heights of 1000 plants"));
    EXPECT_EQ(vtest::window_text(title_window, 1, 7), pad(14, "measured in May"));
    EXPECT_EQ(vtest::window_text(xlabel_window, 0, 15), pad(16, "height (cm)"));
    EXPECT_EQ(vtest::window_text(ylabel_window, 2, 15), "u");
    EXPECT_EQ(vtest::window_text(param_window, 1, 15), "s = 3.25");
    const auto laid_out = vtest::screen_snapshot();

    window* s = status_box("Reading file samples/normal.txt");
    ASSERT_NE(s, nullptr);
    const auto with_status = vtest::screen_snapshot();
    const int used = with_steps({[] {
                                    EXPECT_EQ(box_row(112, 100, 50, 0, 14), pad(20, "Bad line."));
                                    machine::console_push_key(13);
                                }},
                                [] { error_box("Bad line."); });
    EXPECT_EQ(used, 1);
    // Two stages: without the error box the status box must be whole again, and without the status
    // box the layout. The graph window's left edge, at x = 282, runs beneath both boxes.
    EXPECT_EQ(vtest::count_differences(with_status, vtest::screen_snapshot()), 0);
    win_close(&s);
    EXPECT_EQ(vtest::count_differences(laid_out, vtest::screen_snapshot()), 0);
}

}  // namespace

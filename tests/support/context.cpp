/*
 * Stands between the program under test and the headless host, and reads back what the program has
 * drawn. Queries, waits and delays pass through look(), which finds the topmost window, reads it
 * from the screen by colour and records a message whose text is new. The watch then answers by its
 * User mode or hands the call on to the host it covers. The fixture boots the machine, puts a
 * watch in front when asked, and must take it off again before the next boot destroys that host.
 * The other helpers search or release the program's global menus, windows and data lists.
 */
#include "support/context.h"

#include "app/program.h"
#include "core/keys.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "ui/dialog.h"

namespace vtest {

namespace {

constexpr int kMessageColour = 14;
constexpr int kPromptColour = 15;

bool is_prompt(const std::string& row) {
    return row == "Click in this window to continue.." || row == "Press <RETURN> to continue..";
}

// The window opened last: the end of the save-under chain.
const window* top_window() {
    const window* top = save_stack;
    while (top != nullptr && top->next != nullptr) top = top->next;
    return top;
}

// The rows of a box above its prompt row, in the message colour, joined as
// the line breaking split them; and the prompt row.
void read_box(const window* w, bool cut_words, std::string* text, std::string* prompt) {
    // max_row and max_col are the last indices, not counts: the loop below stops short of the
    // prompt row, and the width needs one more.
    const int prompt_row = w->max_row;
    // Read as cut, a row filled to the last column ends in a word cut at
    // the row's end, which the next row goes on with.
    const size_t columns = static_cast<size_t>(w->max_col) + 1;
    text->clear();
    size_t last = 0;
    for (int row = 0; row < prompt_row; ++row) {
        const std::string part = trimmed(window_text(w, row, kMessageColour));
        if (part.empty()) continue;
        // With 50 columns and cut_words set, a row of 50 characters runs straight into the next
        // one, while a row of 49 gets a blank after it. The length is taken after trimming, so a
        // row with a leading blank does not count as full.
        if (!text->empty() && !(cut_words && last == columns)) *text += " ";
        *text += part;
        last = part.size();
    }
    if (prompt != nullptr) {
        *prompt = trimmed(window_text(w, prompt_row, kPromptColour));
        // Nothing of the message may stand on the prompt's row.
        if (!trimmed(window_text(w, prompt_row, kMessageColour)).empty()) {
            *prompt += " [overwritten]";
        }
    }
}

}  // namespace

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    // Empty and all-blank strings end here, since substr would throw on npos. Past this point b is
    // at least a: "  ab " gives a = 2, b = 3 and a length of 2.
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

std::string box_row(int row, int colour) {
    // Text starts 4 pixels right of and 5 below the corner of the box, and rows are 8 pixels
    // apart: row 2 is read at y = 121.
    return trimmed(text_at(116, 105 + 8 * row, 50, colour));
}

bool message_box_up(std::string* text, std::string* prompt, bool cut_words) {
    const window* top = top_window();
    // The message box opens at screen (112, 100): its first cell is there.
    if (top == nullptr || top == graph_window) return false;
    // Position alone does not settle it, as another window may open at the same corner; the prompt
    // test on the next line decides.
    if (cell_x(top, 0) != 116 || cell_y(top, 0) != 105) return false;
    if (!is_prompt(trimmed(window_text(top, top->max_row, kPromptColour)))) return false;
    std::string ignored;
    read_box(top, cut_words, text, prompt != nullptr ? prompt : &ignored);
    return true;
}

// inner_ takes the current host before the body installs this watch over it. It is a bare pointer,
// so the covered host must outlive the watch, and nested watches must go in reverse order.
Watch::Watch(User user) : inner_(&machine::host()), user_(user) {
    machine::install_host(this);
}

Watch::~Watch() {
    machine::install_host(inner_);
}

void Watch::look() {
    if (on_look_) on_look_();
    // With User::Enter, idle() records the boxes itself, once per answered wait; recording here
    // too would list them twice.
    if (user_ == User::Enter) return;
    std::string text;
    std::string prompt;
    if (!message_box_up(&text, &prompt, cut_words_)) {
        // Forgetting the text lets the same message count again once its box has closed: looks
        // that find A, A, no box, A record A twice.
        seen_.clear();
        return;
    }
    if (text != seen_) {
        messages_.push_back(text);
        prompts_.push_back(prompt);
    }
    seen_ = text;
}

void Watch::input_query() {
    ++queries;
    // Under the hook that boot() sets, terminate throws, so the endless poll is unwound and
    // status_of gives 255.
    if (user_ == User::Enter && queries > kMaxQueries) machine::terminate(255);
    look();
    if (on_query_) on_query_();
    if (user_ == User::Script) inner_->input_query();
}

void Watch::idle() {
    ++waits;
    look();
    if (on_wait_) on_wait_();
    switch (user_) {
        case User::Script:
            inner_->idle();
            return;
        case User::Steps:
            // The exception passes up through the waiting program to the test.
            if (next_step_ >= steps_.size()) throw OutOfSteps{};
            // The index moves on before the step runs, so a step that causes another wait gets the
            // following step, and steps_used() includes the one running.
            steps_[next_step_++]();
            return;
        case User::Enter: {
            // A key already buffered will answer this wait; one more Enter would be left over for
            // a later one.
            if (machine::console_buffered() != 0) return;
            // The box that waits is the window opened last.
            const window* top = top_window();
            if (top != nullptr && top != graph_window && on_box_) on_box_(top);
            // Unlike message_box_up, this asks for neither position nor prompt, so any window on
            // top other than the graph is recorded.
            if (top != nullptr && top != graph_window) {
                std::string text;
                std::string prompt;
                read_box(top, cut_words_, &text, &prompt);
                messages_.push_back(text);
                prompts_.push_back(prompt);
            }
            if (waits > kMaxWaits) machine::terminate(255);
            machine::console_push_key(KEY_ENTER);
            return;
        }
        case User::None:
            return;
    }
}

// Goes on to the covered host in every mode, unlike input_query and idle.
void Watch::delay_unit() {
    ++delays;
    look();
    if (on_delay_) on_delay_();
    inner_->delay_unit();
}

uint64_t Watch::time_of_day_ms() {
    if (!own_clock_) return inner_->time_of_day_ms();
    // Gives the time before the step: clock(1000, 10) reads 1000, 1010, 1020. A step of 0 holds
    // the clock still.
    const uint64_t t = clock_ms_;
    clock_ms_ += clock_step_ms_;
    return t;
}

void Watch::bell() {
    ++bells;
    inner_->bell();
}

void Watch::shutdown() {
    ++shutdowns;
    inner_->shutdown();
}

void Watch::steps(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    next_step_ = 0;
}

void Watch::clock(uint64_t start_ms, uint64_t step_ms) {
    own_clock_ = true;
    clock_ms_ = start_ms;
    clock_step_ms_ = step_ms;
}

// Of the counters, only bells restarts; queries and waits run on towards their limits. With seen_
// empty, a box still on the screen is recorded again at the next look.
void Watch::clear() {
    messages_.clear();
    prompts_.clear();
    seen_.clear();
    bells = 0;
}

void expect_null_window_box(const char* message, int16_t (*call)()) {
    SCOPED_TRACE(message);
    // The box stands open when the run ends in its wait: read it there.
    boot("", /*mouse=*/false);
    start();
    // A call that came back without waiting would give -1 here, so 255 shows that the box did
    // wait.
    EXPECT_EQ(status_of([call] { call(); }), 255);
    std::string text;
    EXPECT_TRUE(message_box_up(&text));
    EXPECT_EQ(text, message);

    boot("key Enter\n", /*mouse=*/false);
    start();
    EXPECT_EQ(call(), 0);
}

int16_t choose(int16_t menu_number, int16_t item_number) {
    int16_t m = menu_number;
    int16_t i = item_number;
    int16_t quit = 0;
    // do_command writes through its pointers; -1 in both afterwards means that the selection has
    // been used up.
    do_command(&m, &i, &quit);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(i, -1);
    return quit;
}

menu* menu_named(int16_t menu_number) {
    if (main_menubar == nullptr) return nullptr;
    for (menu* m = main_menubar->menus; m != nullptr; m = m->next) {
        if (m->number == menu_number) return m;
    }
    return nullptr;
}

menu_item* item_named(int16_t menu_number, int16_t item_number) {
    menu* m = menu_named(menu_number);
    if (m == nullptr) return nullptr;
    for (menu_item* it = m->items; it != nullptr; it = it->next) {
        if (it->number == item_number) return it;
    }
    return nullptr;
}

void release_data() {
    free_raw_list(&raw_list);
    free_freq_dist(&freq_dist);
}

void release_program() {
    free_menubar(&main_menubar);
    free_dialogs(&dialog_list);
    win_close(&info_window);
    win_close(&title_window);
    win_close(&xlabel_window);
    win_close(&ylabel_window);
    win_close(&param_window);
    win_close(&graph_window);
}

void Context::SetUp() {
    release_data();
    boot();
}

// The watch goes first, while the headless host beneath it still exists.
void Context::TearDown() {
    stop_answering();
    release_data();
}

Watch& Context::start_answering() {
    // An older watch must be gone before boot() destroys the host it points to, or its destructor
    // would install that dead host over the fresh one. The new watch comes after start(), so it
    // neither counts nor records anything from start-up.
    stop_answering();
    boot("", false);
    start();
    answering_ = std::make_unique<Watch>(Watch::User::Enter);
    return *answering_;
}

// Harmless when no watch is there, but boxes() must not be called afterwards, as it dereferences
// the pointer.
void Context::stop_answering() {
    answering_.reset();
}

}  // namespace vtest

// A user who reads every message box the moment the system waits on it and
// acknowledges it with Enter, for the tests of bad input.
//
// Whenever the system waits for the user, the window opened last on the
// save-under chain is the box that waits.  Its message is read back from
// display memory through the font: the rows above the prompt in the message
// colour, joined with a blank as the line breaking split them (or without
// one after a row that a word longer than the row filled).  The prompt
// row is read too, in the prompt colour, so that a message that runs into
// it (and so leaves the user a box that cannot be read) is seen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/state.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/host.h"
#include "support/harness.h"
#include "support/screen.h"

namespace badinput {

inline std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

class BoxUser final : public machine::Host {
  public:
    static constexpr int kMessageColour = 14;
    static constexpr int kPromptColour = 15;
    static constexpr uint8_t kEnter = 13;

    // Stands in for the harness's host until destroyed.
    BoxUser() { machine::install_host(this); }
    ~BoxUser() override { machine::install_host(&vtest::host()); }
    BoxUser(const BoxUser&) = delete;
    BoxUser& operator=(const BoxUser&) = delete;

    void input_query() override {
        if (on_query) on_query();
    }
    void idle() override {
        if (machine::console_buffered() != 0) return;
        const window* top = save_stack;
        while (top != nullptr && top->next != nullptr) top = top->next;
        if (top != nullptr && top != graph_window && on_box) on_box(top);
        if (top != nullptr && top != graph_window) {
            const int prompt_row = top->max_row;
            // A row filled to the last column ends in a word cut at the
            // row's end, which the next row goes on with.
            const size_t columns = static_cast<size_t>(top->max_col) + 1;
            std::string text;
            size_t last = 0;
            for (int row = 0; row < prompt_row; ++row) {
                const std::string part = trimmed(vtest::window_text(top, row, kMessageColour));
                if (part.empty()) continue;
                if (!text.empty() && last != columns) text += " ";
                text += part;
                last = part.size();
            }
            messages.push_back(text);
            // Nothing of the message may stand on the prompt's row.
            std::string prompt = trimmed(vtest::window_text(top, prompt_row, kPromptColour));
            if (!trimmed(vtest::window_text(top, prompt_row, kMessageColour)).empty()) {
                prompt += " [overwritten]";
            }
            prompts.push_back(prompt);
        }
        ++waits;
        // A system that waits for ever on something that is no box would
        // hang the test: after many waits the program is ended instead.
        if (waits > kMaxWaits) machine::terminate(255);
        machine::console_push_key(kEnter);
    }
    void delay_unit() override {}
    uint64_t time_of_day_ms() override { return 36000000; }
    void bell() override { ++bells; }
    void shutdown() override {}

    void clear() {
        messages.clear();
        prompts.clear();
        bells = 0;
    }

    // A look of the test's own at every window that waits (before its
    // message is read), and at every input query.
    std::function<void(const window*)> on_box;
    std::function<void()> on_query;

    static constexpr long kMaxWaits = 100000;
    std::vector<std::string> messages;
    std::vector<std::string> prompts;
    long waits = 0;
    long bells = 0;
};

}  // namespace badinput

// Reading the boxes that the system shows while it waits.
//
// A message box is up only while the system waits for its acknowledgement,
// so a test cannot read it after the call that showed it has returned.
// BoxWatch stands between the machine and the test's headless host: each
// time the system asks for input, waits for the user or pauses, it looks at
// the screen as a person would and writes down the text of every message
// box it sees appear (the box at (112, 100) with an acknowledgement prompt
// on its third row).  A test may also hand it a look of its own, run on
// every wait for the user (for the Compare report, say) or on every call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "machine/host.h"
#include "support/harness.h"
#include "support/screen.h"

namespace dist_test {

inline std::string trimmed(const std::string& s) {
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

// Text of row r of the 50-column boxes at screen (112, 100), in a colour.
inline std::string box_row(int row, int colour) {
    return trimmed(vtest::text_at(116, 105 + 8 * row, 50, colour));
}

class BoxWatch : public machine::Host {
  public:
    BoxWatch() : inner_(vtest::host()) { machine::install_host(this); }
    ~BoxWatch() override { machine::install_host(&inner_); }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    void input_query() override {
        look();
        if (on_look_) on_look_();
        inner_.input_query();
    }
    void idle() override {
        look();
        if (on_look_) on_look_();
        if (on_wait_) on_wait_();
        inner_.idle();
    }
    void delay_unit() override {
        look();
        if (on_look_) on_look_();
        inner_.delay_unit();
    }
    uint64_t time_of_day_ms() override { return inner_.time_of_day_ms(); }
    void bell() override { inner_.bell(); }
    void shutdown() override { inner_.shutdown(); }

    // Every message box seen, in order, its wrapped rows joined by a blank.
    const std::vector<std::string>& messages() const { return messages_; }
    // A look of the test's own on every wait for the user, and one on every
    // call of the system into the host (input queries and pauses too).
    void on_wait(std::function<void()> look_at) { on_wait_ = std::move(look_at); }
    void on_look(std::function<void()> look_at) { on_look_ = std::move(look_at); }

  private:
    void look() {
        std::string prompt = box_row(2, 15);
        bool up = prompt == "Click in this window to continue.." ||
                  prompt == "Press <RETURN> to continue..";
        if (!up) {
            seen_.clear();
            return;
        }
        std::string text = box_row(0, 14);
        std::string more = box_row(1, 14);
        if (!more.empty()) text += " " + more;
        if (text != seen_) messages_.push_back(text);
        seen_ = text;
    }

    vhost::HeadlessHost& inner_;
    std::function<void()> on_wait_;
    std::function<void()> on_look_;
    std::vector<std::string> messages_;
    std::string seen_;
};

}  // namespace dist_test

// The one test context: every test of the system runs on the headless
// machine through this.
//
//   Context    the fixture: a freshly booted machine with the headless host
//              for every test, and everything a test leaves (the data lists,
//              the program's screen, a watch) taken down after it
//   Watch      the one stand-in for the user and for a person looking at
//              the screen: it reads every message box while the system waits
//              for it, runs a test's looks at the machine's calls, counts
//              them, and answers the waits as told (by the script, with
//              Enter, with the test's steps, or not at all)
//   choose     a menu item chosen by name, as the main loop hands a
//              selection to the dispatcher: choose(Fit::Weibull)
//
// Reading the screen (pixels, glyphs through the font, text rows of a
// window) is support/screen.h; booting, the script and the program's start
// are support/harness.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machine/host.h"
#include "support/harness.h"
#include "support/screen.h"
#include "ui/menu.h"

namespace vtest {

// Thrown by a Watch whose steps have run out while the system still waits.
struct OutOfSteps {};

// Leading and trailing blanks removed.
std::string trimmed(const std::string& s);

class Watch final : public machine::Host {
  public:
    // Who answers the system's waits for the user.
    enum class User {
        Script,  // the harness's headless host and its script (every call goes on to it)
        Enter,   // the watch types Enter at each wait, unless a key is waiting already
        Steps,   // the watch runs the test's next step at each wait
        None,    // nobody: waits and input queries come back at once
    };

    // Stands in front of the host installed now until destroyed.
    explicit Watch(User user = User::Script);
    ~Watch() override;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    void input_query() override;
    void idle() override;
    void delay_unit() override;
    uint64_t time_of_day_ms() override;
    void bell() override;
    void shutdown() override;

    // The steps of User::Steps, one per wait; OutOfSteps when none is left.
    void steps(std::vector<std::function<void()>> steps);
    size_t steps_used() const { return next_step_; }
    // Looks of the test's own: at every input query, at every wait for the
    // user, at every delay unit, and at every call of any of these.
    void on_query(std::function<void()> look) { on_query_ = std::move(look); }
    void on_wait(std::function<void()> look) { on_wait_ = std::move(look); }
    void on_delay(std::function<void()> look) { on_delay_ = std::move(look); }
    void on_look(std::function<void()> look) { on_look_ = std::move(look); }
    // With User::Enter, a look at every window that waits (the last of the
    // save-under chain, not the graph window) before its message is read.
    void on_box(std::function<void(const window*)> look) { on_box_ = std::move(look); }
    // A time of day of the test's own: start_ms, moving by step_ms at every
    // reading.
    void clock(uint64_t start_ms, uint64_t step_ms);
    // With User::Enter, the program is ended (status 255) after this many
    // waits, so that a system that waits for ever on something that is no
    // box ends the test instead of hanging it.
    static constexpr long kMaxWaits = 100000;
    // And after this many input queries, so that a system that polls for
    // ever (an iteration that never ends) ends the test too.
    static constexpr long kMaxQueries = 10000000;

    // Every message box seen, in order: the rows above its prompt in the
    // message colour, joined with a blank as the line breaking split them.
    // A row filled to its last column may also be a word longer than the
    // row, cut there; the screen cannot tell the two apart, so a test whose
    // messages hold such words (long file names) asks for them to be read
    // as cut: then no blank follows a full row.
    const std::vector<std::string>& messages() const { return messages_; }
    void read_cut_words() { cut_words_ = true; }
    // The prompt row of each of those boxes in the prompt colour, with
    // " [overwritten]" when text of the message stands on it too.
    const std::vector<std::string>& prompts() const { return prompts_; }
    void clear();

    long queries = 0;
    long waits = 0;
    long delays = 0;
    long bells = 0;
    long shutdowns = 0;

  private:
    void look();

    machine::Host* inner_;
    User user_;
    std::vector<std::function<void()>> steps_;
    size_t next_step_ = 0;
    std::function<void()> on_query_;
    std::function<void()> on_wait_;
    std::function<void()> on_delay_;
    std::function<void()> on_look_;
    std::function<void(const window*)> on_box_;
    bool cut_words_ = false;
    bool own_clock_ = false;
    uint64_t clock_ms_ = 0;
    uint64_t clock_step_ms_ = 0;
    std::vector<std::string> messages_;
    std::vector<std::string> prompts_;
    std::string seen_;
};

// Row r of the 50-column boxes at screen (112, 100) (the message, status
// and Weibull boxes) in a colour, trimmed.
std::string box_row(int row, int colour);

// The message box on the screen now (the last window of the save-under
// chain, when it is the message box with its acknowledgement prompt): true
// with its text and its prompt as Watch reads them.
bool message_box_up(std::string* text, std::string* prompt = nullptr, bool cut_words = false);

// The check every drawing operation owes a null window: it shows "No window
// ptr in NAME()" in the message box, waits for the acknowledgement there,
// and once acknowledged returns 0.  `call` makes the operation's call.
void expect_null_window_box(const char* message, int16_t (*call)());

// A menu item chosen by name: the blink, the closed menu, the command run to
// its end, as do_command does for the main loop.  Gives the quit flag.
int16_t choose(int16_t menu_number, int16_t item_number);
template <class Item>
int16_t choose(Item item) {
    return choose(menu_of(item), static_cast<int16_t>(item));
}
// A menu of the program's bar and one of its items by name; null when the
// bar or the item is missing.
menu* menu_named(int16_t menu_number);
menu_item* item_named(int16_t menu_number, int16_t item_number);
template <class Item>
menu_item* item_named(Item item) {
    return item_named(menu_of(item), static_cast<int16_t>(item));
}
// The check mark of a named item (255 or 0); -1 when it is missing.
template <class Item>
int16_t mark_of(Item item) {
    const menu_item* it = item_named(item);
    return it == nullptr ? -1 : it->checked;
}

// The data lists take their records from pools of blocks.  A new boot
// reclaims every block of the machine but not the pools' own lists of them,
// so the lists of one run are released before the next boot and at the end
// of each test.
void release_data();
// Takes down what start-up built (the menu bar, the dialog set and the
// fixed windows), which the running program keeps to its end, so that a
// test leaves nothing allocated behind it.
void release_program();

// The fixture: a machine booted with a mouse and an empty script before
// each test (a test boots again with its own script and mouse as it needs),
// and the data lists released after it.
class Context : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Boots without a mouse, lays out the program's screen and puts a Watch
    // in front of the headless host that answers every wait with Enter (a
    // user who reads each box and acknowledges it); it stays until the end
    // of the test or stop_answering.
    Watch& start_answering();
    void stop_answering();
    // The Watch of start_answering.
    Watch& boxes() { return *answering_; }

  private:
    std::unique_ptr<Watch> answering_;
};

}  // namespace vtest

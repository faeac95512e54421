// The browser host: the machine's screen on a canvas of a web page.
//
// The page (page.js) forwards the canvas's DOM events through the exports
// of web_main.cpp; the host turns them into console keys and mouse driver
// calls, presents the display memory in the EGA palette with the arrow
// pointer drawn over it (at most about 60 times a second, only when the
// screen or the pointer changed), beeps through Web Audio, loads the files
// the user drops on the page as File Name... does, and hands every print to
// the page as its printer stream and the picture of its pages.
//
// The system runs as one long call that never returns to the browser on
// its own.  Built with Asyncify, the host gives the browser its turn by
// sleeping: while the main loop waits for the user the host sleeps until an
// event arrives (an idle tab costs nothing), in a dialog's or a box's wait
// for a few milliseconds or until an event, in a delay unit until the unit
// is over, and in long work that only polls for Cancel once every
// kYieldInterval, so that the picture and the Cancel click get through.
//
// With --headless the input comes only from the script and the clock is the
// headless host's virtual one, so a script gives the same screens as the
// native headless run; the canvas shows the run as it goes.
//
// When the system ends, the host tells the page and never returns (see
// shutdown), so the program's files stay readable.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "host/headless/script_runner.h"
#include "host/web/dom_keys.h"
#include "machine/host.h"

namespace vhost {

class WebHost : public machine::Host {
  public:
    static constexpr double kFrameIntervalMs = 16;
    static constexpr double kYieldIntervalMs = 25;
    static constexpr int kClockTurns = 32;
    // The longest sleep of the main loop's wait: nothing there needs waking
    // without an event, but a sleeping program is looked at once a second
    // anyway.  Other waits for the user (dialogs, boxes) sleep as long as
    // the window host's do.
    static constexpr double kIdleSleepMs = 1000;
    static constexpr double kWaitSleepMs = 5;
    // A press waits for the keys typed before it to be read, and a release
    // for its press to be seen, for at most this many turns in which the
    // system takes no key.
    static constexpr int kHoldQueries = 50;
    // A press after a move to a new place waits for this many of the
    // system's polls (the menus' tracking turn sees the pointer there).
    static constexpr int kPollsAfterMove = 3;

    // headless: input only from the script, on the virtual clock.
    WebHost(std::vector<Command> script, bool headless);

    void input_query() override;
    void idle() override;
    void delay_unit() override;
    uint64_t time_of_day_ms() override;
    void bell() override;
    void shutdown() override;

    // --- from the page -----------------------------------------------------
    // A keydown event; the action tells the page whether the key was taken
    // (the page then keeps it from the browser): only the keys the system
    // reads are (see page_key).
    DomKeyAction key_down(const char* key, const char* code, int modifiers);
    // The pointer over the canvas, in screen pixels, and the left button.
    // A press right after a move to a new place (a tap) waits for the
    // system's polls to see the pointer there first.
    void pointer_move(int x, int y);
    void pointer_button(bool down);
    // A file the page has written into the working directory, to be read as
    // File Name... reads it once the main loop waits.
    void request_load(const char* name);

    // The installed host (null before main has made it).
    static WebHost* current();

  private:
    enum class EventKind { Key, Move, Down, Up };
    struct InputEvent {
        EventKind kind;
        KeyStroke stroke;  // Key
        int x;             // Move
        int y;
    };

    void pump();
    // At the main loop's wait: hands a finished print to the page and reads
    // a file the page handed over.
    void main_loop_work();
    void run_script();
    void after_input();
    void present_if_due(bool force);
    void offer_print();
    double now_ms() const;

    bool headless_;
    std::optional<HeadlessHost> replay_;  // --headless
    std::optional<ScriptRunner> script_;  // --script in a live page
    double script_start_ms_ = 0;

    std::deque<InputEvent> events_;
    int held_queries_ = 0;
    int held_buffered_ = -1;
    int queries_since_move_ = kPollsAfterMove;
    std::optional<std::string> pending_load_;
    bool in_host_command_ = false;

    std::vector<uint32_t> picture_;
    std::vector<uint8_t> indices_;
    double last_present_ms_ = -1e9;
    double last_yield_ms_ = 0;
    int turns_since_clock_ = 0;
    double delay_deadline_ms_ = 0;
    uint64_t presented_generation_ = ~uint64_t{0};
    int presented_x_ = -1;
    int presented_y_ = -1;
    bool presented_visible_ = false;
    int prints_ = 0;
};

// Tells the page that the program has ended with the status (the host does
// so itself when the system ends; main, when it stops before the system
// starts).
void tell_page_ended(int status);

}  // namespace vhost

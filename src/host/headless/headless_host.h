// The headless host: input from a script, no window, a virtual clock.
//
// The clock counts microseconds from the start of the run: every input
// query adds 1 ms and every delay unit 9.4 ms, so pauses cost no real time
// and the same script gives the same run on every machine.  The time of day
// starts at kStartOfDayMs.  When the script is used up and nothing is
// pending, the next input query ends the program with status 255.
//
// A script's wait passes in one step where the system only waits for the
// user: once the turns of its waiting loop (from one wait for the user to
// the next) have left the machine as they found it, with the same calls of
// the host, a few dozen times in a row, every turn after them is the same
// until the wait ends, and the clock and the counts move on by as many
// whole turns as end before it.  The turn in which the wait ends is run as
// ever, so the run is the one it would have been, turn for turn.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/headless/script.h"
#include "host/headless/script_runner.h"
#include "machine/host.h"

namespace vhost {

class HeadlessHost : public machine::Host {
  public:
    static constexpr uint64_t kQueryMicros = 1000;
    static constexpr uint64_t kStartOfDayMs = 10ull * 60 * 60 * 1000;  // 10:00:00.000

    explicit HeadlessHost(std::vector<Command> script = {});

    // Appends commands to the script (the harness feeds a running host).
    void append(std::vector<Command> commands) { runner_.append(std::move(commands)); }

    void input_query() override;
    void idle() override;
    void delay_unit() override;
    uint64_t time_of_day_ms() override;
    void bell() override;
    void shutdown() override {}

    uint64_t virtual_us() const { return clock_us_; }
    uint64_t input_queries() const { return queries_; }
    uint64_t idle_calls() const { return idles_; }
    uint64_t delay_units() const { return delays_; }
    uint64_t bells() const { return bells_; }
    // Turns of a waiting loop passed in one step, in all.
    uint64_t turns_passed() const { return turns_passed_; }
    // Off, every turn of a wait is run (the tests compare the two); on
    // from the start.
    void pass_turns(bool on) { pass_turns_ = on; }
    const ScriptRunner& runner() const { return runner_; }

  private:
    // The machine as the host sees it at the start of a turn, and the
    // host's counts then.
    struct TurnMark {
        uint64_t clock_us = 0;
        uint64_t queries = 0;
        uint64_t delays = 0;
        uint64_t clock_reads = 0;
        uint64_t bells = 0;
        uint64_t applied = 0;
        uint64_t drawn = 0;  // the display's generation
        int keys = 0;
        int pointer_x = 0;
        int pointer_y = 0;
        int hide = 0;
        bool button = false;
        bool press_seen = false;
        bool changes_waiting = false;
        std::vector<uint8_t> picture;  // taken only when the turn drew
    };
    // A turn's length and the calls it made.
    struct Turn {
        uint64_t us = 0;
        uint64_t queries = 0;
        uint64_t delays = 0;
        bool operator==(const Turn&) const = default;
    };

    TurnMark mark_now() const;
    // At the start of a turn during a wait: passes the whole turns that
    // are the same as the last two, when those changed nothing.
    void pass_quiet_turns();

    ScriptRunner runner_;
    uint64_t clock_us_ = 0;
    uint64_t queries_ = 0;
    uint64_t idles_ = 0;
    uint64_t delays_ = 0;
    uint64_t bells_ = 0;
    uint64_t clock_reads_ = 0;
    uint64_t turns_passed_ = 0;
    bool pass_turns_ = true;
    std::optional<TurnMark> mark_;
    std::optional<Turn> quiet_;  // the last turn, when it changed nothing
    uint64_t quiet_turns_ = 0;   // the turns like it in a row
    bool same_picture_ = false;  // one of them drew and left the picture as it was
    // A loop whose pictures keep changing is looked at less and less often.
    unsigned changed_pictures_ = 0;
    uint64_t unlooked_turns_ = 0;
};

}  // namespace vhost

// Plays a script into the machine: one command per input query, each
// command applied only when nothing earlier is still pending.
//
// Pending means: keys queued by the last command that the system has not
// read yet; a click whose press the system has not seen yet; a wait whose
// time has not passed; an `idle` not yet released by the system waiting for
// the user.  So that no script can hang the program, a key or click hold
// expires after kHoldLimitQueries input queries (the keys stay buffered and
// the script goes on); a wait or an idle never expires early.
//
// The runner knows no clock of its own: the host passes the time with every
// query (virtual in a headless run, real in a window).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "host/headless/script.h"

namespace vhost {

class ScriptRunner {
  public:
    static constexpr int kHoldLimitQueries = 2000;

    void append(std::vector<Command> commands);

    // One input query at time now_us.  Returns false when the script is used
    // up and nothing is pending: the host then ends the program.
    bool input_query(uint64_t now_us);
    // The system waits for the user: releases an `idle` hold.
    void idle_seen();

    // Commands not yet applied.
    size_t remaining() const { return queue_.size(); }
    // True while the last applied command still holds the next one.
    bool holding() const { return hold_ != Hold::None; }

  private:
    enum class Hold { None, Keys, Click, Wait, Idle };

    // Clears the hold when it is over; true while it still holds.
    bool still_holding(uint64_t now_us);
    void apply(const Command& cmd, uint64_t now_us);

    std::deque<Command> queue_;
    Hold hold_ = Hold::None;
    int hold_queries_ = 0;
    uint64_t wait_until_us_ = 0;
};

}  // namespace vhost

// Plays a script into the machine: one command per input query, each
// command applied only when nothing earlier is still pending.
//
// Pending means: keys queued by the last command until the system has read
// them all and then waited for the user once more (so that it has also
// acted on the last of them: a screenshot after typing shows the text); a
// click until the system has seen its press; a move, press or release until
// the system next waits for the user (every turn of a waiting loop reads
// the mouse, so by then the system has seen the pointer where the command
// put it, and two moves in a row are both followed by a menu); a wait until
// its time has passed; an `idle` until the system waits for the user.  So
// that no script can hang the program, a key, click or pointer hold expires
// after kHoldLimitQueries input queries (the keys stay buffered and the
// script goes on); a wait or an idle never expires early.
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
    // The system waits for the user: releases an `idle`, a pointer hold and
    // a key hold whose keys have all been read.
    void idle_seen();

    // Commands not yet applied.
    size_t remaining() const { return queue_.size(); }
    // True while the last applied command still holds the next one.
    bool holding() const { return hold_ != Hold::None; }
    // True while a wait holds the next command, with *end_us the time from
    // which a query lets it go; until then every query is held, and changes
    // nothing.
    bool waiting_until(uint64_t* end_us) const;
    // Commands applied so far.
    uint64_t applied() const { return applied_; }

  private:
    enum class Hold { None, Keys, Click, Settle, Wait, Idle };

    // Clears the hold when it is over; true while it still holds.
    bool still_holding(uint64_t now_us);
    void apply(const Command& cmd, uint64_t now_us);

    std::deque<Command> queue_;
    Hold hold_ = Hold::None;
    int hold_queries_ = 0;
    int keys_left_ = 0;  // keys in the buffer when last counted
    uint64_t wait_until_us_ = 0;
    uint64_t applied_ = 0;
};

}  // namespace vhost

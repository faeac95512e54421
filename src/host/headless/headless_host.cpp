#include "host/headless/headless_host.h"

#include <algorithm>
#include <utility>

#include "machine/host.h"

namespace vhost {

namespace {

// Turns that leave the picture changed are looked at again only after as
// many turns as doubles with every such look, up to this many.
constexpr uint64_t kMostUnlookedTurns = 1024;
// How many turns of a waiting loop in a row must have changed nothing
// before the rest of a wait is passed: a fifth of a second of the main
// loop, some seconds of the field editor's.
constexpr uint64_t kSettleTurns = 64;

}  // namespace

HeadlessHost::HeadlessHost(std::vector<Command> script) {
    runner_.append(std::move(script));
}

void HeadlessHost::input_query() {
    ++queries_;
    clock_us_ += kQueryMicros;
    if (!runner_.input_query(clock_us_)) machine::terminate(255);
}

void HeadlessHost::idle() {
    pass_quiet_turns();
    ++idles_;
    runner_.idle_seen();
    input_query();
}

void HeadlessHost::delay_unit() {
    ++delays_;
    clock_us_ += machine::kDelayUnitMicros;
}

uint64_t HeadlessHost::time_of_day_ms() {
    constexpr uint64_t kDayMs = 24ull * 60 * 60 * 1000;
    ++clock_reads_;
    return (kStartOfDayMs + clock_us_ / 1000) % kDayMs;
}

void HeadlessHost::bell() {
    ++bells_;
}

HeadlessHost::TurnMark HeadlessHost::mark_now() const {
    TurnMark m;
    m.clock_us = clock_us_;
    m.queries = queries_;
    m.delays = delays_;
    m.clock_reads = clock_reads_;
    m.bells = bells_;
    m.applied = runner_.applied();
    m.drawn = machine::vram_generation();
    m.keys = machine::console_buffered();
    m.pointer_x = machine::mouse_x();
    m.pointer_y = machine::mouse_y();
    m.hide = machine::hide_counter();
    m.button = machine::mouse_button_down();
    m.press_seen = machine::mouse_press_seen();
    m.changes_waiting = machine::mouse_changes_waiting();
    return m;
}

void HeadlessHost::pass_quiet_turns() {
    // Only a wait lets the clock run with nothing else to come: any other
    // hold ends when the system does something, and without one the next
    // query applies a command.  And only the machine's own host can tell:
    // a host in front of this one (the tests' watch) may act in any turn.
    uint64_t wait_end_us = 0;
    if (!pass_turns_ || &machine::host() != this || !runner_.waiting_until(&wait_end_us) ||
        wait_end_us <= clock_us_) {
        mark_.reset();
        quiet_.reset();
        same_picture_ = false;
        return;
    }
    TurnMark now = mark_now();
    // A turn changed nothing when the machine is as it was at its start:
    // no command applied, the pointer and its button as they were, no bell,
    // and no look at the clock, which would let the system tell one turn
    // from the next.  No key and no change of the button may wait at either
    // end: one read in the turn and another put in its place (a test feeds
    // the console between the system's calls) would look the same.
    const TurnMark* last = mark_ ? &*mark_ : nullptr;
    bool quiet = last != nullptr && now.keys == 0 && last->keys == 0 && !now.changes_waiting &&
                 !last->changes_waiting && now.applied == last->applied &&
                 now.clock_reads == last->clock_reads && now.bells == last->bells &&
                 now.pointer_x == last->pointer_x && now.pointer_y == last->pointer_y &&
                 now.hide == last->hide && now.button == last->button &&
                 now.press_seen == last->press_seen;
    const Turn turn = last != nullptr ? Turn{now.clock_us - last->clock_us,
                                             now.queries - last->queries, now.delays - last->delays}
                                      : Turn{};
    const bool alike = quiet_ == turn && turn.us > 0;
    // The picture too, when the turn drew (the field editor's mark blinks
    // off and on again in every turn): it is compared with the one of the
    // turn's start, taken when the turn before drew as well.  Once a turn
    // of those alike in a row has left it as it found it, so do the others.
    if (quiet && now.drawn != last->drawn && !(alike && same_picture_)) {
        if (unlooked_turns_ > 0) {
            --unlooked_turns_;
            quiet = false;
        } else {
            now.picture.resize(static_cast<size_t>(machine::kScreenWidth) * machine::kScreenHeight);
            machine::snapshot(now.picture.data());
            quiet = !last->picture.empty() && now.picture == last->picture;
            if (!quiet && !last->picture.empty()) {
                unlooked_turns_ = std::min(kMostUnlookedTurns, uint64_t{1} << changed_pictures_);
                changed_pictures_ = std::min(changed_pictures_ + 1, 10u);
            }
            if (quiet) same_picture_ = true;
        }
    }
    if (!quiet) {
        quiet_.reset();
        same_picture_ = false;
        mark_ = std::move(now);
        return;
    }
    changed_pictures_ = 0;
    if (!alike) {
        // The first of a new run of turns alike; its picture, when it drew,
        // was seen the same just now.
        quiet_ = turn;
        quiet_turns_ = 1;
        same_picture_ = now.drawn != last->drawn;
        mark_ = std::move(now);
        return;
    }
    // Turns alike that changed nothing, for long enough: every turn from
    // here on is the same as they were until a query sees the wait's end.
    // A caller that waits for the user only a few times in a row (a test
    // stepping the system by hand) sees every turn still.
    if (++quiet_turns_ < kSettleTurns) {
        mark_ = std::move(now);
        return;
    }
    // The turns that end before the wait's end are passed at once, as the
    // wait would have held every query of theirs (none comes after its
    // turn's end); the turn in which the wait ends is run.
    const uint64_t turns = (wait_end_us - 1 - clock_us_) / turn.us;
    clock_us_ += turns * turn.us;
    queries_ += turns * turn.queries;
    delays_ += turns * turn.delays;
    idles_ += turns;
    turns_passed_ += turns;
    mark_.reset();
    quiet_.reset();
    same_picture_ = false;
}

}  // namespace vhost

/*
 * Feeds queued commands to the machine's console and mouse, driven by the host's calls to
 * input_query and idle_seen. A query first lets still_holding decide whether the last command is
 * still pending; only then may the front command be taken and applied, which usually sets a new
 * hold. idle_seen ends the holds that wait for the system to be idle. All of them share hold_, and
 * hold_queries_ starts again with each command.
 */
#include "host/headless/script_runner.h"

#include <cstdio>

#include "host/common/ending.h"
#include "machine/host.h"
#include "picture/screen_png.h"

namespace vhost {

void ScriptRunner::append(std::vector<Command> commands) {
    for (Command& cmd : commands) queue_.push_back(std::move(cmd));
}

// Click and Wait holds are left alone: the first ends when the press is seen or the count runs
// out, the second by time.
void ScriptRunner::idle_seen() {
    if (hold_ == Hold::Idle || hold_ == Hold::Settle) hold_ = Hold::None;
    if (hold_ == Hold::Keys && machine::console_buffered() == 0) hold_ = Hold::None;
}

bool ScriptRunner::still_holding(uint64_t now_us) {
    switch (hold_) {
        case Hold::None:
            return false;
        case Hold::Keys:
            // Only queries in which the system reads none of the keys count
            // towards the expiry: a long text typed into a slow reader is
            // no hang.
            if (int buffered = machine::console_buffered(); buffered < keys_left_) {
                keys_left_ = buffered;
                hold_queries_ = 0;
            }
            [[fallthrough]];
        case Hold::Settle:
            // The query that reaches the limit returns false, so input_query can apply the next
            // command in that same query.
            if (++hold_queries_ >= kHoldLimitQueries) {
                hold_ = Hold::None;
                return false;
            }
            return true;
        case Hold::Click:
            // The release is the click's last step and takes a query of its
            // own, so that the system also sees the button up before the
            // next command moves or presses again.
            if (machine::mouse_press_seen() || ++hold_queries_ >= kHoldLimitQueries) {
                machine::mouse_host_button(false);
                hold_ = Hold::None;
            }
            return true;
        case Hold::Wait:
            if (now_us >= wait_until_us_) {
                hold_ = Hold::None;
                return false;
            }
            return true;
        case Hold::Idle:
            return true;
    }
    return false;
}

bool ScriptRunner::waiting_until(uint64_t* end_us) const {
    if (hold_ != Hold::Wait) return false;
    *end_us = wait_until_us_;
    return true;
}

bool ScriptRunner::input_query(uint64_t now_us) {
    if (still_holding(now_us)) return true;
    if (queue_.empty()) return false;
    // Moved out before pop_front, which destroys the element.
    Command cmd = std::move(queue_.front());
    queue_.pop_front();
    apply(cmd, now_us);
    return true;
}

void ScriptRunner::apply(const Command& cmd, uint64_t now_us) {
    ++applied_;
    hold_queries_ = 0;
    switch (cmd.kind) {
        case CommandKind::Keys:
            for (const KeyStroke& key : cmd.keys) {
                if (key.extended) {
                    machine::console_push_extended(key.code);
                } else {
                    machine::console_push_key(key.code);
                }
            }
            hold_ = Hold::Keys;
            // Counted after the pushes, so keys left over from an expired hold are included.
            keys_left_ = machine::console_buffered();
            break;
        case CommandKind::Move:
            machine::mouse_host_move(cmd.x, cmd.y);
            hold_ = Hold::Settle;
            break;
        case CommandKind::Press:
            machine::mouse_host_button(true);
            hold_ = Hold::Settle;
            break;
        case CommandKind::Release:
            machine::mouse_host_button(false);
            hold_ = Hold::Settle;
            break;
        case CommandKind::Click:
            machine::mouse_host_move(cmd.x, cmd.y);
            machine::mouse_host_button(true);
            hold_ = Hold::Click;
            break;
        case CommandKind::Wait:
            // Milliseconds to microseconds: a wait of 5 ends at now_us + 5000.
            wait_until_us_ = now_us + cmd.ms * 1000;
            hold_ = Hold::Wait;
            break;
        case CommandKind::Idle:
            hold_ = Hold::Idle;
            break;
        case CommandKind::Shot: {
            // The script goes on; the run's status tells that a picture is
            // missing.
            std::string reason;
            // No hold is set, so the next query can apply the following command.
            if (!write_screen_png(cmd.file, &reason)) {
                std::fprintf(stderr, "veldrix: script line %d: cannot write %s: %s\n", cmd.line,
                             cmd.file.c_str(), reason.c_str());
                note_failed_output();
            }
            break;
        }
    }
}

}  // namespace vhost

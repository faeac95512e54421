/*
 * Passes the machine's input queries and idle calls to the script runner, and moves a counted
 * clock in place of real time.
 */
#include "host/headless/headless_host.h"

#include "machine/host.h"

namespace vhost {

HeadlessHost::HeadlessHost(std::vector<Command> script) {
    runner_.append(std::move(script));
}

void HeadlessHost::input_query() {
    ++queries_;
    clock_us_ += kQueryMicros;
    if (!runner_.input_query(clock_us_)) machine::terminate(255);
}

// An idle call is also an input query, so it too adds 1 ms and can end the program.
void HeadlessHost::idle() {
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
    return (kStartOfDayMs + clock_us_ / 1000) % kDayMs;
}

void HeadlessHost::bell() {
    ++bells_;
}

}  // namespace vhost

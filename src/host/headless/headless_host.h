// The headless host: input from a script, no window, a virtual clock.
//
// The clock counts microseconds from the start of the run: every input
// query adds 1 ms and every delay unit 9.4 ms, so pauses cost no real time
// and the same script gives the same run on every machine.  The time of day
// starts at kStartOfDayMs.  When the script is used up and nothing is
// pending, the next input query ends the program with status 255.
#pragma once

#include <cstdint>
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
    const ScriptRunner& runner() const { return runner_; }

  private:
    ScriptRunner runner_;
    uint64_t clock_us_ = 0;
    uint64_t queries_ = 0;
    uint64_t idles_ = 0;
    uint64_t delays_ = 0;
    uint64_t bells_ = 0;
};

}  // namespace vhost

// A host for the machine's own tests: it records what the machine asks of
// it and can run a step of the test at each input query or idle turn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "machine/machine.h"

namespace machine_test {

class RecordingHost final : public machine::Host {
  public:
    void input_query() override {
        ++queries;
        if (on_query) on_query();
    }
    void idle() override {
        ++idles;
        if (on_idle) on_idle();
    }
    void delay_unit() override { ++delays; }
    uint64_t time_of_day_ms() override { return clock_ms; }
    void bell() override { ++bells; }
    void shutdown() override { ++shutdowns; }

    int queries = 0;
    int idles = 0;
    int delays = 0;
    int bells = 0;
    int shutdowns = 0;
    uint64_t clock_ms = 0;
    std::function<void()> on_query;
    std::function<void()> on_idle;
};

// Resets the machine and installs a fresh recording host for one test; the
// host is removed again when the test ends.
class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::machine_reset(true);
        machine::install_host(&host);
        machine::set_terminate_hook(&throw_terminated);
    }
    void TearDown() override {
        machine::install_host(nullptr);
        machine::set_terminate_hook(nullptr);
        machine::machine_reset(true);
    }
    [[noreturn]] static void throw_terminated(int status) { throw machine::Terminated{status}; }

    RecordingHost host;
};

}  // namespace machine_test

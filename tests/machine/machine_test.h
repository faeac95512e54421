// The machine's own tests: the shared context with the machine reset as it
// starts (no printer capture) and a watch in front of the headless host
// that answers nothing and counts what the machine asks of its host.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "machine/machine.h"
#include "support/context.h"

namespace machine_test {

class MachineTest : public vtest::Context {
  protected:
    void SetUp() override {
        vtest::Context::SetUp();
        machine::machine_reset(true);
        host_ = std::make_unique<vtest::Watch>(vtest::Watch::User::None);
        host_->clock(0, 0);
    }
    void TearDown() override {
        host_.reset();
        vtest::Context::TearDown();
        machine::machine_reset(true);
    }

    // The watch: its counts, its looks and its time of day.
    vtest::Watch& host() { return *host_; }

  private:
    std::unique_ptr<vtest::Watch> host_;
};

}  // namespace machine_test

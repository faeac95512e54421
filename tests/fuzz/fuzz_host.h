// A host for the fuzz targets: no window, no script, free pauses.  When the
// system waits for the user with an empty key buffer, the host types the
// one key it was made with (Enter acknowledges a message box, Escape ends a
// dialog), so every run ends by itself.
#pragma once

#include "app/program.h"
#include "core/state.h"
#include "machine/console.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace vfuzz {

class FuzzHost final : public machine::Host {
  public:
    explicit FuzzHost(uint8_t answer) : answer_(answer) {}
    void input_query() override {}
    void idle() override {
        if (machine::console_buffered() == 0) machine::console_push_key(answer_);
    }
    void delay_unit() override {}
    uint64_t time_of_day_ms() override { return 36000000; }
    void bell() override {}
    void shutdown() override {}

  private:
    uint8_t answer_;
};

// Boots the machine without a mouse and lays out the program's screen once.
inline void boot_once(FuzzHost* host) {
    static bool booted = false;
    if (booted) return;
    booted = true;
    machine::machine_reset(false);
    machine::install_host(host);
    char prog[] = "veldrix";
    char* argv[] = {prog, nullptr};
    if (start_up(1, argv) == 0) __builtin_trap();
}

}  // namespace vfuzz

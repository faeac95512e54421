// Time of day and the delay unit, both answered by the host.

#include "machine/clock.h"

#include "machine/host.h"

namespace machine {

namespace {
constexpr uint64_t kMillisPerDay = 24ull * 60 * 60 * 1000;
}

void time_of_day(uint32_t* seconds, uint16_t* milliseconds) {
    const uint64_t ms = host().time_of_day_ms() % kMillisPerDay;
    if (seconds != nullptr) *seconds = static_cast<uint32_t>(ms / 1000);
    if (milliseconds != nullptr) *milliseconds = static_cast<uint16_t>(ms % 1000);
}

void delay_unit() {
    host().delay_unit();
}

}  // namespace machine

// Time of day and the pause of one delay unit.
//
// In a window a delay unit is a pause of about 9.4 ms of real time; in a
// headless run it costs no time and a virtual clock advances instead.  The
// host decides (see host.h).
#pragma once

#include <cstdint>

#include "machine/host.h"

namespace machine {

// Time of day in whole seconds since midnight and milliseconds.
void time_of_day(uint32_t* seconds, uint16_t* milliseconds);
// One delay unit.
void delay_unit();

}  // namespace machine

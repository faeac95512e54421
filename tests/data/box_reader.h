// A user for the data tests who reads every message box on the screen and
// acknowledges it with Enter.
//
// The test boots the headless machine without a mouse, lays out the
// program's screen and then installs this host.  Whenever the system waits
// for the user, the window opened last on the save-under chain is the box
// that waits; its message is read back from display memory through the font (in
// the message colour, rows 0 and 1, joined as the line breaking split them)
// and Enter is typed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/host.h"

namespace vdata {

class BoxReader final : public machine::Host {
  public:
    void input_query() override {}
    void idle() override;
    void delay_unit() override {}
    uint64_t time_of_day_ms() override { return 36000000; }
    void bell() override {}
    void shutdown() override {}

    std::vector<std::string> messages;
};

// Boots without a mouse, starts the program's screen and installs the box
// reader; the fixture's TearDown calls finish().
void start_with(BoxReader* reader);
// Puts the harness's own host back.
void finish();

// "Domain data has incorrect format ..." for a line number.
std::string bad_line(long long line);
extern const char* const NO_VALID_DATA;

}  // namespace vdata

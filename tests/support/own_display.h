// An X display of a test's own (a virtual one), so that no window of a test
// running beside it shares its pointer: a window that goes full screen on
// a display without a window manager has its pointer placed in the screen's
// middle, which is also the middle of every other window opened there.
#pragma once

#include <sys/types.h>

#include <string>

namespace vtest {

class OwnDisplay {
  public:
    // Starts Xvfb and waits until it is ready; name() is empty when none
    // can be started.
    OwnDisplay();
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace vtest

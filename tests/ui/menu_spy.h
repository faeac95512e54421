// A host that watches the screen while the system waits: it stands in front
// of the harness's headless host, forwards every call to it, and first runs
// a test's callback when the system waits for the user (idle) or pauses one
// delay unit.  So a test can read what a menu or a dialog shows while it is
// still on the screen, at the moment the next input is asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/state.h"
#include "gfx/window.h"
#include "machine/host.h"
#include "ui/dialog.h"
#include "ui/menu.h"

namespace vtest {

// Takes down what start-up built (the menu bar, the dialog set and the
// fixed windows), which the running program keeps to its end, so that a
// test leaves nothing allocated behind it.
inline void release_program() {
    free_menubar(&main_menubar);
    free_dialogs(&dialog_list);
    win_close(&info_window);
    win_close(&title_window);
    win_close(&xlabel_window);
    win_close(&ylabel_window);
    win_close(&param_window);
    win_close(&graph_window);
}

class ScreenSpy final : public machine::Host {
  public:
    ScreenSpy() : inner_(&machine::host()) { machine::install_host(this); }
    ~ScreenSpy() override { machine::install_host(inner_); }
    ScreenSpy(const ScreenSpy&) = delete;
    ScreenSpy& operator=(const ScreenSpy&) = delete;

    void on_idle(std::function<void()> f) { idle_ = std::move(f); }
    void on_delay(std::function<void()> f) { delay_ = std::move(f); }

    void input_query() override { inner_->input_query(); }
    void idle() override {
        if (idle_) idle_();
        inner_->idle();
    }
    void delay_unit() override {
        if (delay_) delay_();
        inner_->delay_unit();
    }
    uint64_t time_of_day_ms() override { return inner_->time_of_day_ms(); }
    void bell() override { inner_->bell(); }
    void shutdown() override { inner_->shutdown(); }

  private:
    machine::Host* inner_;
    std::function<void()> idle_;
    std::function<void()> delay_;
};

}  // namespace vtest

// The host the machine talks to, the null host used when none is installed,
// and the way out of the program.

#include "machine/host.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "machine/clock.h"
#include "machine/console.h"
#include "machine/printer.h"

namespace machine {

namespace {

// The null host: no input ever arrives, delays and the clock are virtual.
//
// A system that waits for a key on a null host would wait for ever, so the
// null host counts the input queries and idle turns it gets while no key is
// buffered and ends the program with status 255 (the status of every way out
// of the system) after kPatience of them.  At the virtual millisecond each
// query costs, that is close to three hours of patience in virtual time.
class NullHost final : public Host {
  public:
    static constexpr uint64_t kPatience = 10'000'000;

    void input_query() override {
        virtual_micros_ += 1000;
        if (console_buffered() > 0) {
            queries_without_input_ = 0;
            return;
        }
        if (++queries_without_input_ >= kPatience) {
            queries_without_input_ = 0;
            terminate(255);
        }
    }
    void idle() override { input_query(); }
    void delay_unit() override { virtual_micros_ += kDelayUnitMicros; }
    uint64_t time_of_day_ms() override { return virtual_micros_ / 1000; }
    void bell() override {}
    void shutdown() override {}
    void reset() {
        virtual_micros_ = 0;
        queries_without_input_ = 0;
    }

  private:
    uint64_t virtual_micros_ = 0;
    uint64_t queries_without_input_ = 0;
};

NullHost g_null_host;
Host* g_host = nullptr;
void (*g_terminate_hook)(int) = nullptr;
int (*g_exit_step)(int) = nullptr;
volatile std::sig_atomic_t g_quit_requested = 0;

}  // namespace

void install_host(Host* installed) {
    g_host = installed;
}

Host& host() {
    return g_host != nullptr ? *g_host : g_null_host;
}

void input_query() {
    if (quit_requested()) terminate(255);
    host().input_query();
}

void idle() {
    if (quit_requested()) terminate(255);
    host().idle();
}

void document_name(const char* name) {
    host().document_name(name != nullptr ? name : "");
}

void terminate(int status) {
    g_quit_requested = 0;
    printer_close();
    host().shutdown();
    if (g_exit_step != nullptr) status = g_exit_step(status);
    if (g_terminate_hook != nullptr) g_terminate_hook(status);
    // A hook must not return; if one does, the program still ends here.
    std::exit(status);
}

void set_terminate_hook(void (*hook)(int status)) {
    g_terminate_hook = hook;
}

void set_exit_step(int (*step)(int status)) {
    g_exit_step = step;
}

void request_quit() {
    g_quit_requested = 1;
}

bool quit_requested() {
    return g_quit_requested != 0;
}

void null_host_reset() {
    g_null_host.reset();
}

}  // namespace machine

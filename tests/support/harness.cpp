/*
 * Runs the program inside the test process against one headless host kept in a file-level pointer.
 * boot() installs that host, the throwing exit hook and a fresh state; feed() and host() call it
 * themselves when there is no host yet, while run_program() relies on an earlier boot() for the
 * hook. An exit travels as an exception from the hook up to status_of(), which turns it back into
 * a number.
 */
#include "support/harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/program.h"
#include "core/state.h"
#include "host/headless/script.h"
#include "machine/machine.h"
#include "picture/screen_png.h"

namespace vtest {

namespace {

std::unique_ptr<vhost::HeadlessHost> g_host;

[[noreturn]] void throw_terminated(int status) {
    throw machine::Terminated{status};
}

std::vector<vhost::Command> parse_or_fail(const std::string& script) {
    std::vector<vhost::Command> commands;
    vhost::ScriptError error;
    if (!vhost::parse_script(script, &commands, &error)) {
        // ADD_FAILURE marks the test as failed without leaving it, so the caller goes on with
        // whatever the parser stored.
        ADD_FAILURE() << "bad test script, line " << error.line << ": " << error.message;
    }
    return commands;
}

std::vector<char*> program_args(const char* data_file) {
    // Both are static so that the pointers in the returned vector outlive the call; the next call
    // with a data file overwrites `argument`.
    static char program[] = "veldrix";
    static std::string argument;
    std::vector<char*> argv{program};
    if (data_file != nullptr) {
        argument = data_file;
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

void boot(const std::string& script, bool mouse) {
    machine::set_terminate_hook(throw_terminated);
    // The old host stays installed until the new one is in place: the reset
    // may talk to the host.
    auto fresh = std::make_unique<vhost::HeadlessHost>(parse_or_fail(script));
    machine::install_host(fresh.get());
    g_host = std::move(fresh);
    machine::machine_reset(mouse);
    machine::printer_capture(true);
    reset_state();
    install_program_services();
}

void feed(const std::string& script) {
    if (!g_host) boot();
    g_host->append(parse_or_fail(script));
}

void init() {
    EXPECT_EQ(init_program(), 255);
}

void start(const char* data_file) {
    std::vector<char*> argv = program_args(data_file);
    // The closing null is not counted: with a data file argv holds three entries and argc is 2.
    EXPECT_EQ(start_up(static_cast<int>(argv.size()) - 1, argv.data()), 255);
}

int run_program(const char* data_file) {
    return status_of([data_file] {
        std::vector<char*> argv = program_args(data_file);
        veldrix_main(static_cast<int>(argv.size()) - 1, argv.data());
    });
}

// Exceptions of other types pass through to the caller.
int status_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const machine::Terminated& end) {
        return end.status;
    }
    return -1;
}

uint64_t virtual_us() {
    return g_host ? g_host->virtual_us() : 0;
}
uint64_t virtual_ms() {
    return virtual_us() / 1000;
}

vhost::HeadlessHost& host() {
    if (!g_host) boot();
    return *g_host;
}

bool shot(const std::string& path) {
    return vhost::write_screen_png(path);
}

}  // namespace vtest

// The in-process headless machine for tests.
//
// boot() puts the machine and the application state back to a fresh start
// and installs a headless host that plays a script (the language of
// host/headless/script.h) into the console and the mouse.  The program's
// way out, machine::terminate, throws machine::Terminated{status} instead of
// ending the process; the host throws it too when its script is used up and
// the system asks for input once more, so a test that drives the system
// past the end of its script sees Terminated{255}.
//
// The printer is captured in memory (machine::printer_captured()), so that
// tests never write printer files; a test that wants the file turns the
// capture off itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/program.h"
#include "host/headless/headless_host.h"

namespace vtest {

// Resets the machine (with or without a mouse driver) and the application
// state, makes machine::terminate throw machine::Terminated, and installs a
// fresh headless host fed by `script`.  A bad script line fails the test.
void boot(const std::string& script = "", bool mouse = true);
// Appends script lines to the running host.
void feed(const std::string& script);
// init_program(), expected to give 255.
void init();
// start_up() with the program name and, when given, the data file as its
// argument: the screen laid out as the running program shows it, without
// its main loop.  Expected to give 255.
void start(const char* data_file = nullptr);
// Runs the whole program (veldrix_main) until it ends and returns its exit
// status; -1 if it came back without ending, which it must never do.
int run_program(const char* data_file = nullptr);
// Runs `body` and returns the status with which it ended the program, or -1
// when it returned normally.
int status_of(const std::function<void()>& body);

// The headless clock: virtual milliseconds (and microseconds) since boot.
uint64_t virtual_ms();
uint64_t virtual_us();
// The running host, for its counters.
vhost::HeadlessHost& host();

// Writes the screen as a PNG in the palette of the hosts; false when it
// cannot be written.  For looking at a failing test.
bool shot(const std::string& path);

}  // namespace vtest

// The line between the machine and the host that runs it.
//
// The machine calls the host whenever the system asks for input, waits for
// the user, pauses a delay unit, reads the clock, rings the bell or ends.
// The window host (SDL) and the headless host (a script) implement it.
#pragma once

#include <cstdint>
#include <string>

namespace machine {

class Host {
  public:
    virtual ~Host() = default;
    // The system asks for input (a key test, a key read, a mouse poll): pump
    // window events or apply the next script command; present if due.
    virtual void input_query() = 0;
    // The system is waiting for the user (main loop, a box's wait, the field
    // editor).  The window host sleeps until an event or a few ms pass; the
    // headless host treats it as an input query and releases an `idle` hold.
    virtual void idle() = 0;
    // One delay unit (about 9.4 ms).
    virtual void delay_unit() = 0;
    // Milliseconds since midnight.
    virtual uint64_t time_of_day_ms() = 0;
    virtual void bell() = 0;
    // Called once when the program ends, before the process exits.
    virtual void shutdown() = 0;
    // The file whose data the system now works on, as its information
    // panel names it (empty: none).  The window host shows it in its title.
    virtual void document_name(const std::string& name) { (void)name; }
};

// Installs the host the machine talks to (null: back to the built-in one).
// Without one, a built-in null host is used: no input ever arrives, delays
// and the clock are virtual (1 ms per input query or idle turn, 9.4 ms per
// delay unit).  A system waiting for a key on it would wait for ever, so
// after 10 million queries and idle turns in a row with no key buffered the
// null host ends the program with terminate(255).
void install_host(Host* host);
Host& host();

// The system asks for input (a key test, a key read, a mouse poll): the
// host pumps its events or plays its script.
void input_query();
// The system tells the machine that it is waiting for the user; the host
// then sleeps (window) or counts an input query (headless).  Both end the
// program first when a quit was requested (request_quit).
void idle();

// The system names the file it works on; the host is told (the window
// shows it in its title).
void document_name(const char* name);

// Ends the program: closes the printer (a page not yet finished is
// dropped), shuts the host down, takes the exit step and exits the process
// with the status.  Tests may replace the final exit with a hook that
// throws (see set_terminate_hook).
[[noreturn]] void terminate(int status);

// The program's last step before it exits (the veldrix program writes its
// state report there): given the exit status, returns the status to exit
// with.  Null: none.
void set_exit_step(int (*step)(int status));

// Asks the program to end as Quit ends it.  Safe in a signal handler: it
// only sets a flag, which the machine looks at whenever the system asks for
// input or waits for the user (the points where a Quit could have been
// chosen); there it ends the program with terminate(255).
void request_quit();
bool quit_requested();

struct Terminated {
    int status;
};
// With a hook installed, terminate() calls it instead of exiting; the
// hook must not return (the tests' hook throws Terminated).
void set_terminate_hook(void (*hook)(int status));

}  // namespace machine

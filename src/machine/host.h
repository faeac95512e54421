// The line between the machine and the host that runs it: everything a
// host needs of the machine, and nothing else, so that the hosts include
// this header alone.
//
// The machine calls the host whenever the system asks for input, waits for
// the user, pauses a delay unit, reads the clock, rings the bell or ends.
// The window host (SDL) and the headless host (a script) implement it; they
// call the machine back to push keys, move the pointer, read the picture
// and name the printer file.
#pragma once

#include <cstdint>
#include <string>

// The files a host writes (screenshots, the state report) go through the
// machine's output files, as every file of the program does.
#include "machine/output_file.h"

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
    // A read of the data has waited a quarter of a second for a pipe's
    // writer, and waits on.  The window host keeps its window alive (its
    // events pumped, a close ends the program); a script is not played on,
    // so that it stays deterministic.
    virtual void waiting_for_data() {}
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

// ---- the console's key buffer (console.cpp) ---------------------------------------

// PC scan codes of the extended keys the system knows.
enum ScanCode : uint8_t {
    SC_F1 = 0x3B,
    SC_F10 = 0x44,
    SC_HOME = 0x47,
    SC_UP = 0x48,
    SC_PGUP = 0x49,
    SC_LEFT = 0x4B,
    SC_RIGHT = 0x4D,
    SC_END = 0x4F,
    SC_DOWN = 0x50,
    SC_PGDN = 0x51,
    SC_INS = 0x52,
    SC_DEL = 0x53,
    SC_ALT_M = 0x32,
};

// Scan code of Alt+letter ('A'..'Z', either case); 0 for anything else.
uint8_t alt_letter_scan_code(char letter);

void console_push_key(uint8_t byte);
void console_push_extended(uint8_t scan_code);
int console_buffered();  // bytes waiting
void console_reset();    // empties the buffer and the bell count

// ---- the mouse driver's pointer and button (mouse.cpp) ----------------------------

// Whether a driver answers (false for --no-mouse).  Also resets the driver.
void mouse_install(bool present);
bool mouse_installed();
// The pointer is shown only when every hide has been matched by a show.
bool pointer_visible();
int hide_counter();  // 0 visible, negative hidden
void mouse_host_move(int screen_x, int screen_y);
// A press (true) or a release at the pointer's present position; queued
// until a read of the buttons takes it (see mouse_interrupt).
void mouse_host_button(bool down);
// Where the pointer is now (the host draws it there).
int mouse_x();
int mouse_y();
// The button as the host last set it, whether or not the system has read
// that yet.
bool mouse_button_down();
// True once function 3 has reported the button down since the last press.
bool mouse_press_seen();
// True while changes of the button wait for a read: the system must be let
// poll again before a host sleeps until its next event.
bool mouse_changes_waiting();

// ---- a file dropped onto the window (files.cpp) ------------------------------------

// Hands a dropped file to the system, which takes it when its main loop is
// next back (take_dropped_file); a later drop replaces one not yet taken.
void file_dropped(const std::string& name);

// ---- the picture (vga.cpp) ----------------------------------------------------------

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;

// Copies the whole screen as 640 * 350 colour indices, row by row.
void snapshot(uint8_t* out);
// A counter that grows every time display memory changes; hosts use it to
// present only when something was drawn.
uint64_t vram_generation();

// ---- the clock (clock.cpp) ----------------------------------------------------------

// One delay unit of real time in a window, of virtual time headless.
constexpr uint32_t kDelayUnitMicros = 9400;

// ---- the printer file (printer.cpp) ---------------------------------------------------

// Where the printer stream goes (--printer); "veldrix.prn" until set.
void printer_set_path(const std::string& path);
// Keeps the stream in memory instead of writing a file (the tests; the
// browser host, which hands each print to its page), and what it holds.
void printer_capture(bool on);
const std::string& printer_captured();
void printer_clear_captured();

}  // namespace machine

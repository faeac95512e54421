// The script language of the headless host (and of --script in a window).
//
// A script is plain text, one command a line; a line whose first non-blank
// character is '#' is a comment, and so is everything from a word that
// starts with '#' on the lines of the other commands (but not of `type`,
// whose text is taken verbatim).  Blank lines are ignored.
//
//   key K...      queue keys (see parse_key_name for the names)
//   type TEXT     queue every character after the one blank that follows
//                 the command, blanks included
//   move X Y      put the pointer at screen pixel (X, Y)
//   press         left button down
//   release       left button up
//   click X Y     move there, press, and release once the press was seen
//   wait MS       let MS milliseconds pass without new input
//   idle          hold what follows until the system next waits for the user
//   shot FILE     write the screen as a 640 x 350 PNG
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vhost {

// One key as the console receives it: a plain byte, or an extended key (a 0
// byte followed by the scan code).
struct KeyStroke {
    bool extended = false;
    uint8_t code = 0;
    bool operator==(const KeyStroke&) const = default;
};

enum class CommandKind { Keys, Move, Press, Release, Click, Wait, Idle, Shot };

struct Command {
    CommandKind kind = CommandKind::Idle;
    std::vector<KeyStroke> keys;  // Keys
    int x = 0;                    // Move, Click
    int y = 0;
    uint64_t ms = 0;   // Wait
    std::string file;  // Shot
    int line = 0;      // line number in its script, for messages
};

struct ScriptError {
    int line = 0;
    std::string message;
    // The read gave up because the program was asked to end
    // (machine::request_quit, a signal) while it waited for the script.
    bool stopped = false;
};

// The longest wait a script may ask for: one day.
constexpr uint64_t kMaxWaitMs = 24ull * 60 * 60 * 1000;

// Parses a key name: a single printable character (33..126), or one of
// Enter, Esc, Backspace, Tab, Space, Up, Down, Left, Right, Home, End, PgUp,
// PgDn, Ins, Del, F1..F10, Alt+A..Alt+Z, Ctrl+A..Ctrl+Z.  Names of more
// than one character are matched without regard to case.  False for
// anything else.
bool parse_key_name(std::string_view name, KeyStroke* key);

// Parses a whole script.  Line numbers start at first_line.  On the first
// bad line returns false, leaves `commands` as it was and describes the
// line in *error.
bool parse_script(std::string_view text, std::vector<Command>* commands, ScriptError* error,
                  int first_line = 1);

// The longest script that is read: a session never needs more, and a
// device or an endless pipe would otherwise fill the memory.
constexpr size_t kMaxScriptBytes = size_t{4} << 20;
// How long a script that is a pipe may send nothing before the read gives up.
constexpr int kScriptWaitMs = 5000;

// Reads and parses a script file (a regular file or a pipe); a file that
// cannot be read, a folder, a device, a script longer than kMaxScriptBytes
// and a pipe that sends nothing for kScriptWaitMs are reported as errors of
// line 0.  A wait for a pipe's writer ends as soon as a quit is requested:
// false, with error->stopped set.
bool load_script(const std::string& path, std::vector<Command>* commands, ScriptError* error);

}  // namespace vhost

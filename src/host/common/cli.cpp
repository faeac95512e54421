/*
 * Turns the program's arguments into an Options record and holds the fixed texts the program can
 * print about itself. ArgScanner walks the arguments once: next() classifies one, then the caller
 * takes it as an operand or calls value() or flag() on it, and value() may use up the following
 * argument too. parse_command_line drives that loop, matches option names and stops at the first
 * error, leaving its message in *error. The remaining functions are independent helpers that read
 * a delimiter or column number, build the help and version texts, and write a text with its
 * failures reported.
 */
#include "host/common/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vhost {

bool ArgScanner::next() {
    for (;;) {
        // The first call must look at index 0, so the step forward starts with the second call.
        if (started_) ++at_;
        started_ = true;
        if (at_ >= args_.size()) return false;
        const std::string& a = args_[at_];
        if (!options_ended_ && a == "--") {
            // The "--" itself is swallowed. From here on everything is an operand, including "-x"
            // and a second "--".
            options_ended_ = true;
            continue;
        }
        is_option_ = !options_ended_ && a.size() > 1 && a[0] == '-';
        name_ = a;
        has_value_ = false;
        // Only names starting with "--" are split, at the first "=": "--shots=a=b" gives the name
        // "--shots" and the value "a=b", while "-h=1" stays whole and so matches no option.
        if (size_t eq = a.find('=');
            is_option_ && eq != std::string::npos && a.rfind("--", 0) == 0) {
            name_ = a.substr(0, eq);
            value_ = a.substr(eq + 1);
            has_value_ = true;
        }
        return true;
    }
}

// Prefers the text after "=", and otherwise consumes the next argument, so it should be called
// once per option.
bool ArgScanner::value(std::string* target, std::string* error) {
    if (!has_value_) {
        if (at_ + 1 >= args_.size()) {
            *error = "option " + name_ + " needs a value";
            return false;
        }
        // Moving at_ keeps next() from returning the value as an argument of its own. The value is
        // taken as it stands, even with a leading dash: "--shots --smooth" yields "--smooth".
        value_ = args_[++at_];
    }
    has_value_ = false;
    // Catches both "--shots=" and an argument that is an empty string.
    if (value_.empty()) {
        *error = "option " + name_ + " needs a value";
        return false;
    }
    *target = value_;
    return true;
}

bool ArgScanner::flag(bool* target, std::string* error) {
    if (has_value_) {
        *error = "option " + name_ + " takes no value";
        return false;
    }
    *target = true;
    return true;
}

bool parse_command_line(const std::vector<std::string>& args, Options* options,
                        std::string* error) {
    // Filled locally and moved out only at the end, so *options is unchanged when parsing fails.
    Options parsed;
    ArgScanner scan(args);
    while (scan.next()) {
        const std::string& name = scan.name();
        if (!scan.is_option()) {
            if (parsed.has_data_file) {
                *error = "only one data file may be given (second: '" + name + "')";
                return false;
            }
            parsed.data_file = name;
            // A separate mark, because an empty operand also counts as a data file and leaves
            // data_file empty.
            parsed.has_data_file = true;
            continue;
        }
        // Stays false for an unknown option, whose branch only has to set the message.
        bool ok = false;
        if (name == "--headless") {
            ok = scan.flag(&parsed.headless, error);
        } else if (name == "--no-mouse") {
            ok = scan.flag(&parsed.no_mouse, error);
        } else if (name == "--smooth") {
            ok = scan.flag(&parsed.smooth, error);
        } else if (name == "--shots") {
            ok = scan.value(&parsed.shots, error);
        } else if (name == "--help" || name == "-h") {
            ok = scan.flag(&parsed.help, error);
        } else if (name == "--version") {
            ok = scan.flag(&parsed.version, error);
        } else if (name == "--script") {
            ok = scan.value(&parsed.script, error);
        } else if (name == "--printer") {
            ok = scan.value(&parsed.printer, error);
        } else if (name == "--state-report") {
            ok = scan.value(&parsed.state_report, error);
        } else if (name == "--column") {
            ok = scan.value(&parsed.column, error);
        } else if (name == "--delimiter") {
            std::string text;
            ok = scan.value(&text, error);
            // Tested only after value() succeeded, so that its own message is not overwritten.
            if (ok && !parse_delimiter(text, &parsed.delimiter)) {
                *error = "--delimiter takes one character, or tab, space, comma or semicolon";
                ok = false;
            }
        } else {
            *error = "unknown option '" + scan.arg() + "'";
        }
        if (!ok) return false;
    }
    // Checked after the loop, so the two options may come in either order.
    if (parsed.delimiter != 0 && parsed.column.empty()) {
        *error = "--delimiter needs --column";
        return false;
    }
    *options = std::move(parsed);
    return true;
}

// Whole words are tried before single characters; *delimiter is written only on success. The
// line-end characters and the double quote are refused, as is a character of several bytes, since
// its size is not 1.
bool parse_delimiter(const std::string& text, char* delimiter) {
    if (text == "tab" || text == "\\t") {
        *delimiter = '\t';
    } else if (text == "space") {
        *delimiter = ' ';
    } else if (text == "comma") {
        *delimiter = ',';
    } else if (text == "semicolon") {
        *delimiter = ';';
    } else if (text.size() == 1 && text[0] != '\n' && text[0] != '\r' && text[0] != '"') {
        *delimiter = text[0];
    } else {
        return false;
    }
    return true;
}

int column_number(const std::string& column) {
    // Nine digits at most, 999999999, fit a 32-bit int, so std::stoi below cannot throw. "007"
    // gives 7; "0", "-1" and "2a" give 0.
    if (column.empty() || column.size() > 9) return 0;
    for (char c : column) {
        if (c < '0' || c > '9') return 0;
    }
    return std::stoi(column);
}

// Nothing ties this text to the branches of parse_command_line, so a new or changed option has to
// be edited in both.
std::string help_text() {
    return "Usage: veldrix [options] [datafile]\n"
           "Fits theoretical distributions to a file of observations.\n"
           "\n"
           "Options:\n"
           "  --headless        run without a window; input comes only from --script,\n"
           "                    pauses cost no time (a virtual clock)\n"
           "  --script FILE     take input events from FILE (also with a window)\n"
           "  --no-mouse        run as a PC without a mouse driver: menus from the keyboard\n"
           "  --printer PATH    write the printer stream to PATH (default veldrix.prn)\n"
           "  --shots DIR       write screenshots (F12, a script's shot) into DIR,\n"
           "                    which is made when it does not exist\n"
           "  --smooth          scale the window's picture smoothly to fill the window\n"
           "                    (default: by whole numbers, with bars around it)\n"
           "  --state-report PATH\n"
           "                    when the program ends, write a few facts of its state\n"
           "                    to PATH (for checking scripted sessions)\n"
           "  --column N|NAME   read one column of a CSV or TSV data file: numbered\n"
           "                    from 1, or named in its header line\n"
           "  --delimiter D     the column separator: one character, or tab, space,\n"
           "                    comma, semicolon (default: found from the first lines)\n"
           "  --help            show this text and exit\n"
           "  --version         show the version and exit\n"
           "\n"
           "In the window, Alt+Enter toggles full screen and F12 writes the screen as\n"
           "veldrix-shot-N.png into the pictures folder (XDG_PICTURES_DIR; the working\n"
           "directory when there is none).  A data file dropped onto the window is\n"
           "read as File Name... reads it.  Closing the window ends the program, and\n"
           "so do SIGTERM, SIGINT and SIGHUP, as Quit does.\n"
           "\n"
           "Exit status: 255 on every way out of the program (Quit, the window closed,\n"
           "the end of the script, a signal); 3 when it ran to its end but a script's\n"
           "shot, the state report or a page of the printer could not be written (each\n"
           "is said on standard error); 2 for a bad command line or script; 1 when no\n"
           "window can be opened, memory ran out, or this text or the version could\n"
           "not be written.\n"
           "\n"
           "Script commands, one a line ('#' starts a comment):\n"
           "  key K...   type TEXT   move X Y   press   release   click X Y\n"
           "  wait MS    idle        shot FILE\n";
}

std::string version_text() {
    return std::string("veldrix ") + VELDRIX_VERSION + "\n";
}

bool write_to_standard_output(const std::string& text, const char* program) {
    // Cleared first, so that an error left by an earlier call is not reported as the cause.
    errno = 0;
    const size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    // Output to stdout may sit in a buffer, so a full disk may show only at the flush.
    if (written == text.size() && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return true;
    }
    // EIO stands in when the failure left no code in errno.
    const int code = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(code));
    return false;
}

}  // namespace vhost

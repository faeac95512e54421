// The command line of the veldrix program.
#pragma once

#include <string>
#include <vector>

namespace vhost {

struct Options {
    bool headless = false;
    bool no_mouse = false;
    bool help = false;
    bool version = false;
    bool smooth = false;       // scale the window's picture smoothly
    std::string shots;         // folder for screenshots; empty: the default
    std::string script;        // empty: none
    std::string printer;       // empty: the machine's default
    std::string state_report;  // empty: none
    std::string column;        // empty: the first token of every line
    char delimiter = 0;        // 0: found from the first lines
    std::string data_file;     // empty: none
    bool has_data_file = false;
};

// One pass over the arguments after a program's name, shared by the
// programs' command lines: options as "--opt VALUE" or "--opt=VALUE", "--"
// ending them; anything else (a lone "-" too) is an operand.
class ArgScanner {
  public:
    explicit ArgScanner(const std::vector<std::string>& args) : args_(args) {}
    // Moves to the next argument; false after the last.
    bool next();
    bool is_option() const { return is_option_; }
    // The option's name without "=VALUE", or the operand.
    const std::string& name() const { return name_; }
    const std::string& arg() const { return args_[at_]; }
    // The option's value, from after "=" or the next argument; false with
    // a message when there is none or it is empty.
    bool value(std::string* target, std::string* error);
    // An option without a value; false with a message when given one.
    bool flag(bool* target, std::string* error);

  private:
    const std::vector<std::string>& args_;
    size_t at_ = 0;
    bool started_ = false;
    bool options_ended_ = false;
    bool is_option_ = false;
    bool has_value_ = false;
    std::string name_;
    std::string value_;
};

// Parses the arguments after the program name.  Options may be given as
// "--opt VALUE" or "--opt=VALUE"; "--" ends the options.  False with a
// message in *error for an unknown option, a missing value or a second data
// file.
bool parse_command_line(const std::vector<std::string>& args, Options* options, std::string* error);

// The column separator of --delimiter: one character, or tab, space
// (runs of blanks and tabs), comma, semicolon; false for anything else.
bool parse_delimiter(const std::string& text, char* delimiter);
// The number of a --column given as a whole number from 1, else 0 (the
// column is then named).
int column_number(const std::string& column);

// The text of --help and --version.
std::string help_text();
std::string version_text();

// Writes the text of --help or --version to standard output and flushes
// it.  False, after "PROGRAM: cannot write to standard output: REASON" on
// standard error, when not all of it got there (a full disk or device, a
// closed standard output): the text is all the user asked for, so a text
// that never arrived is a failure of the run.
bool write_to_standard_output(const std::string& text, const char* program);

}  // namespace vhost

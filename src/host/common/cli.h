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
    std::string data_file;     // empty: none
    bool has_data_file = false;
};

// Parses the arguments after the program name.  Options may be given as
// "--opt VALUE" or "--opt=VALUE"; "--" ends the options.  False with a
// message in *error for an unknown option, a missing value or a second data
// file.
bool parse_command_line(const std::vector<std::string>& args, Options* options, std::string* error);

// The text of --help and --version.
std::string help_text();
std::string version_text();

}  // namespace vhost

#include "host/common/cli.h"

namespace vhost {

bool parse_command_line(const std::vector<std::string>& args, Options* options,
                        std::string* error) {
    Options parsed;
    bool options_ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
        if (!is_option) {
            if (parsed.has_data_file) {
                *error = "only one data file may be given (second: '" + arg + "')";
                return false;
            }
            parsed.data_file = arg;
            parsed.has_data_file = true;
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool has_value = false;
        if (size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        auto take_value = [&](std::string* target) {
            if (!has_value) {
                if (i + 1 >= args.size()) {
                    *error = "option " + name + " needs a value";
                    return false;
                }
                value = args[++i];
            }
            if (value.empty()) {
                *error = "option " + name + " needs a value";
                return false;
            }
            *target = value;
            return true;
        };
        auto flag = [&](bool* target) {
            if (has_value) {
                *error = "option " + name + " takes no value";
                return false;
            }
            *target = true;
            return true;
        };
        bool ok = false;
        if (name == "--headless") {
            ok = flag(&parsed.headless);
        } else if (name == "--no-mouse") {
            ok = flag(&parsed.no_mouse);
        } else if (name == "--smooth") {
            ok = flag(&parsed.smooth);
        } else if (name == "--shots") {
            ok = take_value(&parsed.shots);
        } else if (name == "--help" || name == "-h") {
            ok = flag(&parsed.help);
        } else if (name == "--version") {
            ok = flag(&parsed.version);
        } else if (name == "--script") {
            ok = take_value(&parsed.script);
        } else if (name == "--printer") {
            ok = take_value(&parsed.printer);
        } else if (name == "--state-report") {
            ok = take_value(&parsed.state_report);
        } else {
            *error = "unknown option '" + arg + "'";
        }
        if (!ok) return false;
    }
    *options = std::move(parsed);
    return true;
}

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
           "  --help            show this text and exit\n"
           "  --version         show the version and exit\n"
           "\n"
           "In the window, Alt+Enter toggles full screen and F12 writes the screen as\n"
           "veldrix-shot-N.png into the pictures folder (XDG_PICTURES_DIR; the working\n"
           "directory when there is none).  A data file dropped onto the window is\n"
           "read as File Name... reads it.  Closing the window ends the program.\n"
           "The exit status is 255 on every way out of a session.\n"
           "\n"
           "Script commands, one a line ('#' starts a comment):\n"
           "  key K...   type TEXT   move X Y   press   release   click X Y\n"
           "  wait MS    idle        shot FILE\n";
}

std::string version_text() {
    return std::string("veldrix ") + VELDRIX_VERSION + "\n";
}

}  // namespace vhost

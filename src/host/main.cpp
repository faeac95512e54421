// The veldrix program: takes the host's own options from the command line,
// sets the machine up (printer, mouse driver, host) and hands over to the
// system with the program name and the data file alone.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/report.h"
#include "data/columns.h"
#include "host/common/cli.h"
#include "host/common/desktop.h"
#include "host/common/ending.h"
#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "host/sdl/window_host.h"
#include "machine/host.h"

namespace {

// The host lives until the process exits: the machine may call it from
// anywhere up to its last moment.
machine::Host* installed_host = nullptr;

// Where the state report goes when the program ends (empty: nowhere).
std::string state_report_path;

void write_state_report() {
    char report[8192];
    if (state_report(report, sizeof report) == 0) return;
    std::string reason;
    if (!machine::write_file(state_report_path, report, std::strlen(report), &reason)) {
        std::fprintf(stderr, "veldrix: cannot write the state report %s: %s\n",
                     state_report_path.c_str(), reason.c_str());
        vhost::note_failed_output();
    }
}

// Every way out of the system ends in machine::terminate, which takes this
// step last: the report is written whether Quit was chosen, the window
// closed, the script used up or a signal came.
int last_step(int status) {
    if (!state_report_path.empty()) write_state_report();
    return vhost::final_status(status);
}

void report_box(const char* message) {
    std::fprintf(stderr, "veldrix: %s\n", message);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "veldrix: %s\nTry 'veldrix --help'.\n", message.c_str());
    return vhost::kExitUsage;
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    vhost::Options options;
    std::string error;
    if (!vhost::parse_command_line(args, &options, &error)) return usage_error(error);
    if (options.help || options.version) {
        const std::string text = options.help ? vhost::help_text() : vhost::version_text();
        return vhost::write_to_standard_output(text, "veldrix") ? 0 : vhost::kExitFailed;
    }

    // A signal may come while a script still arrives on a pipe: the run
    // then ends as at any other moment, with the normal status and the
    // state report (of a system that has not started yet).
    state_report_path = options.state_report;
    machine::set_exit_step(last_step);
    vhost::install_signal_handlers();

    std::vector<vhost::Command> script;
    if (!options.script.empty()) {
        vhost::ScriptError bad;
        if (!vhost::load_script(options.script, &script, &bad)) {
            if (bad.stopped) machine::terminate(vhost::kExitNormal);
            if (bad.line == 0) {
                std::fprintf(stderr, "veldrix: %s: %s\n", options.script.c_str(),
                             bad.message.c_str());
            } else {
                std::fprintf(stderr, "veldrix: %s:%d: %s\n", options.script.c_str(), bad.line,
                             bad.message.c_str());
            }
            return vhost::kExitUsage;
        }
    }

    if (!options.shots.empty()) {
        // The folder the user named for the screenshots is made when it is
        // not there; a script's shots with relative names go into it.
        std::error_code ec;
        std::filesystem::create_directories(options.shots, ec);
        if (!std::filesystem::is_directory(options.shots, ec)) {
            std::fprintf(stderr, "veldrix: cannot make the folder %s for the screenshots\n",
                         options.shots.c_str());
            return 2;
        }
        for (vhost::Command& command : script) {
            if (command.kind == vhost::CommandKind::Shot) {
                command.file = vhost::path_in_folder(options.shots, command.file);
            }
        }
    }

    if (!options.printer.empty()) machine::printer_set_path(options.printer);
    machine::mouse_install(!options.no_mouse);
    if (!options.column.empty()) {
        const int number = vhost::column_number(options.column);
        set_data_column(number, options.column.c_str(), options.delimiter);
    }

    if (options.headless) {
        // No one reads the boxes of a batch run: their messages go to
        // standard error too, so that it says why a file was refused.
        set_box_listener(report_box);
        installed_host = new vhost::HeadlessHost(std::move(script));
    } else {
        vhost::WindowOptions window_options;
        window_options.smooth = options.smooth;
        window_options.shot_folder = options.shots;
        std::unique_ptr<vhost::WindowHost> window =
            vhost::WindowHost::create(&error, window_options);
        if (!window) {
            std::fprintf(stderr,
                         "veldrix: cannot open a window (%s).\n"
                         "Use --headless --script FILE to run without one.\n",
                         error.c_str());
            return vhost::kExitFailed;
        }
        if (!options.script.empty()) window->set_script(std::move(script));
        installed_host = window.release();
    }
    machine::install_host(installed_host);

    // The system sees the program name and the data file, nothing else.
    std::string program = argc > 0 ? argv[0] : "veldrix";
    std::vector<char*> system_argv;
    system_argv.push_back(program.data());
    if (options.has_data_file) system_argv.push_back(options.data_file.data());
    system_argv.push_back(nullptr);
    veldrix_main(static_cast<int>(system_argv.size()) - 1, system_argv.data());
}

// Ends a run that met a failure it cannot go on from, once the machine
// runs: the printer and the report are seen to as at every end.
int give_up(const char* why) {
    std::fprintf(stderr, "veldrix: %s\n", why);
    if (installed_host != nullptr) machine::terminate(vhost::kExitFailed);
    return vhost::kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return give_up("out of memory");
    } catch (const std::exception& e) {
        return give_up(e.what());
    }
}

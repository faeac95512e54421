// veldrix-fit: every fit of the Fit menu on a data file, reported as text,
// CSV or JSON.  The program runs headless; its messages about the data go
// to standard error as it shows them, and, when standard error is a
// terminal, a progress line there shows the reading and each fit.

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "host/common/cli.h"
#include "host/fit/fit_options.h"
#include "host/fit/fit_session.h"
#include "host/fit/report_format.h"
#include "machine/host.h"
#include "machine/temporaries.h"

namespace {

// Read by the signal handler too, which clears the line.
volatile std::sig_atomic_t g_progress_shown = 0;

constexpr char kClearLine[] = "\r\033[K";

void clear_progress() {
    if (g_progress_shown == 0) return;
    std::fputs(kClearLine, stderr);
    g_progress_shown = 0;
}

// SIGINT, SIGTERM and SIGHUP end the program at once, wherever it is: in a
// read that waits on a pipe, in a long fit, halfway through the picture.
// What it was writing goes (the temporary file of the picture; the name
// keeps what stood there), the progress line is cleared, and the status is
// 128 + the signal, as a shell reports a program that a signal ended.  Like
// every handler of these signals in the programs, it asks the machine to
// quit as well, which a read waiting on a pipe gives way to.
extern "C" void end_on_signal(int sig) {
    machine::request_quit();
    machine::remove_temporaries();
    if (g_progress_shown != 0) {
        const ssize_t ignored = ::write(STDERR_FILENO, kClearLine, sizeof kClearLine - 1);
        (void)ignored;
    }
    ::_exit(128 + sig);
}

void install_signal_handlers() {
    struct sigaction end {};
    end.sa_handler = end_on_signal;
    sigemptyset(&end.sa_mask);
    sigset_t mine;
    sigemptyset(&mine);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&end.sa_mask, sig);
        sigaddset(&mine, sig);
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &end, nullptr);
    // A parent may have blocked them; this program wants to hear them.
    sigprocmask(SIG_UNBLOCK, &mine, nullptr);
    // A limit on the size of files makes the picture's write fail, which is
    // told and removes its temporary file, instead of ending the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void show_progress(const std::string& what) {
    std::fprintf(stderr, "%sveldrix-fit: %s...", kClearLine, what.c_str());
    std::fflush(stderr);
    g_progress_shown = 1;
}

void data_message(const char* message) {
    clear_progress();
    std::fprintf(stderr, "%s\n", message);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "veldrix-fit: %s\nTry 'veldrix-fit --help'.\n", message.c_str());
    return 2;
}

// Ends a run that could not go on: the reason on standard error (after the
// program's own message, when it gave one), no report, status 1.  Whatever
// it was writing went as the writer let go of it.
int give_up(const char* why) {
    clear_progress();
    std::fprintf(stderr, "veldrix-fit: %s\n", why);
    return 1;
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    vfit::FitOptions options;
    std::string error;
    if (!vfit::parse_fit_command_line(args, &options, &error)) return usage_error(error);
    if (options.help || options.version) {
        const std::string text = options.help ? vfit::fit_help_text() : vfit::fit_version_text();
        return vhost::write_to_standard_output(text, "veldrix-fit") ? 0 : 1;
    }

    vfit::SessionHooks hooks;
    hooks.data_message = data_message;
    if (::isatty(STDERR_FILENO) != 0) hooks.progress = show_progress;
    vfit::Report report;
    const int status = vfit::run_session(options, hooks, &report, &error);
    clear_progress();
    if (!error.empty()) std::fprintf(stderr, "veldrix-fit: %s\n", error.c_str());
    // A report is written whenever the data were plotted, also when no
    // distribution could be fitted (each says why).
    if (!report.fits.empty()) {
        const std::string text = vfit::format_report(report, options.format);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("veldrix-fit: cannot write the report\n", stderr);
        return 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    install_signal_handlers();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return give_up("out of memory");
    } catch (const std::exception& e) {
        return give_up(e.what());
    }
}

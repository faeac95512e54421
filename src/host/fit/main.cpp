// veldrix-fit: every fit of the Fit menu on a data file, reported as text,
// CSV or JSON.  The program runs headless; its messages about the data go
// to standard error as it shows them, and, when standard error is a
// terminal, a progress line there shows the reading and each fit.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/common/cli.h"
#include "host/fit/fit_options.h"
#include "host/fit/fit_session.h"
#include "host/fit/report_format.h"

namespace {

bool g_progress_shown = false;

void clear_progress() {
    if (!g_progress_shown) return;
    std::fputs("\r\033[K", stderr);
    g_progress_shown = false;
}

void show_progress(const std::string& what) {
    std::fprintf(stderr, "\r\033[Kveldrix-fit: %s...", what.c_str());
    std::fflush(stderr);
    g_progress_shown = true;
}

void data_message(const char* message) {
    clear_progress();
    std::fprintf(stderr, "%s\n", message);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "veldrix-fit: %s\nTry 'veldrix-fit --help'.\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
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

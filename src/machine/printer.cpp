// The printer port: a byte stream into a host file, or into memory for tests.
//
// A printer file that is a regular file (or does not exist yet) changes only
// when a page is complete: the stream of a page goes to a temporary file
// beside it, which starts with what the file held after the last complete
// page of the run, and takes the file's place at the flush that ends the
// page.  A page that fails, or that is still unfinished when the program
// ends, leaves the file as it was.  A printer device, a pipe or a terminal
// is written in place as the bytes come.
//
// The later pages of a run go only where the earlier ones went: when the
// printer file's name no longer leads to the file that the last page made
// (someone removed it, or put another file in its place), the page fails,
// so that a file that is not the run's own is never overwritten with the
// run's pages.  The run then forgets its pages, and the next Print starts
// the file afresh, as the first page of a run does.

#include "machine/printer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "machine/output_file.h"

namespace machine {

namespace {

struct PrinterState {
    std::string path = "veldrix.prn";
    // The page being sent: a temporary file, or the device itself.
    OutputFile stream;
    // The printer file as the last complete page left it, open for reading
    // back into the next page's temporary file.
    OutputFile kept;
    std::string error;
    std::string reason;
    bool capture = false;
    std::string captured;
    // Where the page being captured began.
    size_t page_start = 0;
};

PrinterState g_printer;

void keep_error(const char* what, const std::string& why) {
    g_printer.error = std::string(what) + " " + g_printer.path;
    if (!why.empty()) g_printer.error += ": " + why;
    g_printer.reason = why;
    note_output_failed();
}

bool write_failed() {
    keep_error("cannot write printer file", g_printer.stream.error_text());
    g_printer.stream.abandon();
    return false;
}

// Empty while the printer path still leads to the file that the last
// complete page made (or no page was made yet), else why it does not.
std::string kept_file_gone() {
    if (!g_printer.kept.committed()) return "";
    struct stat kept {};
    struct stat named {};
    if (::fstat(g_printer.kept.descriptor(), &kept) != 0) return std::strerror(errno);
    if (::stat(g_printer.path.c_str(), &named) != 0) {
        if (errno == ENOENT) return "it was removed after the last page";
        return std::strerror(errno);
    }
    if (named.st_dev != kept.st_dev || named.st_ino != kept.st_ino) {
        return "another file took its place after the last page";
    }
    return "";
}

// Fails the page when its file is no longer the run's own: told with
// `what`, the page and the pages before it dropped.
bool still_the_kept_file(const char* what) {
    const std::string gone = kept_file_gone();
    if (gone.empty()) return true;
    keep_error(what, gone);
    g_printer.stream.abandon();
    g_printer.kept.close();
    return false;
}

}  // namespace

void printer_set_path(const std::string& path) {
    // A new path takes effect with the next byte; the pages finished so far
    // stay in the old file.
    if (path == g_printer.path) return;
    printer_close();
    g_printer.path = path;
}

const std::string& printer_path() {
    return g_printer.path;
}

bool printer_ready() {
    if (g_printer.capture || g_printer.stream.is_open()) return true;
    if (!still_the_kept_file("cannot open printer file")) return false;
    if (!g_printer.stream.open(g_printer.path)) {
        keep_error("cannot open printer file", g_printer.stream.error_text());
        return false;
    }
    if (!g_printer.stream.in_place() && g_printer.kept.committed() &&
        !g_printer.stream.append_copy_of(g_printer.kept.descriptor())) {
        return write_failed();
    }
    return true;
}

bool printer_put(uint8_t byte) {
    return printer_write(&byte, 1);
}

bool printer_write(const void* data, size_t length) {
    if (!printer_ready()) return false;
    if (length == 0) return true;
    if (data == nullptr) return false;
    if (g_printer.capture) {
        g_printer.captured.append(static_cast<const char*>(data), length);
        return true;
    }
    return g_printer.stream.write(data, length) || write_failed();
}

bool printer_flush() {
    if (g_printer.capture) {
        g_printer.page_start = g_printer.captured.size();
        return true;
    }
    if (!g_printer.stream.is_open()) return true;
    if (g_printer.stream.in_place()) return g_printer.stream.flush() || write_failed();
    // The page was sent while the file stood open to anyone: it takes the
    // file's place only when that is still the run's own, looked at once
    // only the rename is left to do.
    if (!g_printer.stream.sync()) return write_failed();
    if (!still_the_kept_file("cannot write printer file")) return false;
    if (!g_printer.stream.commit()) return write_failed();
    g_printer.kept = std::move(g_printer.stream);
    return true;
}

void printer_drop_page() {
    if (g_printer.capture) {
        g_printer.captured.resize(g_printer.page_start);
        return;
    }
    g_printer.stream.drop_uncommitted();
}

void printer_close() {
    if (g_printer.stream.in_place() && !g_printer.stream.flush()) {
        keep_error("cannot write printer file", g_printer.stream.error_text());
    }
    // An unfinished page of a printer file goes with its temporary file.
    g_printer.stream.close();
    g_printer.kept.close();
}

std::string printer_take_error(std::string* reason) {
    std::string error;
    error.swap(g_printer.error);
    if (reason != nullptr) *reason = g_printer.reason;
    g_printer.reason.clear();
    return error;
}

void printer_capture(bool on) {
    if (on) printer_close();
    g_printer.capture = on;
}

const std::string& printer_captured() {
    return g_printer.captured;
}

void printer_clear_captured() {
    g_printer.captured.clear();
    g_printer.page_start = 0;
}

}  // namespace machine

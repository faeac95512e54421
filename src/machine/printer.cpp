// The printer port: a byte stream into a host file, or into memory for tests.
//
// A printer file that is a regular file (or does not exist yet) changes only
// when a page is complete: the stream of a page goes to a temporary file
// beside it, which starts with what the file held after the last complete
// page of the run, and takes the file's place at the flush that ends the
// page.  A page that fails, or that is still unfinished when the program
// ends, leaves the file as it was.  A printer device, a pipe or a terminal
// is written in place as the bytes come.

#include "machine/printer.h"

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
    bool capture = false;
    std::string captured;
};

PrinterState g_printer;

void keep_error(const char* what, const OutputFile& file) {
    g_printer.error = std::string(what) + " " + g_printer.path;
    const std::string why = file.error_text();
    if (!why.empty()) g_printer.error += ": " + why;
}

bool write_failed() {
    keep_error("cannot write printer file", g_printer.stream);
    g_printer.stream.abandon();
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
    if (!g_printer.stream.open(g_printer.path)) {
        keep_error("cannot open printer file", g_printer.stream);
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
    if (g_printer.capture || !g_printer.stream.is_open()) return true;
    if (g_printer.stream.in_place()) return g_printer.stream.flush() || write_failed();
    if (!g_printer.stream.commit()) return write_failed();
    g_printer.kept = std::move(g_printer.stream);
    return true;
}

void printer_close() {
    if (g_printer.stream.in_place() && !g_printer.stream.flush()) {
        keep_error("cannot write printer file", g_printer.stream);
    }
    // An unfinished page of a printer file goes with its temporary file.
    g_printer.stream.close();
    g_printer.kept.close();
}

std::string printer_take_error() {
    std::string error;
    error.swap(g_printer.error);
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
}

}  // namespace machine

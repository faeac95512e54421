// The printer port: a byte stream into a host file, or into memory for tests.

#include "machine/printer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace machine {

namespace {

struct PrinterState {
    std::string path = "veldrix.prn";
    std::FILE* stream = nullptr;
    std::string error;
    bool capture = false;
    std::string captured;
};

PrinterState g_printer;

void keep_error(const char* what) {
    const int code = errno;
    g_printer.error = std::string(what) + " " + g_printer.path;
    if (code != 0) g_printer.error += ": " + std::string(std::strerror(code));
}

}  // namespace

void printer_set_path(const std::string& path) {
    // A new path takes effect with the next byte; an open stream is finished
    // first so that nothing written so far is lost.
    if (path == g_printer.path) return;
    printer_close();
    g_printer.path = path;
}

const std::string& printer_path() {
    return g_printer.path;
}

bool printer_ready() {
    if (g_printer.capture || g_printer.stream != nullptr) return true;
    errno = 0;
    // Binary mode: the stream goes to the file byte for byte.
    g_printer.stream = std::fopen(g_printer.path.c_str(), "wb");
    if (g_printer.stream == nullptr) {
        keep_error("cannot open printer file");
        return false;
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
    errno = 0;
    if (std::fwrite(data, 1, length, g_printer.stream) != length) {
        keep_error("cannot write printer file");
        return false;
    }
    return true;
}

bool printer_flush() {
    if (g_printer.capture || g_printer.stream == nullptr) return true;
    errno = 0;
    if (std::fflush(g_printer.stream) != 0) {
        keep_error("cannot write printer file");
        return false;
    }
    return true;
}

void printer_close() {
    if (g_printer.stream == nullptr) return;
    errno = 0;
    const bool failed = std::fflush(g_printer.stream) != 0 || std::ferror(g_printer.stream) != 0;
    if (failed) keep_error("cannot write printer file");
    if (std::fclose(g_printer.stream) != 0 && !failed) keep_error("cannot close printer file");
    g_printer.stream = nullptr;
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

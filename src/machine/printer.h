// The printer port: a byte stream without newline translation.
//
// The stream goes to a file (default "veldrix.prn" in the working directory,
// set by the host from --printer), opened on first use, flushed when the
// system flushes and at exit.  A failure to open or write is kept until it
// is read with printer_take_error(), so the system can report it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/host.h"

namespace machine {

const std::string& printer_path();

// Opens the stream if needed.  False (with the error kept) when it cannot.
bool printer_ready();
// Each returns false when the byte(s) could not be written.
bool printer_put(uint8_t byte);
bool printer_write(const void* data, size_t length);
bool printer_flush();
// Closes the stream (flushing it).  Called at exit.
void printer_close();

// The last failure as a short text (empty when none), then clears it.
std::string printer_take_error();

// Test hook: capture the stream in memory instead of a file.
void printer_capture(bool on);
const std::string& printer_captured();
void printer_clear_captured();

}  // namespace machine

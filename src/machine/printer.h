// The printer port: a byte stream without newline translation.
//
// The stream goes to a file (default "veldrix.prn" in the working directory,
// set by the host from --printer), opened on first use.  The system flushes
// it at the end of every page: a printer file that is a regular file
// changes only then, taking the whole page at once, so a page that fails or
// is cut short by the end of the program never replaces what the file held.
// A printer device, a pipe or a terminal is written in place, and is
// flushed at the end of each page and at exit.  A device that takes no data
// fails after a few seconds.  A later page of a run fails when the printer
// file's name no longer leads to the file the last page made (removed, or
// another file in its place), instead of overwriting a file that is not the
// run's own.  A failure to open or write is kept until it is read with
// printer_take_error(), so the system can report it, and is noted as a
// failed output of the run (note_output_failed, machine/output_file.h).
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
// Ends a page: passes the stream on to the device, or puts the page into
// the printer file.
bool printer_flush();
// Drops the page begun since the last flush, for a print that cannot go on
// for a reason of its own (memory): a printer file's temporary file goes,
// and a device or a capture loses what it was not yet passed.  The printer
// file stays as the last page left it.
void printer_drop_page();
// Closes the stream: a device is flushed, an unfinished page of a printer
// file is dropped.  Called at exit.
void printer_close();

// The last failure as a short text naming the printer file (empty when
// none), then clears it; *reason, when asked for, gets the reason alone in
// the system's words ("No space left on device").
std::string printer_take_error(std::string* reason = nullptr);

// Capturing the stream in memory instead of a file (the tests, the browser
// host) is the host's side of the printer, in machine/host.h.

}  // namespace machine

// How a run of the veldrix program ends: its exit statuses, the signals
// that end it, and the failures that change its status.
#pragma once

namespace vhost {

// The system's own status, on every way out of it: Quit, the window
// closed, the script used up, a signal.
constexpr int kExitNormal = 255;
// No window could be opened, or memory ran out where the program cannot go
// on.
constexpr int kExitFailed = 1;
// A bad command line or script; nothing was run.
constexpr int kExitUsage = 2;
// The run went to its end, but a script's `shot`, the state report or a
// page of the printer could not be written (each said so: on standard
// error, or in the print's message box).
constexpr int kExitOutputFailed = 3;

// A file that the user asked for could not be written: the run then ends
// with kExitOutputFailed instead of the normal status.
void note_failed_output();
bool output_failed();
// The status to exit with at the end of a run that ended with `status`.
int final_status(int status);

// SIGTERM, SIGINT and SIGHUP end the program as Quit does, at the next
// point where the system asks for input (machine::request_quit): a print in
// progress is dropped, the state report written, the status the normal one.
// A limit on the size of files and a pipe whose reader went away make
// writes fail, which the writers report, instead of ending the program.
// Installed before the window opens, so that the window library leaves the
// signals to these handlers.
void install_signal_handlers();

}  // namespace vhost

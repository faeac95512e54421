// The real veldrix program running beside the test: started in a fresh
// working directory, watched through the files it writes there, and waited
// for with a time limit, so that a program that hangs is killed and seen to
// have hung.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "ui/menu_table.h"

namespace abuse {

class LiveRun {
  public:
    // Lays out the working directory (the script and the files of the
    // request); the program starts with start().
    explicit LiveRun(const vtest::RunRequest& request);
    // Kills the program if it still runs and removes the directory (kept
    // when VELDRIX_KEEP_RUNS is set).
    ~LiveRun();
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;

    bool start();
    pid_t pid() const { return pid_; }
    const std::filesystem::path& dir() const { return dir_; }

    // Waits until the working directory holds the file, while the program
    // runs; false when it ended without or the time ran out.
    bool wait_for_file(const std::string& name, int seconds);
    // Waits for the program's end and returns its exit status: -1 when it
    // did not exit by itself (killed after the time limit: timed_out()).
    int wait_exit(int seconds);
    bool timed_out() const { return timed_out_; }
    bool running();

    std::string err() const;
    std::string file(const std::string& name) const;
    // A screenshot read back into colour indices (640 x 350).
    bool shot(const std::string& name, std::vector<uint8_t>* indices) const;

  private:
    vtest::RunRequest request_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
    bool timed_out_ = false;
};

// Menus by the mouse in a script: a title of the menu bar (its x), then one
// of its items (counted from 0); or a menu item by name, choose(Fit::Weibull).
std::string choose(int title_x, int item);
// The x of a point on each menu's title, by menu number.
constexpr int kTitleX[] = {20, 80, 140, 180, 240, 320};
template <class Item>
std::string choose(Item item) {
    return choose(kTitleX[menu_of(item)], static_cast<int>(item));
}
// Script lines that wait until a dialog chosen just before takes keys.  The
// main loop waits for the user on every turn, also in the turns between a
// click's release and the command it starts, so one `idle` may pass before
// the dialog is open and keys typed then reach the main loop; a wait of a
// fixed time alone would race the dialog's opening on a busy machine.
constexpr const char* kDialogOpen = "idle\nwait 300\nidle\n";
// Utilities > Printer type... with the name.
std::string printer_type(const char* name);
// Epson > File > Print, a screenshot of what follows (a box, if any) as
// box.png, a click that acknowledges a box, and back in the main loop.
std::string print_and_look();

// The names of a run's folder that the program may have written: all but
// the test's own (the script, the captured output).
std::vector<std::string> written_names(const std::filesystem::path& dir);
// The message of the box in a screenshot: its two rows above the prompt,
// each without its blanks around it, joined with a blank as the line
// breaking split them.
std::string box_message(const std::vector<uint8_t>& shot);
// Starts the run and stops it (SIGSTOP) as soon as the `nth` file whose
// name begins with `prefix` appears in its folder: that file's name once the
// program stands still, empty when it ended first or `seconds` passed.
std::string start_and_stop_at_creation(LiveRun& run, const std::string& prefix, int nth = 1,
                                       int seconds = 120);
// As start_and_stop_at_creation for the first such file; true when it was
// stopped while that file still stood (else it runs on).
bool start_and_stop_when_created(LiveRun& run, const std::string& prefix, int seconds = 120);

// What a row of an abuse table checks once its run has been started: its
// status (no hang), what it said on standard error (looked at when not
// empty), the print's message box in box.png (none when empty) and what its
// folder holds (written_names).
struct Outcome {
    int status;
    const char* says;
    const char* box;
    std::vector<std::string> names;
};
void expect_outcome(LiveRun& run, const Outcome& o, int seconds = 120);

// A named pipe at `path`, held open by the test for writing and for
// reading too, so that opening it never waits; its descriptor, or -1.
int held_pipe(const std::filesystem::path& path);
// Waits until the program of the run has taken every byte written into the
// pipe held by `fd`; false when it ended first or `seconds` passed.
bool wait_until_drained(LiveRun& run, int fd, int seconds);

}  // namespace abuse

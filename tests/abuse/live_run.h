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
// of its items (counted from 0).
std::string choose(int title_x, int item);
constexpr int kFile = 20;
constexpr int kAnalyze = 80;
constexpr int kFit = 140;
constexpr int kUtilities = 320;
constexpr int kPrintItem = 2;
constexpr int kQuitItem = 3;
constexpr int kWeibullItem = 14;
// Utilities > Printer type... with the name.
std::string printer_type(const char* name);

// Reads n 8 x 8 cells of a screenshot from the cell whose top-left pixel is
// (x, y), in the given colour, through the program's font; trailing blanks
// are dropped and a cell that matches no glyph reads '?'.
std::string shot_text(const std::vector<uint8_t>& px, int x, int y, int n, uint8_t colour);

}  // namespace abuse

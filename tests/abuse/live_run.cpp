/*
 * Drives one child process from spawn to reaping by polling. The constructor prepares the
 * directory, start() spawns the child at most once, and running() makes the non-blocking wait by
 * which both wait loops learn that it ended. The fields pid_ and ended_ keep the child from being
 * waited for again once it is reaped, be it by running() or by wait_exit(). Results are read back
 * as whole files, and the free functions at the end build script text.
 */
#include "abuse/live_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "gfx/text.h"
#include "host/common/screen_png.h"

extern char** environ;

namespace abuse {

namespace fs = std::filesystem;

namespace {

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}

constexpr auto kPollInterval = std::chrono::milliseconds(2);

}  // namespace

LiveRun::LiveRun(const vtest::RunRequest& request)
    : request_(request), dir_(vtest::prepare_run(request)) {}

LiveRun::~LiveRun() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (dir_.empty() || std::getenv("VELDRIX_KEEP_RUNS") != nullptr) return;
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

bool LiveRun::start() {
    if (dir_.empty() || pid_ > 0) return false;
    pid_ = vtest::spawn_run(request_, dir_);
    if (pid_ < 0) return false;
    return true;
}

bool LiveRun::running() {
    if (pid_ <= 0 || ended_) return false;
    int wstatus = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs. A normal exit with 255 stores 255,
    // while death by a signal stores -1.
    if (waitpid(pid_, &wstatus, WNOHANG) == pid_) {
        ended_ = true;
        status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        return false;
    }
    return true;
}

bool LiveRun::wait_for_file(const std::string& name, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(dir_ / name, ec)) return true;
        // Looks once more, because the program may have written the file and ended between the
        // check above and this one.
        if (!running()) return fs::exists(dir_ / name, ec);
        std::this_thread::sleep_for(kPollInterval);
    }
    return false;
}

int LiveRun::wait_exit(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            ended_ = true;
            timed_out_ = true;
            status_ = -1;
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return status_;
}

std::string LiveRun::err() const {
    return read_whole(dir_ / ".stderr");
}

std::string LiveRun::file(const std::string& name) const {
    return read_whole(dir_ / name);
}

bool LiveRun::shot(const std::string& name, std::vector<uint8_t>* indices) const {
    int w = 0;
    int h = 0;
    if (!vhost::read_indexed_png((dir_ / name).string(), indices, &w, &h)) return false;
    return w == 640 && h == 350;
}

std::string choose(int title_x, int item) {
    // Item rows are 9 pixels apart from y 22, so item 3 lies at 22 + 27 = 49. The pointer goes to
    // the title at y 13 first, then down to the item.
    const int y = 22 + 9 * item;
    return "move " + std::to_string(title_x) + " 13\nmove " + std::to_string(title_x) + " " +
           std::to_string(y) + "\nclick " + std::to_string(title_x) + " " + std::to_string(y) +
           "\n";
}

std::string printer_type(const char* name) {
    return choose(Utilities::PrinterType) + kDialogOpen + "type " + name + "\nkey Esc\nidle\n";
}

}  // namespace abuse

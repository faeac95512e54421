/*
 * Launches the program in its own folder and follows it from outside, through process status, the
 * files it leaves and /proc. Construction prepares the folder, start() spawns the child, and
 * running() is the usual place where its end is noticed and its status kept, so the waiting
 * functions poll through it. The script builders turn menu choices into mouse commands, and the
 * outcome check reads the folder after the exit. To catch the program in mid-write, a folder watch
 * set before the spawn reports a new file and the child is stopped at once.
 */
#include "abuse/live_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "gfx/text.h"
#include "picture/screen_png.h"
#include "support/context.h"
#include "support/hostile.h"
#include "support/screen.h"

extern char** environ;

namespace abuse {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text, so callers cannot tell it from an empty file.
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
    // Once the child has been reaped its number may belong to another process, so ended_ guards
    // the kill. SIGKILL also ends a child left standing by SIGSTOP, and the waitpid after it
    // leaves no zombie.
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
    // WNOHANG gives 0 while the child lives and its pid once it has ended, which also reaps it;
    // ended_ then keeps later calls from waiting again. A child that is merely stopped still
    // counts as running, because WUNTRACED is not asked for.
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
        // Looks once more, since the program may have created the file and ended between the check
        // above and this one.
        if (!running()) return fs::exists(dir_ / name, ec);
        std::this_thread::sleep_for(kPollInterval);
    }
    return false;
}

// Returns -1 at once when nothing was started. An end by a signal also gives -1, so only
// timed_out() tells a hang from a crash.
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
    // Items lie 9 pixels apart from y 22: choose(20, 2) moves to 20 13 on the title, then moves to
    // and clicks 20 40.
    const int y = 22 + 9 * item;
    return "move " + std::to_string(title_x) + " 13\nmove " + std::to_string(title_x) + " " +
           std::to_string(y) + "\nclick " + std::to_string(title_x) + " " + std::to_string(y) +
           "\n";
}

std::string printer_type(const char* name) {
    return choose(Utilities::PrinterType) + kDialogOpen + "type " + name + "\nkey Esc\nidle\n";
}

std::string print_and_look() {
    return "idle\n" + printer_type("epson") + choose(File::Print) +
           "idle\nshot box.png\nclick 300 110\nidle\n";
}

std::vector<std::string> written_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const std::string& name : vtest::names_in(dir)) {
        if (name != ".stdout" && name != ".stderr" && name != "script.txt") names.push_back(name);
    }
    return names;
}

std::string box_message(const std::vector<uint8_t>& shot) {
    std::string message;
    // An empty row adds nothing, so a one-line message gets no stray blank and a screen without
    // text there gives an empty string.
    for (int y : {105, 113}) {
        const std::string row = vtest::trimmed(vtest::shot_text(shot, 116, y, 50, 14));
        if (row.empty()) continue;
        message += (message.empty() ? "" : " ") + row;
    }
    return message;
}

namespace {

// Waits until the process stands stopped (its state in /proc is T); false
// when it ended first or did not stop within a few seconds.
bool wait_until_stopped(pid_t pid) {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(stat);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The state follows the command's name, which stands in brackets.
        const size_t close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size()) return false;
        const char state = text[close + 2];
        if (state == 'T' || state == 't') return true;
        if (state == 'Z' || state == 'X') return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

std::string start_and_stop_at_creation(LiveRun& run, const std::string& prefix, int nth,
                                       int seconds) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) return "";
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{watch};
    // The watch must stand before the program starts, or a file created early would be missed.
    if (inotify_add_watch(watch, run.dir().c_str(), IN_CREATE) < 0 || !run.start()) return "";
    int seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline && run.running()) {
        // Waits at most 100 ms at a time, so that the program's end and the deadline are noticed
        // even when no file appears.
        pollfd p = {watch, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        // One read can bring several events of differing length; a failed read gives -1 and skips
        // the loop.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || std::string(event->name).rfind(prefix, 0) != 0) continue;
            // With nth 2, the first match raises seen to 1 and is passed over, and the second
            // stops the program.
            if (++seen < nth) continue;
            ::kill(run.pid(), SIGSTOP);
            // A stop is delivered when the kernel next schedules the
            // program: only once it stands still does what it left tell
            // where it stopped.
            if (!wait_until_stopped(run.pid())) return "";
            return event->name;
        }
    }
    return "";
}

bool start_and_stop_when_created(LiveRun& run, const std::string& prefix, int seconds) {
    const std::string name = start_and_stop_at_creation(run, prefix, 1, seconds);
    if (name.empty()) return false;
    std::error_code ec;
    // The program may have renamed or removed the file before the stop took hold; that is no
    // catch, so it is let go on.
    if (fs::exists(run.dir() / name, ec)) return true;
    ::kill(run.pid(), SIGCONT);
    return false;
}

void expect_outcome(LiveRun& run, const Outcome& o, int seconds) {
    EXPECT_EQ(run.wait_exit(seconds), o.status) << run.err();
    EXPECT_FALSE(run.timed_out()) << "the program hung";
    if (*o.says != '\0') {
        EXPECT_NE(run.err().find(o.says), std::string::npos) << run.err();
    }
    std::vector<uint8_t> box;
    // Without a readable box.png the row must expect no message; with one, an empty o.box demands
    // that no text stands in the box's place.
    if (run.shot("box.png", &box)) {
        EXPECT_EQ(box_message(box), o.box);
    } else {
        EXPECT_EQ(std::string(o.box), "") << "a screenshot of the box";
    }
    EXPECT_EQ(written_names(run.dir()), o.names) << "no temporary file is left";
}

int held_pipe(const fs::path& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) return -1;
    // While this descriptor is open, a reader that empties the pipe waits instead of seeing the
    // end of the file. O_CLOEXEC keeps the started program from inheriting it.
    return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

bool wait_until_drained(LiveRun& run, int fd, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline && run.running()) {
        int left = 0;
        // FIONREAD counts the bytes still unread in the pipe, so with nothing written this is true
        // at once.
        if (::ioctl(fd, FIONREAD, &left) == 0 && left == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace abuse

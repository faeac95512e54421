// The real program run headless and treated as a hostile machine treats it:
// disks that fill up, a limit on the size of files, devices and pipes where
// files were expected, signals in the middle of its work.  What stood at
// every path it writes must still be there after a write that failed, every
// failure must be told, and the run must end with the status that says how
// it went.  Failing writes go only to devices and disks made here.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "abuse/live_run.h"
#include "support/context.h"
#include "support/hostile.h"
#include "support/screen.h"

namespace {

namespace fs = std::filesystem;
using abuse::choose;
using abuse::LiveRun;
using abuse::print_and_look;
using abuse::start_and_stop_when_created;
using abuse::written_names;

constexpr int kLimitS = 120;
// Holds the program where the script has brought it: a virtual day.
const char* const kHold = "wait 86400000\n";
const char* const kPageBefore = "the page printed before";

vtest::RunRequest headless(const std::string& script, std::vector<std::string> extra = {}) {
    vtest::RunRequest request;
    request.args = {"--headless", "--script", "script.txt"};
    request.args.insert(request.args.end(), extra.begin(), extra.end());
    request.script = script;
    return request;
}

class HeadlessAbuse : public vtest::Context {};

TEST_F(HeadlessAbuse, AWriteThatFailsIsToldAndDestroysNothing) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> args;
        // Lays out the run's folder; false with *skip when this machine
        // cannot make the row.
        std::function<bool(const fs::path& dir, std::string* skip)> setup;
        size_t disk_bytes;          // a small disk mounted on "disk" first
        long long file_size_limit;  // as ulimit -f, in bytes; -1: none
        int status;
        const char* says;                // on standard error
        const char* box;                 // the print's message box; "" none
        std::vector<std::string> names;  // what the folder holds afterwards
        std::function<void(const fs::path& dir)> check;
    };
    auto full_device = [](const char* name) {
        return [name](const fs::path& dir, std::string* skip) {
            return vtest::make_full_device((dir / name).string(), skip);
        };
    };
    auto still_a_device = [](const char* name) {
        return [name](const fs::path& dir) {
            EXPECT_TRUE(vtest::is_character_device((dir / name).string()));
        };
    };
    auto file = [](const char* name, const char* bytes) {
        return [name, bytes](const fs::path& dir, std::string*) {
            vtest::put_contents(dir / name, bytes);
            return true;
        };
    };
    auto holds = [](const char* name, const char* bytes) {
        return
            [name, bytes](const fs::path& dir) { EXPECT_EQ(vtest::contents(dir / name), bytes); };
    };
    const std::vector<std::string> shot_names = {"box.png", "ready.png"};
    const Case cases[] = {
        {"a shot to a full device",
         "idle\nshot full\nshot ready.png\n",
         {},
         full_device("full"),
         0,
         -1,
         3,
         "veldrix: script line 2: cannot write full: No space left on device",
         "",
         {"full", "ready.png"},
         still_a_device("full")},
        {"the state report to a full device",
         "idle\n",
         {"--state-report", "full"},
         full_device("full"),
         0,
         -1,
         3,
         "veldrix: cannot write the state report full: No space left on device",
         "",
         {"full"},
         still_a_device("full")},
        {"a shot over an older picture on a full disk",
         "idle\nshot disk/old.png\n",
         {},
         file("disk/old.png", "an older picture"),
         4096,
         -1,
         3,
         "cannot write disk/old.png: No space left on device",
         "",
         {"disk"},
         [](const fs::path& dir) {
             EXPECT_EQ(vtest::contents(dir / "disk/old.png"), "an older picture");
             EXPECT_EQ(vtest::names_in(dir / "disk"), std::vector<std::string>{"old.png"});
         }},
        {"a shot over an older picture under a limit on the file size",
         "idle\nshot old.png\n",
         {},
         file("old.png", "an older picture"),
         0,
         1000,
         3,
         "cannot write old.png: File too large",
         "",
         {"old.png"},
         holds("old.png", "an older picture")},
        {"a print to a full disk",
         print_and_look(),
         {"--printer", "disk/page.prn"},
         file("disk/page.prn", kPageBefore),
         16 << 10,
         -1,
         3,
         "",
         "Can't write printer file disk/page.prn: No space left on device.",
         {"box.png", "disk"},
         [](const fs::path& dir) {
             EXPECT_EQ(vtest::contents(dir / "disk/page.prn"), kPageBefore);
             EXPECT_EQ(vtest::names_in(dir / "disk"), std::vector<std::string>{"page.prn"});
         }},
        {"a print under a limit on the file size",
         print_and_look(),
         {"--printer", "page.prn"},
         file("page.prn", kPageBefore),
         0,
         20000,
         3,
         "",
         "Can't write printer file page.prn: File too large.",
         {"box.png", "page.prn"},
         holds("page.prn", kPageBefore)},
        {"a print to a full device",
         print_and_look(),
         {"--printer", "lpt"},
         full_device("lpt"),
         0,
         -1,
         3,
         "",
         "Can't write printer file lpt: No space left on device.",
         {"box.png", "lpt"},
         still_a_device("lpt")},
        {"a print to a pipe that nobody reads, after a few seconds",
         print_and_look(),
         {"--printer", "page.prn"},
         [](const fs::path& dir, std::string* skip) {
             return vtest::make_pipe((dir / "page.prn").string(), skip);
         },
         0,
         -1,
         3,
         "",
         "Can't open printer file page.prn: No such device or address.",
         {"box.png", "page.prn"},
         [](const fs::path& dir) { EXPECT_TRUE(vtest::is_pipe((dir / "page.prn").string())); }},
        {"a print that succeeds replaces the page printed before",
         print_and_look(),
         {"--printer", "page.prn"},
         file("page.prn", kPageBefore),
         0,
         -1,
         255,
         "",
         "",
         {"box.png", "page.prn"},
         [](const fs::path& dir) {
             const std::string page = vtest::contents(dir / "page.prn");
             EXPECT_EQ(page.size(), 3u + 80u * 356u + 1u) << "one whole Epson page";
             EXPECT_EQ(page.substr(0, 3), std::string("\x1b\x33\x18", 3));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request = headless(c.script, c.args);
        request.file_size_limit = c.file_size_limit;
        LiveRun run(request);
        ASSERT_FALSE(run.dir().empty());
        std::unique_ptr<vtest::SmallDisk> disk;
        if (c.disk_bytes > 0) {
            disk = std::make_unique<vtest::SmallDisk>((run.dir() / "disk").string(), c.disk_bytes);
            if (!disk->ok()) {
                std::printf("[  ROW SKIP ] %s: %s\n", c.what, disk->why().c_str());
                continue;
            }
        }
        std::string skip;
        if (!c.setup(run.dir(), &skip)) {
            std::printf("[  ROW SKIP ] %s: %s\n", c.what, skip.c_str());
            continue;
        }
        ASSERT_TRUE(run.start());
        abuse::expect_outcome(run, {c.status, c.says, c.box, c.names}, kLimitS);
        c.check(run.dir());
    }
}

TEST_F(HeadlessAbuse, ASignalEndsTheRunAsQuitDoes) {
    struct Case {
        const char* what;
        int signal;
        std::string script;  // brings the program there and holds it
        bool mid_print;      // the signal comes in the middle of a print
        const char* main_loop;
    };
    // A hold on the virtual clock passes at once; the program is stopped
    // while it writes the shot instead, and a signal it did not heed would
    // let the script go on to its second shot.
    const std::string after = std::string(kHold) + "shot after.png\n";
    const Case cases[] = {
        {"SIGTERM in the main loop", SIGTERM, "idle\nshot ready.png\n" + after, false,
         "main_loop 1\n"},
        {"SIGINT in a dialog", SIGINT,
         "idle\n" + choose(File::FileName) + "idle\nshot ready.png\n" + after, false,
         "main_loop 0\n"},
        {"SIGHUP in a message box", SIGHUP,
         "idle\n" + choose(File::FileName) +
             "wait 100\ntype nothing.dat\nkey Esc\nidle\nshot ready.png\n" + after,
         false, "main_loop 0\n"},
        {"SIGTERM in the middle of a print", SIGTERM,
         "idle\n" + abuse::printer_type("hplasjet") + choose(File::Print) + kHold, true,
         "main_loop 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vtest::RunRequest request =
            headless(c.script, {"--printer", "page.prn", "--state-report", "state.txt"});
        std::unique_ptr<LiveRun> run;
        if (c.mid_print) {
            // The print runs at full speed: the program is stopped as soon as
            // the page's temporary file appears, and tried again when the
            // page was done before it stopped.
            bool caught = false;
            for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
                run = std::make_unique<LiveRun>(request);
                vtest::put_contents(run->dir() / "page.prn", kPageBefore);
                caught = start_and_stop_when_created(*run, ".page.prn.");
            }
            ASSERT_TRUE(caught) << "the program was never stopped in the middle of a print";
            ::kill(run->pid(), c.signal);
            ::kill(run->pid(), SIGCONT);
        } else {
            // Tried again when the shot was written before it stopped.
            bool caught = false;
            for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
                run = std::make_unique<LiveRun>(request);
                vtest::put_contents(run->dir() / "page.prn", kPageBefore);
                caught = start_and_stop_when_created(*run, ".ready.png.");
            }
            ASSERT_TRUE(caught) << "the program was never stopped while it wrote its shot";
            ::kill(run->pid(), c.signal);
            ::kill(run->pid(), SIGCONT);
        }
        EXPECT_EQ(run->wait_exit(kLimitS), 255) << run->err();
        EXPECT_FALSE(run->timed_out()) << "the program hung";
        const std::string state = run->file("state.txt");
        EXPECT_NE(state.find(c.main_loop), std::string::npos) << state;
        EXPECT_EQ(run->file("page.prn"), kPageBefore) << "the printer file as it was";
        const std::vector<std::string> names =
            c.mid_print ? std::vector<std::string>{"page.prn", "state.txt"}
                        : std::vector<std::string>{"page.prn", "ready.png", "state.txt"};
        EXPECT_EQ(written_names(run->dir()), names) << "the print's temporary file is gone";
    }
}

// True once the program of the run holds `path` open for reading only: it
// has begun to read it (the test's own descriptor, open for reading and
// writing, is in the process too until the program replaces it).  False
// when it ended first or `seconds` passed.
// What /proc says of one open file; empty when it has closed meanwhile.
std::string fdinfo_text(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

bool wait_until_reading(LiveRun& run, const fs::path& path, int seconds) {
    std::error_code ec;
    const fs::path wanted = fs::canonical(path, ec);
    const std::string proc = "/proc/" + std::to_string(run.pid());
    const fs::path program = fs::canonical(VELDRIX_BINARY, ec);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline && run.running()) {
        // Until the started process has become the program, its files are
        // the test's own (the writer's end among them), closing at the exec.
        if (fs::read_symlink(proc + "/exe", ec) != program) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        for (const auto& entry : fs::directory_iterator(proc + "/fd", ec)) {
            if (fs::read_symlink(entry.path(), ec) != wanted) continue;
            const std::string info =
                fdinfo_text(proc + "/fdinfo/" + entry.path().filename().string());
            const size_t at = info.find("flags:");
            if (at == std::string::npos) continue;
            const unsigned long flags = std::strtoul(info.c_str() + at + 6, nullptr, 8);
            if ((flags & O_ACCMODE) == O_RDONLY) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST_F(HeadlessAbuse, ASignalWhileTheScriptArrivesOnAPipeEndsTheRunAsQuitDoes) {
    struct Case {
        const char* what;
        int signal;
        const char* sent;  // what the writer has sent when the signal comes
    };
    const Case cases[] = {
        {"SIGTERM before the writer sent anything", SIGTERM, ""},
        {"SIGINT before the writer sent anything", SIGINT, ""},
        {"SIGHUP before the writer sent anything", SIGHUP, ""},
        {"SIGTERM with half a script sent", SIGTERM, "idle\nkey Home\nwa"},
        {"SIGINT with half a script sent", SIGINT, "idle\nkey Home\nwa"},
        {"SIGHUP with whole lines sent", SIGHUP, "idle\nshot early.png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request;
        request.args = {"--headless", "--script", "in", "--state-report", "state.txt", "d.txt"};
        request.files = {{"d.txt", "3.1\n2.7\n4.4\n"}};
        LiveRun run(request);
        // The test holds the pipe open for writing and never closes it
        // before the end: the program's read would wait for more.
        const int writer = abuse::held_pipe(run.dir() / "in");
        ASSERT_GE(writer, 0);
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(wait_until_reading(run, run.dir() / "in", kLimitS))
            << "the program never opened the script";
        const size_t length = std::strlen(c.sent);
        if (length > 0) {
            ASSERT_EQ(::write(writer, c.sent, length), static_cast<ssize_t>(length));
            ASSERT_TRUE(abuse::wait_until_drained(run, writer, kLimitS))
                << "the program never read the script";
        }
        ::kill(run.pid(), c.signal);
        EXPECT_EQ(run.wait_exit(kLimitS), 255) << run.err();
        EXPECT_FALSE(run.timed_out()) << "the program hung";
        ::close(writer);
        EXPECT_EQ(run.err(), "") << "a run asked to end is no failure to tell";
        EXPECT_EQ(run.file("state.txt"),
                  "main_loop 0\nsave_chain_length 0\nsave_chain_base_is_graph 0\n"
                  "raw_values 0\nplotted 0\n")
            << "the report of a system that had not started";
        EXPECT_EQ(written_names(run.dir()), (std::vector<std::string>{"d.txt", "in", "state.txt"}))
            << "no script command was played";
    }
}

TEST_F(HeadlessAbuse, MemoryRunningOutEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker needs more address space than the limit leaves";
#endif
    // A script that fits the size limit but not the memory: its commands
    // cannot all be held.
    std::string many;
    while (many.size() + 5 <= 4u << 20) many += "idle\n";
    vtest::RunRequest request = headless("");
    request.files = {{"many.vds", many}};
    request.args = {"--headless", "--script", "many.vds"};
    request.address_space_limit = 120ll << 20;
    const vtest::BinaryRun run = vtest::run_binary(request);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "veldrix: out of memory\n");
}

}  // namespace

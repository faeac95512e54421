// The data files turned against the programs: reads that fail part way, a
// file that another program cuts or extends while it is read, input that
// never ends, a device on the standard input, a pipe whose writer falls
// silent.  A file that could not be read whole is never taken for the whole
// file: the run says so, keeps the data it had, and ends with the status
// that says how it went.  Failing reads come from a library preloaded into
// the program (support/preload/read_faults.cpp); pipes and devices are made
// in the run's own folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "abuse/live_run.h"
#include "support/context.h"
#include "support/hostile.h"
#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;
using abuse::choose;
using abuse::LiveRun;

constexpr int kLimitS = 120;
// Far longer than a signal takes to end a program that looks for it.
constexpr int kHangS = 20;
const char* const kHold = "wait 86400000\n";

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Lines of values, `count` of them.
std::string values_text(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(i % 997) + "." + std::to_string(i % 7) + "\n";
    return text;
}

// A table of three columns, the values in the second.
std::string table_text(int count) {
    std::string text = "id,value,note\n";
    for (int i = 0; i < count; ++i)
        text += std::to_string(i) + "," + std::to_string(i % 89) + ",x\n";
    return text;
}

// The settings that make the preloaded library spoil the reads of `file`.
std::vector<std::string> fault_env(const std::string& file, const std::string& what,
                                   long long after) {
    std::string asan = "verify_asan_link_order=0";
    if (const char* set = std::getenv("ASAN_OPTIONS")) asan = std::string(set) + ":" + asan;
    return {std::string("LD_PRELOAD=") + VELDRIX_READ_FAULTS, "VTEST_FAULT_FILE=" + file,
            "VTEST_FAULT_DO=" + what, "VTEST_FAULT_AFTER=" + std::to_string(after),
            "ASAN_OPTIONS=" + asan};
}

vtest::RunRequest fit_request(std::vector<std::string> args) {
    vtest::RunRequest request;
    request.binary = VELDRIX_FIT_BINARY;
    request.args = std::move(args);
    return request;
}

bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the bytes into a pipe whose reader may stop taking them: false
// once `stop` is set before they were all taken.
bool write_until(int fd, const std::string& bytes, const std::atomic<bool>& stop) {
    (void)::fcntl(fd, F_SETFL, O_NONBLOCK);
    size_t done = 0;
    while (done < bytes.size()) {
        if (stop) return false;
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

class ReadFailures : public vtest::Context {};

TEST_F(ReadFailures, AFileThatCannotBeReadWholeIsAnErrorNotData) {
    // veldrix-fit, each reader in turn: the pieces of a regular file read by
    // the workers, a table read by its column, the standard input as a file
    // and as a pipe.  The failure comes after a good part of the file was
    // read, so fits of that part would have been made before.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string file;  // the file whose reads go wrong, as the library names it
        std::string text;
        std::string fault;
        long long after;
        bool through_pipe;  // the text comes through a pipe on the standard input
        const char* says;
    };
    const std::string values = values_text(200000);
    const std::string table = table_text(50000);
    const Case cases[] = {
        {"a disk error in the pieces of a file",
         {"data.txt"},
         "data.txt",
         values,
         "eio",
         700000,
         false,
         "Error reading file data.txt: Input/output error.\n"},
        {"a disk error in the first piece",
         {"data.txt"},
         "data.txt",
         values,
         "eio",
         0,
         false,
         "Error reading file data.txt: Input/output error.\n"},
        {"a disk error in a table read by its column",
         {"--column", "value", "data.csv"},
         "data.csv",
         table,
         "eio",
         200000,
         false,
         "Error reading file data.csv: Input/output error.\n"},
        {"a disk error in a file on the standard input",
         {"-"},
         "-",
         values,
         "eio",
         500000,
         false,
         "Error reading file (standard input): Input/output error.\n"},
        {"an error of a pipe on the standard input",
         {"-"},
         "-",
         values,
         "eio",
         300000,
         true,
         "Error reading file (standard input): Input/output error.\n"},
        {"a file cut short while it is read",
         {"data.txt"},
         "data.txt",
         values,
         "shrink",
         600000,
         false,
         "Error reading file data.txt: it changed while it was read.\n"},
        {"a file that grows while it is read",
         {"data.txt"},
         "data.txt",
         values,
         "append",
         600000,
         false,
         "Error reading file data.txt: it changed while it was read.\n"},
        {"a table cut short while it is read",
         {"--column", "2", "data.csv"},
         "data.csv",
         table,
         "shrink",
         100000,
         false,
         "Error reading file data.csv: it changed while it was read.\n"},
        {"a table that grows while it is read",
         {"--column", "2", "data.csv"},
         "data.csv",
         table,
         "append",
         100000,
         false,
         "Error reading file data.csv: it changed while it was read.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request = fit_request(c.args);
        const std::string name = c.args.back() == "-" ? "input.txt" : c.args.back();
        if (!c.through_pipe) request.files = {{name, c.text}};
        if (c.args.back() == "-") request.stdin_file = c.through_pipe ? "feed" : name;
        request.set_env = fault_env(c.file, c.fault, c.after);
        LiveRun run(request);
        int feed = -1;
        if (c.through_pipe) {
            feed = abuse::held_pipe(run.dir() / "feed");
            ASSERT_GE(feed, 0);
        }
        ASSERT_TRUE(run.start());
        // The whole text, then the end of the stream; the program may stop
        // taking it before.
        std::atomic<bool> stop{false};
        std::thread writer;
        if (feed >= 0) {
            writer = std::thread([&] {
                (void)write_until(feed, c.text, stop);
                ::close(feed);
            });
        }
        EXPECT_EQ(run.wait_exit(kLimitS), 1) << run.err();
        stop = true;
        if (writer.joinable()) writer.join();
        EXPECT_TRUE(has(run.err(), c.says)) << run.err();
        EXPECT_EQ(run.file(".stdout"), "") << "no fits of a part of the data";
        if (!c.through_pipe && c.fault == "eio") {
            EXPECT_EQ(run.file(name), c.text) << "the data file as it was";
        }
    }
}

TEST_F(ReadFailures, TheWindowKeepsTheDataItHadWhenANewFileFails) {
    // In the program, File Name... of a file whose reading fails or is
    // refused (the name of the file loaded before deleted from the field
    // first): its box says why, and the data loaded before are still
    // there, plotted as before.
    struct Case {
        const char* what;
        std::vector<std::string> env;
        const char* box;
    };
    const Case cases[] = {
        {"a disk error", fault_env("data.txt", "eio", 300000),
         "Error reading file data.txt: Input/output error."},
        {"a file cut short while it is read", fault_env("data.txt", "shrink", 300000),
         "Error reading file data.txt: it changed while it was read."},
        {"more values than the memory budget",
         {"VELDRIX_MEMORY=1M"},
         "Not enough memory to read file data.txt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request;
        request.args = {"--headless",     "--script",  "script.txt",
                        "--state-report", "state.txt", "old.txt"};
        request.files = {{"old.txt", "1\n2\n2\n3\n"}, {"data.txt", values_text(200000)}};
        request.script =
            "idle\n" + choose(Analyze::Continuous) + "idle\n" + choose(File::FileName) +
            abuse::kDialogOpen +
            "key Del Del Del Del Del Del Del\ntype data.txt\nkey Esc\nidle\nwait 500\nidle\n";
        request.set_env = c.env;
        const vtest::BinaryRun run = vtest::run_binary(request);
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_TRUE(has(run.err, std::string("veldrix: ") + c.box)) << run.err;
        const std::string state = run.file("state.txt");
        EXPECT_TRUE(has(state, "raw_values 4\n")) << state;
        EXPECT_TRUE(has(state, "plotted 1\n")) << state;
    }
}

TEST_F(ReadFailures, InputBeyondTheMemoryBudgetIsRefusedInTime) {
    // A budget set by VELDRIX_MEMORY: a file or a stream of more values
    // than it holds is refused with the program's message, whichever
    // reader takes it, and a stream that never ends is refused as soon as
    // the budget is spent.  A device on the standard input is refused as a
    // named one is, instead of being read for ever.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string memory;
        std::string text;  // the data file, or the standard input
        bool endless;      // the standard input is a pipe that never ends
        bool zero_device;  // the standard input is the zero device
        int status;
        const char* says;
    };
    const std::string many = values_text(200000);
    // (A fit by the program's estimators streams such a file instead, in
    // tests/fit/summary_cli_test.cpp; maximum likelihood needs the list.)
    const Case cases[] = {
        {"a file of more values",
         {"--method", "mle", "data.txt"},
         "1M",
         many,
         false,
         false,
         1,
         "Not enough memory to read file data.txt.\n"},
        {"a table of more values",
         {"--method", "mle", "--column", "2", "data.csv"},
         "512K",
         table_text(50000),
         false,
         false,
         1,
         "Not enough memory to read file data.csv.\n"},
        {"a pipe that never ends",
         {"-"},
         "64M",
         "",
         true,
         false,
         1,
         "Not enough memory to read file (standard input).\n"},
        {"the zero device", {"-"}, "", "", false, true, 1, "Can't open file (standard input).\n"},
        {"a file within the budget", {"data.txt"}, "4M", many, false, false, 0, ""},
        {"no budget set", {"data.txt"}, "", many, false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request = fit_request(c.args);
        if (c.args.back() != "-") request.files = {{c.args.back(), c.text}};
        if (!c.memory.empty()) request.set_env = {"VELDRIX_MEMORY=" + c.memory};
        request.unset_env = {"VELDRIX_MEMORY"};
        if (c.endless) request.stdin_file = "feed";
        if (c.zero_device) request.stdin_file = "zero";
        LiveRun live(request);
        int feed = -1;
        if (c.endless) {
            feed = abuse::held_pipe(live.dir() / "feed");
            ASSERT_GE(feed, 0);
        }
        if (c.zero_device &&
            ::mknod((live.dir() / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
            GTEST_SKIP() << "no device can be made here";
        }
        ASSERT_TRUE(live.start());
        std::atomic<bool> stop{false};
        std::thread writer;
        if (feed >= 0) {
            writer = std::thread([&] {
                std::string chunk;
                for (int i = 0; i < 32768; ++i) chunk += "5\n";
                while (write_until(feed, chunk, stop)) {
                }
            });
        }
        const int status = live.wait_exit(kLimitS);
        stop = true;
        if (writer.joinable()) writer.join();
        if (feed >= 0) ::close(feed);
        EXPECT_FALSE(live.timed_out()) << "the input took the program";
        EXPECT_EQ(status, c.status) << live.err();
        if (c.says[0] != '\0') {
            EXPECT_TRUE(has(live.err(), c.says)) << live.err();
        }
        if (c.status == 0) {
            EXPECT_TRUE(has(live.file(".stdout"), "Observations: 200000")) << live.file(".stdout");
        }
    }
}

TEST_F(ReadFailures, ASignalEndsAReadThatWaitsOnAnIdlePipe) {
    // The data come through a pipe whose writer is there but sends nothing
    // more: a signal ends the program within a second or two, as it ends
    // it anywhere else, instead of when the writer closes the pipe.
    struct Case {
        const char* what;
        bool fit;             // veldrix-fit, else veldrix headless
        bool standard_input;  // the pipe is the standard input, else named
        int signal;
        int status;
    };
    const Case cases[] = {
        {"veldrix, a named pipe, SIGTERM", false, false, SIGTERM, 255},
        {"veldrix, a named pipe, SIGINT", false, false, SIGINT, 255},
        {"veldrix-fit, a named pipe, SIGTERM", true, false, SIGTERM, 128 + SIGTERM},
        {"veldrix-fit, the standard input, SIGINT", true, true, SIGINT, 128 + SIGINT},
        {"veldrix-fit, the standard input, SIGHUP", true, true, SIGHUP, 128 + SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request;
        if (c.fit) {
            request = fit_request({c.standard_input ? "-" : "feed"});
        } else {
            request.args = {"--headless",     "--script",  "script.txt",
                            "--state-report", "state.txt", "feed"};
            request.script = kHold;
        }
        if (c.standard_input) request.stdin_file = "feed";
        LiveRun run(request);
        const int feed = abuse::held_pipe(run.dir() / "feed");
        ASSERT_GE(feed, 0);
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(write_all(feed, "1\n2\n3\n"));
        ASSERT_TRUE(abuse::wait_until_drained(run, feed, kLimitS));
        // Long enough for the read to be waiting for more.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(run.pid(), c.signal);
        // The writer never closes the pipe: a program that waits for it
        // is killed at the limit and seen to have hung.
        const int status = run.wait_exit(kHangS);
        ::close(feed);
        EXPECT_FALSE(run.timed_out()) << "the program waited for the pipe";
        EXPECT_EQ(status, c.status) << run.err();
        EXPECT_FALSE(has(run.err(), "Error reading")) << run.err();
        if (!c.fit) {
            EXPECT_TRUE(has(run.file("state.txt"), "raw_values 0\n")) << run.file("state.txt");
        }
    }
}

}  // namespace

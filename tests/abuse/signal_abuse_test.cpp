// veldrix-fit ended by a signal wherever it is: waiting for data on a pipe
// that never ends, or halfway through the picture it writes.  It ends at
// once with 128 + the signal, writes no report, and leaves the folder as it
// found it: the picture that stood at the name is still there, and no
// temporary file beside it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "abuse/live_run.h"
#include "machine/output_file.h"
#include "machine/temporaries.h"
#include "support/context.h"
#include "support/hostile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLimitS = 120;
const char* const kOldPicture = "the picture of an earlier run";
const char* const kSample = "3.1\n2.7\n4.4\n3.9\n2.2\n5.0\n3.3\n4.1\n2.9\n3.6\n";

// The folder's names without the run's captured output.
std::vector<std::string> left_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const std::string& name : vtest::names_in(dir)) {
        if (name != ".stdout" && name != ".stderr") names.push_back(name);
    }
    return names;
}

// Starts the run with its standard input on the named pipe "in", which the
// test holds open for writing and never closes, and gives it a line: true
// once the program has taken that line from the pipe, so it is reading.
bool start_reading_a_pipe(abuse::LiveRun& run, int* writer) {
    *writer = abuse::held_pipe(run.dir() / "in");
    if (*writer < 0 || !run.start()) return false;
    if (::write(*writer, "3.5\n", 4) != 4) return false;
    return abuse::wait_until_drained(run, *writer, kLimitS);
}

class SignalAbuse : public vtest::Context {};

TEST_F(SignalAbuse, ASignalEndsTheFitAtOnceAndLeavesNoTemporary) {
    enum class Where { ReadingAPipe, WritingThePicture };
    struct Case {
        const char* what;
        int signal;
        Where where;
    };
    const Case cases[] = {
        {"SIGTERM while standard input waits on a pipe", SIGTERM, Where::ReadingAPipe},
        {"SIGINT while standard input waits on a pipe", SIGINT, Where::ReadingAPipe},
        {"SIGHUP while standard input waits on a pipe", SIGHUP, Where::ReadingAPipe},
        {"SIGTERM halfway through the picture", SIGTERM, Where::WritingThePicture},
        {"SIGINT halfway through the picture", SIGINT, Where::WritingThePicture},
        {"SIGHUP halfway through the picture", SIGHUP, Where::WritingThePicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request;
        request.binary = VELDRIX_FIT_BINARY;
        request.files = {{"fit.png", kOldPicture}, {"d.txt", kSample}};
        std::unique_ptr<abuse::LiveRun> run;
        std::vector<std::string> names = {"d.txt", "fit.png"};
        int writer = -1;
        if (c.where == Where::ReadingAPipe) {
            request.args = {"--png", "fit.png", "-"};
            request.stdin_file = "in";
            run = std::make_unique<abuse::LiveRun>(request);
            ASSERT_TRUE(start_reading_a_pipe(*run, &writer)) << "the program never read the pipe";
            names = {"d.txt", "fit.png", "in"};
            ::kill(run->pid(), c.signal);
        } else {
            // The picture is written at full speed: the program is stopped
            // as soon as its temporary file appears, and run again when the
            // picture was done before it stopped.
            request.args = {"--dist", "normal", "--png", "fit.png", "d.txt"};
            bool caught = false;
            for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
                run = std::make_unique<abuse::LiveRun>(request);
                caught = abuse::start_and_stop_when_created(*run, ".fit.png.");
            }
            ASSERT_TRUE(caught) << "the program was never stopped halfway through the picture";
            ::kill(run->pid(), c.signal);
            ::kill(run->pid(), SIGCONT);
        }
        EXPECT_EQ(run->wait_exit(kLimitS), 128 + c.signal) << run->err();
        EXPECT_FALSE(run->timed_out()) << "the program hung";
        if (writer >= 0) ::close(writer);
        EXPECT_EQ(run->err(), "");
        EXPECT_EQ(run->file(".stdout"), "") << "no report of a run cut short";
        EXPECT_EQ(left_in(run->dir()), names) << "no temporary file is left";
        EXPECT_EQ(run->file("fit.png"), kOldPicture) << "the picture of before stays";
        EXPECT_EQ(run->file("d.txt"), kSample);
    }
}

// What the handler removes: the temporary files that stand, however many
// pictures were written whole before them (the notes are taken again), and
// never a picture that was renamed into place.
TEST_F(SignalAbuse, TheHandlersCleanupRemovesOnlyTemporariesThatStand) {
    struct Case {
        const char* what;
        int written_whole;  // pictures written to a.png first, one after another
        bool halfway;       // then b.png opened and partly written
        bool old_b;         // b.png stood before
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"one picture written whole", 1, false, false, {"a.png"}},
        {"more pictures than notes, each written whole", 40, false, false, {"a.png"}},
        {"a new picture halfway", 0, true, false, {}},
        {"a picture halfway over an older one", 0, true, true, {"b.png"}},
        {"a picture halfway after more pictures than notes", 40, true, true, {"a.png", "b.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::TempDir dir;
        std::string last;
        for (int i = 0; i < c.written_whole; ++i) {
            last = "picture " + std::to_string(i);
            std::string reason;
            ASSERT_TRUE(machine::write_file(dir / "a.png", last.data(), last.size(), &reason))
                << reason;
        }
        if (c.old_b) vtest::put_contents(dir / "b.png", kOldPicture);
        machine::OutputFile halfway;
        if (c.halfway) {
            ASSERT_TRUE(halfway.open(dir / "b.png"));
            ASSERT_TRUE(halfway.write("half", 4));
            ASSERT_TRUE(halfway.flush());
            ASSERT_EQ(vtest::names_in(dir.path()).size(), c.names.size() + 1) << "its temporary";
        }
        machine::remove_temporaries();
        EXPECT_EQ(vtest::names_in(dir.path()), c.names);
        if (c.written_whole > 0) {
            EXPECT_EQ(vtest::contents(dir.path() / "a.png"), last);
        }
        if (c.old_b) {
            EXPECT_EQ(vtest::contents(dir.path() / "b.png"), kOldPicture);
        }
        halfway.abandon();
    }
}

}  // namespace

// The programs' command lines on a hostile machine: --help and --version
// asked for where standard output takes nothing (a device that refuses
// every byte, made in the run's own folder, or no standard output at all).
// The text is all the user asked for, so a text that never arrived ends the
// run with a failure and says why; nothing is written or removed beside it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "abuse/live_run.h"
#include "support/context.h"
#include "support/hostile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLimitS = 60;
// Planted in the run's folder before the start and compared afterwards, so a program that alters a
// neighbouring file fails its row.
const char* const kNotes = "notes kept beside the run\n";

class CommandLineAbuse : public vtest::Context {};

TEST_F(CommandLineAbuse, HelpAndVersionThatCannotBeWrittenFail) {
    // Captured leaves a .stdout file in the run's folder, FullDevice sends the output to the
    // device node "full" there, and Closed starts the program with no standard output, so no
    // .stdout may appear.
    enum class Out { Captured, FullDevice, Closed };
    struct Case {
        const char* what;
        const char* binary;
        const char* option;
        Out out;
        int status;
        const char* err;  // standard error, whole
        // A prefix, so the rest of the usage text can change freely. The failing rows leave it
        // empty, which matches whatever was captured.
        const char* out_starts;
    };
    const char* const fit = VELDRIX_FIT_BINARY;
    const char* const veldrix = VELDRIX_BINARY;
    // The two failures differ in the system's reason: a full device must be reported as no space
    // left, a closed output as a bad descriptor. Both must end with status 1.
    const Case cases[] = {
        {"veldrix --help", veldrix, "--help", Out::Captured, 0, "", "Usage: veldrix "},
        {"veldrix --help to a full device", veldrix, "--help", Out::FullDevice, 1,
         "veldrix: cannot write to standard output: No space left on device\n", ""},
        {"veldrix --version to a full device", veldrix, "--version", Out::FullDevice, 1,
         "veldrix: cannot write to standard output: No space left on device\n", ""},
        {"veldrix --help without a standard output", veldrix, "--help", Out::Closed, 1,
         "veldrix: cannot write to standard output: Bad file descriptor\n", ""},
        {"veldrix --version without a standard output", veldrix, "--version", Out::Closed, 1,
         "veldrix: cannot write to standard output: Bad file descriptor\n", ""},
        {"veldrix-fit --version", fit, "--version", Out::Captured, 0, "", "veldrix-fit "},
        {"veldrix-fit --help to a full device", fit, "--help", Out::FullDevice, 1,
         "veldrix-fit: cannot write to standard output: No space left on device\n", ""},
        {"veldrix-fit --version to a full device", fit, "--version", Out::FullDevice, 1,
         "veldrix-fit: cannot write to standard output: No space left on device\n", ""},
        {"veldrix-fit -h without a standard output", fit, "-h", Out::Closed, 1,
         "veldrix-fit: cannot write to standard output: Bad file descriptor\n", ""},
        {"veldrix-fit --version without a standard output", fit, "--version", Out::Closed, 1,
         "veldrix-fit: cannot write to standard output: Bad file descriptor\n", ""},
        {"veldrix-print2png --help", VELDRIX_PRINT2PNG, "--help", Out::Captured, 0, "",
         "Usage: veldrix-print2png"},
        {"veldrix-print2png --help to a full device", VELDRIX_PRINT2PNG, "--help", Out::FullDevice,
         1, "veldrix-print2png: cannot write to standard output: No space left on device\n", ""},
        {"veldrix-print2png -h without a standard output", VELDRIX_PRINT2PNG, "-h", Out::Closed, 1,
         "veldrix-print2png: cannot write to standard output: Bad file descriptor\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request;
        request.binary = c.binary;
        request.args = {c.option};
        request.files = {{"notes.txt", kNotes}};
        request.stdout_file = c.out == Out::FullDevice ? "full" : "";
        request.close_stdout = c.out == Out::Closed;
        // The run's folder exists from here, but the program waits for start(), which leaves room
        // to make the device inside the folder first.
        abuse::LiveRun run(request);
        ASSERT_FALSE(run.dir().empty());
        // The vectors are compared element by element, so each list must keep its names in the
        // order shown: ".stderr", "full", "notes.txt".
        std::vector<std::string> names = {".stderr", "notes.txt"};
        if (c.out == Out::FullDevice) {
            std::string why;
            // Where the system refuses to make the device, only this row is left out, with the
            // reason printed; GTEST_SKIP would end the whole test and lose the later rows.
            if (!vtest::make_full_device((run.dir() / "full").string(), &why)) {
                std::printf("[  ROW SKIP ] %s: %s\n", c.what, why.c_str());
                continue;
            }
            names = {".stderr", "full", "notes.txt"};
        } else if (c.out == Out::Captured) {
            names = {".stderr", ".stdout", "notes.txt"};
        }
        ASSERT_TRUE(run.start());
        EXPECT_EQ(run.wait_exit(kLimitS), c.status) << run.err();
        EXPECT_EQ(run.err(), c.err);
        // Searching backwards from position 0 can match only at the very start, so 0 means the
        // output begins with the prefix and npos means it does not.
        EXPECT_EQ(run.file(".stdout").rfind(c.out_starts, 0), 0u) << run.file(".stdout");
        EXPECT_EQ(vtest::names_in(run.dir()), names) << "nothing is written beside the run";
        EXPECT_EQ(run.file("notes.txt"), kNotes);
        if (c.out == Out::FullDevice) {
            // The name list alone would still match if the program had replaced the device with an
            // ordinary file called "full"; this checks that the node itself survived.
            EXPECT_TRUE(vtest::is_character_device((run.dir() / "full").string()));
        }
    }
}

}  // namespace

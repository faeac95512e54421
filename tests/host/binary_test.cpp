// The veldrix program itself: its command line, how a script ends it, and
// that a scripted run repeats exactly.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/script.h"
#include "support/context.h"
#include "support/hostile.h"
#include "support/run_binary.h"

namespace {

std::string source_file(const std::string& relative) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an
    // empty string rather than an error, so a caller that depends on the content must check for
    // that.
    std::ifstream in(std::string(VELDRIX_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

uint8_t at(const std::vector<uint8_t>& px, int x, int y) {
    // Screenshots are held row by row, 640 pixels wide with one colour number per byte: (600, 4)
    // is index 4 * 640 + 600 = 3160. The index is not checked, so the tests first assert that the
    // shot was read.
    return px[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)];
}

class Binary : public vtest::Context {};

TEST_F(Binary, HelpAndVersionPrintAndExitZero) {
    struct Case {
        const char* option;
        // A fragment that must occur somewhere in standard output, not the whole text.
        const char* says;
    };
    const Case cases[] = {
        {"--help", "Usage: veldrix [options] [datafile]"},
        {"-h", "--no-mouse"},
        {"--version", "veldrix " VELDRIX_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        vtest::RunRequest request;
        request.args = {c.option};
        vtest::BinaryRun run = vtest::run_binary(request);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        // Help that was asked for belongs on standard output, so the error stream stays empty.
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(run.has_file("veldrix.prn"));
    }
}

// Faults in the options or the script end with status 2, which keeps them apart from a window that
// cannot open (1), a failed screenshot (3) and a script that ran to its end (255).
TEST_F(Binary, BadCommandLinesAndScriptsStopBeforeTheProgramStarts) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string script;
        const char* says;
        // The default lets rows that need no extra files leave this member out.
        std::vector<std::pair<std::string, std::string>> files = {};
    };
    // A device and a pipe that nobody writes, made here.
    vtest::TempDir dir("veldrix-binary");
    std::string why;
    const std::string device = dir / "device";
    const std::string pipe = dir / "pipe";
    // Creating a device may not be possible on this machine. The row then falls back to "." and
    // expects the folder message, so the table keeps its shape and the skip is printed.
    const bool have_device = vtest::make_full_device(device, &why);
    if (!have_device) std::printf("[  ROW SKIP ] a device as the script: %s\n", why.c_str());
    const bool have_pipe = vtest::make_pipe(pipe, &why);
    if (!have_pipe) std::printf("[  ROW SKIP ] a pipe as the script: %s\n", why.c_str());
    // Grows in valid comment lines of 17 bytes until it is just past the limit, so that length is
    // the only thing wrong with this script.
    std::string huge;
    while (huge.size() <= vhost::kMaxScriptBytes) huge += "# a comment line\n";
    const Case cases[] = {
        {"an unknown option", {"--headless", "--fast"}, "", "unknown option '--fast'"},
        {"a missing script value", {"--headless", "--script"}, "", "--script needs a value"},
        {"two data files", {"--headless", "a", "b"}, "", "only one data file"},
        {"a script that is not there", {"--headless", "--script", "none.txt"}, "", "none.txt"},
        {"a bad line in the script",
         {"--headless", "--script", "script.txt"},
         "idle\n# fine so far\nmove 1\nshot never.png\n",
         "script.txt:3:"},
        {"a folder as the script", {"--headless", "--script", "."}, "", "is a folder"},
        {"a device as the script",
         {"--headless", "--script", have_device ? device : "."},
         "",
         have_device ? "is a device" : "is a folder"},
        {"a script too long to be one",
         {"--headless", "--script", "huge.vds"},
         "",
         "longer than 4 MB",
         {{"huge.vds", huge}}},
        {"a pipe that nobody writes, after a few seconds",
         {"--headless", "--script", have_pipe ? pipe : "."},
         "",
         have_pipe ? "no program writes the script" : "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request;
        request.args = c.args;
        // The rows refer to this text on the command line as script.txt.
        request.script = c.script;
        request.files = c.files;
        vtest::BinaryRun run = vtest::run_binary(request);
        // For the pipe row this comes only after the program has given up waiting for a writer.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // In the script with the bad third line, the shot stands on the fourth. The comment line
        // counts too, which is why the message says script.txt:3.
        EXPECT_FALSE(run.has_file("never.png"));
    }
}

// 255 is the normal result of a script that runs out of commands, even one that holds only a
// comment. The other tests rely on this value to tell a completed run from a failed one.
TEST_F(Binary, TheEndOfAScriptEndsTheProgramWith255) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a screenshot, then nothing", "idle\nshot a.png\n", {}},
        {"no commands at all", "# nothing to do\n", {}},
        {"clicks without a mouse driver do not hang",
         "click 80 13\nclick 80 22\nidle\n",
         {"--no-mouse"}},
        {"a wait at the end", "idle\nwait 10\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::BinaryRun run = vtest::run_headless(c.script, c.args);
        EXPECT_EQ(run.status, 255) << run.err;
        // Checked separately because the clicks without a mouse driver could leave the program
        // waiting for an event that never comes.
        EXPECT_FALSE(run.timed_out);
    }
}

TEST_F(Binary, AScreenshotShowsTheStartScreen) {
    vtest::BinaryRun run = vtest::run_headless("idle\nshot start.png\n");
    // Without a completed run the screenshot means nothing, so the test stops here and shows the
    // program's error output.
    ASSERT_EQ(run.status, 255) << run.err;
    std::vector<uint8_t> px;
    ASSERT_TRUE(run.shot("start.png", &px));
    EXPECT_EQ(at(px, 600, 4), 1) << "the blue strip of the menu bar";
    EXPECT_EQ(at(px, 600, 13), 2) << "the green title row";
    EXPECT_EQ(at(px, 282, 48), 4) << "the graph window's red frame";
    // The same red frame again, in the last column of the screen.
    EXPECT_EQ(at(px, 639, 325), 4);
    // The graph area is still empty, as nothing has been plotted.
    EXPECT_EQ(at(px, 400, 200), 0);
}

TEST_F(Binary, TheDataFileArgumentAndTheStateReport) {
    vtest::RunRequest request;
    // Five lines are five values. The leading 5 is data and not a count, which would leave only
    // four.
    request.files = {{"five.txt", "5\n3\n4\n3\n1\n"}};
    request.script = "idle\n";
    // The data file is the one argument that belongs to no option; the three names before it are
    // each taken as the value of the option they follow.
    request.args = {"--headless",     "--script",  "script.txt",
                    "--state-report", "state.txt", "five.txt"};
    vtest::BinaryRun run = vtest::run_binary(request);
    ASSERT_EQ(run.status, 255) << run.err;
    const std::string state = run.file("state.txt");
    // The newline is part of the search text, so that a value such as 50 does not match.
    EXPECT_NE(state.find("raw_values 5\n"), std::string::npos) << state;
    EXPECT_NE(state.find("main_loop 1\n"), std::string::npos) << state;
    // Loading the file on the command line reads the values but does not plot them.
    EXPECT_NE(state.find("plotted 0\n"), std::string::npos) << state;
}

// The bundled demo plots, fits, compares, titles, prints and quits.
TEST_F(Binary, TheSameScriptGivesTheSameScreenshotsAndPrinterBytes) {
    const std::string demo = source_file("samples/demo.vds");
    // An empty script would also end with 255, so a missing demo is caught here, before the runs.
    ASSERT_FALSE(demo.empty());
    const std::vector<std::string> shots = {
        "01-start.png",         "02-histogram.png", "03-normal.png", "04-compare.png",
        "05-titles-dialog.png", "06-titled.png",    "07-printed.png"};
    // Builds a new request for each run, so both start from the same script, data and options and
    // any difference comes from the program.
    auto run_demo = [&] {
        vtest::RunRequest request;
        request.script = demo;
        request.files = {{"measurements.txt", source_file("samples/measurements.txt")}};
        request.args = {"--headless", "--script", "script.txt",
                        "--printer",  "demo.prn", "measurements.txt"};
        return vtest::run_binary(request);
    };
    vtest::BinaryRun first = run_demo();
    vtest::BinaryRun second = run_demo();
    ASSERT_EQ(first.status, 255) << first.err;
    ASSERT_EQ(second.status, 255) << second.err;
    for (const std::string& name : shots) {
        SCOPED_TRACE(name);
        // A shot that was never taken must not pass as equal in both runs.
        ASSERT_TRUE(first.has_file(name));
        EXPECT_EQ(first.file(name), second.file(name));
    }
    // Guards against a comparison that proves nothing, as it would if each shot showed the same
    // unchanged screen.
    EXPECT_NE(first.file("01-start.png"), first.file("02-histogram.png"))
        << "the histogram changed the screen";
    EXPECT_FALSE(first.file("demo.prn").empty()) << "the print went to the --printer path";
    EXPECT_EQ(first.file("demo.prn"), second.file("demo.prn"));
    // Naming a printer file replaces veldrix.prn; it does not add a second copy.
    EXPECT_FALSE(first.has_file("veldrix.prn"));
}

TEST_F(Binary, WithoutADisplayAWindowCannotOpen) {
    vtest::RunRequest request;
    request.script = "idle\n";
    request.args = {"--script", "script.txt"};
    request.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    // Forces SDL to the X11 driver. With DISPLAY removed it has nothing to connect to, so opening
    // the window must fail even on a desktop machine.
    request.set_env = {"SDL_VIDEODRIVER=x11"};
    vtest::BinaryRun run = vtest::run_binary(request);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot open a window"), std::string::npos) << run.err;
    // The message also has to point the user to the option that works without a display.
    EXPECT_NE(run.err.find("--headless"), std::string::npos);
}

TEST_F(Binary, WithNoDisplayAtAllItSaysSoInsteadOfRunningUnseen) {
    // No driver is named: without the check SDL could fall back to one that
    // shows nothing anywhere (the console's graphics device).
    for (const char* display : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        // The casts in the loop head give the empty string and the null pointer one common type,
        // which the braced list needs. Null stands for removing the variable.
        SCOPED_TRACE(display == nullptr ? "DISPLAY unset" : "DISPLAY empty");
        vtest::RunRequest request;
        request.script = "idle\n";
        request.args = {"--script", "script.txt"};
        // SDL_VIDEODRIVER is removed as well, so a driver set in the tester's own environment
        // cannot decide the outcome.
        request.unset_env = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        if (display == nullptr) {
            request.unset_env.push_back("DISPLAY");
        } else {
            // Sets the variable to an empty value, which has to be treated like an unset one and
            // give the same message.
            request.set_env = {"DISPLAY="};
        }
        vtest::BinaryRun run = vtest::run_binary(request);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot open a window (no display: DISPLAY is not set)"),
                  std::string::npos)
            << run.err;
    }
}

TEST_F(Binary, AHeadlessRunWritesTheTextOfEveryMessageBox) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        // The text expected on the error stream, with its prefix and line end, so a shortened
        // message fails.
        const char* says;
    };
    const Case cases[] = {
        {"a file that is not there", {}, "veldrix: File data.txt not found.\n"},
        {"a file without numbers",
         {{"data.txt", "none\nhere\n"}},
         "veldrix: Domain data has incorrect format or is missing from input file line 1.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request;
        request.script = "idle\n";
        // The first row supplies no files, so data.txt on the command line names something that
        // does not exist.
        request.files = c.files;
        request.args = {"--headless", "--script", "script.txt", "data.txt"};
        vtest::BinaryRun run = vtest::run_binary(request);
        // A data file that cannot be used is reported in a message box but does not end the
        // program; the script still runs to its end.
        EXPECT_EQ(run.status, 255);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

TEST_F(Binary, ScreenshotsGoIntoTheFolderNamed) {
    vtest::RunRequest request;
    // Two shots with different fates: the first goes straight into the named folder, the second
    // into a subfolder that does not exist.
    request.script = "idle\nshot start.png\nshot sub/deeper.png\n";
    // The path has spaces and two levels, neither of which exists yet, so both must be created.
    request.args = {"--headless", "--script", "script.txt", "--shots", "demo shots/run 1"};
    vtest::BinaryRun run = vtest::run_binary(request);
    EXPECT_EQ(run.status, 3) << "the second shot could not be written: " << run.err;
    std::vector<uint8_t> px;
    EXPECT_TRUE(run.shot("demo shots/run 1/start.png", &px)) << "the folder was made";
    // The shot goes only to the named folder, not to the working folder as well.
    EXPECT_FALSE(run.has_file("start.png"));
    EXPECT_NE(run.err.find("cannot write demo shots/run 1/sub/deeper.png"), std::string::npos)
        << "no folder is made beyond the one named: " << run.err;

    // Uses the request again with the same script. Now a plain file has the folder's name, so the
    // folder cannot be made.
    request.files = {{"taken", "a file, not a folder"}};
    request.args = {"--headless", "--script", "script.txt", "--shots", "taken"};
    vtest::BinaryRun refused = vtest::run_binary(request);
    // Unlike the failed shot above, this is found while starting up and counts as a bad command
    // line, hence 2 and not 3.
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("cannot make the folder taken"), std::string::npos) << refused.err;
}

TEST_F(Binary, AScriptAlsoDrivesTheWindow) {
    // The one test here that needs a real window, so it is skipped where DISPLAY is not set.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    vtest::RunRequest request;
    // In a window the script plays in real time: the menu is given half a
    // second to drop before the shot, also on a machine busy with others.
    request.script = "idle\nmove 80 13\nwait 500\nidle\nshot menu.png\n";
    request.args = {"--script", "script.txt"};
    // The leak checker of the sanitizer build can crash on the thread-local
    // storage of the window system's libraries; the address and
    // undefined-behaviour checks stay on, and leaks are checked in every
    // headless run.
    request.set_env = {"SDL_AUDIODRIVER=dummy",
                       "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1"};
    vtest::BinaryRun run = vtest::run_binary(request);
    ASSERT_EQ(run.status, 255) << run.err;
    std::vector<uint8_t> px;
    ASSERT_TRUE(run.shot("menu.png", &px));
    // The two pixels share a column and enclose the menu's lower edge: row 68 is still menu green,
    // while row 80 is already the background.
    EXPECT_EQ(at(px, 185, 68), 2) << "the Analyze menu dropped down under the pointer";
    EXPECT_EQ(at(px, 185, 80), 0) << "and ends above the panel";
}

}  // namespace

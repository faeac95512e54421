// The real program held by a script for a long time: waits of a virtual day,
// a thousand of them, wherever the program waits for the user.  The virtual
// clock passes the turns of a waiting loop that change nothing at once, so
// the run ends long before the time limit, and as it would have ended had
// it run every turn: with its status, its messages and its data.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "abuse/live_run.h"
#include "support/context.h"
#include "support/run_binary.h"

namespace {

using abuse::choose;
using abuse::kDialogOpen;

// Far less than the days of turns would take one by one.
constexpr int kLimitS = 60;

std::string sample(const std::string& name) {
    std::ifstream in(std::string(VELDRIX_SOURCE_DIR) + "/samples/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string days(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "wait 86400000\n";
    return text;
}

class LongWait : public vtest::Context {};

TEST_F(LongWait, DaysOfWaitingEndAsTheRunWould) {
    const std::string hold = days(1000);
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> args;
        const char* err;        // standard error, whole
        const char* state;      // lines of the state report
        const char* same_shot;  // a shot taken after the waits, as the one before
        bool prints = false;    // the page reached the printer file
    };
    const std::string file = "measurements.txt";
    const Case cases[] = {
        {"in the main loop",
         "idle\nshot before.png\n" + hold + "shot after.png\n",
         {file},
         "",
         "main_loop 1\nsave_chain_length 1\nsave_chain_base_is_graph 1\nraw_values 240\n",
         "after.png"},
        {"in a menu held open",
         "idle\nmove 80 13\nidle\nshot before.png\n" + hold + "shot after.png\n",
         {file},
         "",
         "main_loop 1\nsave_chain_length 1\nsave_chain_base_is_graph 1\nraw_values 240\n",
         "after.png"},
        {"in a dialog, then its file read",
         "idle\n" + choose(File::FileName) + kDialogOpen + "type counts.txt\n" + hold +
             "key Esc\nidle\n",
         {},
         "",
         "main_loop 1\nsave_chain_length 1\nsave_chain_base_is_graph 1\nraw_values 6\n",
         nullptr},
        {"in a message box, then acknowledged",
         "idle\n" + choose(File::FileName) + kDialogOpen + "type nothing.dat\nkey Esc\nidle\n" +
             "shot before.png\n" + hold + "shot after.png\nclick 320 115\nidle\n",
         {},
         "veldrix: File nothing.dat not found.\n",
         "main_loop 1\nsave_chain_length 1\nsave_chain_base_is_graph 1\nraw_values 0\n",
         "after.png"},
        {"in the keyboard's main loop",
         "idle\nshot before.png\n" + hold + "shot after.png\n",
         {"--no-mouse", file},
         "",
         "main_loop 1\nsave_chain_length 1\nsave_chain_base_is_graph 1\nraw_values 240\n",
         "after.png"},
        {"after a print",
         "idle\n" + abuse::printer_type("hplasjet") + choose(File::Print) + hold + "idle\n",
         {file},
         "",
         "main_loop 1\nsave_chain_length 1\nsave_chain_base_is_graph 1\nraw_values 240\n",
         nullptr,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request;
        request.script = c.script;
        request.args = {"--headless", "--script",  "script.txt", "--state-report",
                        "state.txt",  "--printer", "page.prn"};
        request.args.insert(request.args.end(), c.args.begin(), c.args.end());
        request.files = {{file, sample(file)}, {"counts.txt", "1\n2\n2\n3\n3\n3\n"}};
        request.time_limit_s = kLimitS;
        const vtest::BinaryRun run = vtest::run_binary(request);
        EXPECT_FALSE(run.timed_out) << "the days of waiting were run turn by turn";
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_EQ(run.err, c.err);
        const std::string state = run.file("state.txt");
        EXPECT_EQ(state.rfind(c.state, 0), 0u) << state;
        EXPECT_EQ(!run.file("page.prn").empty(), c.prints);
        if (c.same_shot != nullptr) {
            EXPECT_TRUE(run.has_file("before.png"));
            EXPECT_EQ(run.file(c.same_shot), run.file("before.png")) << "waiting changed nothing";
        }
    }
}

}  // namespace

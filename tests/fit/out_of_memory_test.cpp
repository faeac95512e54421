// veldrix-fit when memory runs out: each allocation of the program fails in
// turn (the machine's allocation hook, in process), and each session either
// gives the report and the picture of a session with memory enough, or
// ends with std::bad_alloc, which the program turns into "veldrix-fit: out
// of memory" and status 1; the picture of before then stays at its name,
// and no temporary file is left beside it.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "host/fit/fit_options.h"
#include "host/fit/fit_session.h"
#include "host/fit/report_format.h"
#include "machine/memory.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/hostile.h"

namespace {

// More allocations than a session here makes.
constexpr long kMostAllocations = 20000;
const char* const kOldPicture = "the picture of an earlier run";

struct Session {
    bool ended = false;  // std::bad_alloc
    bool failure_came = false;
    int status = -1;
    std::string report;
    std::string picture;
    std::vector<std::string> names;
};

class FitOutOfMemory : public vtest::Context {};

TEST_F(FitOutOfMemory, EachAllocationThatFailsEndsTheReportOrChangesNothingInIt) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // before the file
        std::string data;
    };
    std::string skewed;
    for (int i = 1; i <= 200; ++i) skewed += std::to_string((i * 37) % 201 + 0.25) + "\n";
    const Case cases[] = {
        {"every fit and the picture", {"--png", "out.png"}, skewed},
        {"a discrete histogram with a manual scale",
         {"--discrete", "--scale", "-5", "250", "--dist", "poisson,geometric,binomial", "--png",
          "out.png"},
         skewed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::TempDir dir("veldrix-fit-memory");
        vtest::put_contents(dir.path() / "d.txt", c.data);
        std::vector<std::string> args = c.args;
        for (std::string& a : args) {
            if (a == "out.png") a = dir / "out.png";
        }
        args.push_back(dir / "d.txt");
        vfit::FitOptions options;
        std::string error;
        ASSERT_TRUE(vfit::parse_fit_command_line(args, &options, &error)) << error;

        auto session = [&](long fail_at) {
            vtest::put_contents(dir.path() / "out.png", kOldPicture);
            vtest::release_data();
            vtest::boot("", /*mouse=*/false);
            Session s;
            const vfit::SessionHooks hooks;
            vfit::Report report;
            std::string why;
            machine::mem_fail_after(fail_at);
            try {
                s.status = vfit::run_session(options, hooks, &report, &why);
            } catch (const std::bad_alloc&) {
                s.ended = true;
            }
            s.failure_came = fail_at >= 0 && !machine::mem_failure_pending();
            machine::mem_fail_after(-1);
            if (!s.ended) s.report = vfit::format_report(report, vfit::Format::Json) + why;
            s.picture = vtest::contents(dir.path() / "out.png");
            s.names = vtest::names_in(dir.path());
            return s;
        };

        const Session reference = session(-1);
        ASSERT_FALSE(reference.ended);
        ASSERT_EQ(reference.status, 0) << reference.report;
        ASSERT_NE(reference.picture, kOldPicture);
        const std::vector<std::string> names = {"d.txt", "out.png"};
        ASSERT_EQ(reference.names, names);
        int ended = 0;
        int completed = 0;
        for (long n = 0; n < kMostAllocations; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
            const Session s = session(n);
            if (!s.failure_came) break;
            EXPECT_EQ(s.names, names) << "no temporary file is left";
            if (s.ended) {
                ++ended;
                EXPECT_EQ(s.picture, kOldPicture) << "the picture of before stays";
            } else {
                ++completed;
                EXPECT_EQ(s.status, reference.status);
                EXPECT_EQ(s.report, reference.report);
                EXPECT_EQ(s.picture, reference.picture);
            }
        }
        EXPECT_GT(ended, 0);
        std::printf("[   ROWS   ] %s: %d ended, %d completed\n", c.what, ended, completed);
    }
    vtest::boot();
}

}  // namespace

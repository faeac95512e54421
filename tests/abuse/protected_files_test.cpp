// The real programs and the files a user keeps: a file the user took the
// write permission from stays as it is, a link to a printer file not there
// yet is written through, a printer file that another took the place of is
// never overwritten by a later page, a print that fails says why and ends
// the run with status 3, and the viewer leaves the old set of pictures or
// the new one, never some of each.
//
// The kernel refuses a protected file only to a user other than root, so
// when the tests run as root the programs run as an unprivileged user who
// owns their working folder.  Failing writes go only to devices and small
// disks made in the run's own folder.

#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "abuse/live_run.h"
#include "support/context.h"
#include "support/hostile.h"
#include "support/screen.h"

namespace {

namespace fs = std::filesystem;
using abuse::choose;
using abuse::expect_outcome;
using abuse::LiveRun;
using abuse::Outcome;
using abuse::print_and_look;

constexpr int kLimitS = 120;
const char* const kPageBefore = "the page printed before";
// One whole Epson page: ESC 3 24, 80 bands of ESC K 94 1, 350 columns, 10
// and 13, then a form feed.
constexpr size_t kEpsonPage = 3 + 80 * (4 + 350 + 2) + 1;
// A blank Epson page as the viewer reads it: the set-up, then a form feed.
const char* const kBlankPage = "\x1b\x33\x18\x0c";

// Whom the programs run as: root may write any file (as root's shell may),
// so a user who may not is needed to see the kernel refuse.
int user_who_may_not_write() {
    if (::geteuid() != 0) return -1;
    const passwd* nobody = ::getpwnam("nobody");
    return nobody != nullptr ? static_cast<int>(nobody->pw_uid) : 65534;
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

vtest::RunRequest request_for(const std::string& binary, const std::string& script,
                              std::vector<std::string> args) {
    vtest::RunRequest request;
    request.binary = binary;
    if (binary.empty()) {
        request.args = {"--headless", "--script", "script.txt"};
        request.script = script;
    }
    request.args.insert(request.args.end(), args.begin(), args.end());
    return request;
}

class ProtectedFiles : public vtest::Context {};

TEST_F(ProtectedFiles, AFileTheUserMayNotWriteStaysAsItWas) {
    const std::string veldrix;  // the default binary
    const std::string fit = VELDRIX_FIT_BINARY;
    const std::string viewer = VELDRIX_PRINT2PNG;
    struct Case {
        const char* what;
        std::string binary;
        std::string script;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> protect;  // made 0444
        // Links laid beside the files: name, where it points.
        std::vector<std::pair<std::string, std::string>> links;
        Outcome outcome;
    };
    const std::vector<std::string> blank_pages = {"out-2.png", "out.png", "stream.prn"};
    const Case cases[] = {
        {"a printer file",
         veldrix,
         print_and_look(),
         {"--printer", "page.prn"},
         {{"page.prn", kPageBefore}},
         {"page.prn"},
         {},
         {3,
          "veldrix: Can't open printer file page.prn: Permission denied.",
          "Can't open printer file page.prn: Permission denied.",
          {"box.png", "page.prn"}}},
        {"a printer file that a link leads to",
         veldrix,
         print_and_look(),
         {"--printer", "printer"},
         {{"page.prn", kPageBefore}},
         {"page.prn"},
         {{"printer", "page.prn"}},
         {3,
          "",
          "Can't open printer file printer: Permission denied.",
          {"box.png", "page.prn", "printer"}}},
        {"a printer file the user may write is replaced",
         veldrix,
         print_and_look(),
         {"--printer", "page.prn"},
         {{"page.prn", kPageBefore}},
         {},
         {},
         {255, "", "", {"box.png", "page.prn"}}},
        {"a screenshot",
         veldrix,
         "idle\nshot old.png\nshot ready.png\n",
         {},
         {{"old.png", "an older picture"}},
         {"old.png"},
         {},
         {3,
          "veldrix: script line 2: cannot write old.png: Permission denied",
          "",
          {"old.png", "ready.png"}}},
        {"the state report",
         veldrix,
         "idle\n",
         {"--state-report", "state.txt"},
         {{"state.txt", "an older report"}},
         {"state.txt"},
         {},
         {3,
          "veldrix: cannot write the state report state.txt: Permission denied",
          "",
          {"state.txt"}}},
        {"the picture of veldrix-fit",
         fit,
         "",
         {"--png", "out.png", "data.txt"},
         {{"data.txt", "1\n2\n2\n3\n3\n3\n4\n4\n5\n"}, {"out.png", "an older picture"}},
         {"out.png"},
         {},
         {1, "cannot write the picture out.png", "", {"data.txt", "out.png"}}},
        {"the second page of the viewer",
         viewer,
         "",
         {"stream.prn", "out.png"},
         {{"stream.prn", std::string(kBlankPage) + kBlankPage},
          {"out.png", "old page 1"},
          {"out-2.png", "old page 2"}},
         {"out-2.png"},
         {},
         {1, "veldrix-print2png: cannot write out-2.png: Permission denied", "", blank_pages}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request = request_for(c.binary, c.script, c.args);
        request.files = c.files;
        request.run_as_uid = user_who_may_not_write();
        LiveRun run(request);
        ASSERT_FALSE(run.dir().empty());
        for (const std::string& name : c.protect) {
            ASSERT_EQ(::chmod((run.dir() / name).c_str(), 0444), 0);
        }
        for (const auto& [name, to] : c.links) fs::create_symlink(to, run.dir() / name);
        ASSERT_TRUE(run.start());
        expect_outcome(run, c.outcome);
        for (const auto& [name, bytes] : c.files) {
            const bool kept =
                std::find(c.protect.begin(), c.protect.end(), name) != c.protect.end();
            if (kept) {
                EXPECT_EQ(vtest::contents(run.dir() / name), bytes) << name;
                EXPECT_EQ(mode_of(run.dir() / name), 0444u) << name;
            }
        }
        for (const auto& [name, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(run.dir() / name)) << "the link " << name << " stays";
        }
        if (c.protect.empty() && c.binary.empty()) {
            EXPECT_EQ(vtest::contents(run.dir() / "page.prn").size(), kEpsonPage);
        }
        if (c.binary == viewer) {
            EXPECT_EQ(vtest::contents(run.dir() / "out.png"), "old page 1")
                << "the first page waits for the second, which failed";
        }
    }
}

TEST_F(ProtectedFiles, APrinterLinkToNothingYetIsWrittenThrough) {
    struct Case {
        const char* what;
        const char* to;    // where the printer path, a link, points
        const char* made;  // the printer file made there; none: nothing
        Outcome outcome;
    };
    const Case cases[] = {
        {"a file beside the link",
         "page.prn",
         "page.prn",
         {255, "", "", {"box.png", "out", "page.prn", "printer"}}},
        {"a file in another folder",
         "out/page.prn",
         "out/page.prn",
         {255, "", "", {"box.png", "out", "printer"}}},
        {"a file in a folder that does not exist",
         "none/page.prn",
         nullptr,
         {3,
          "",
          "Can't open printer file printer: No such file or directory.",
          {"box.png", "out", "printer"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request = request_for("", print_and_look(), {"--printer", "printer"});
        LiveRun run(request);
        ASSERT_FALSE(run.dir().empty());
        fs::create_directory(run.dir() / "out");
        fs::create_symlink(c.to, run.dir() / "printer");
        ASSERT_TRUE(run.start());
        expect_outcome(run, c.outcome);
        EXPECT_TRUE(fs::is_symlink(run.dir() / "printer")) << "the link stays";
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(run.dir() / "printer", ec).string(), c.to);
        if (c.made != nullptr) {
            EXPECT_EQ(vtest::contents(run.dir() / c.made).size(), kEpsonPage);
        }
        EXPECT_EQ(vtest::names_in(run.dir() / "out"),
                  c.made != nullptr && std::string(c.made).rfind("out/", 0) == 0
                      ? std::vector<std::string>{"page.prn"}
                      : std::vector<std::string>{});
    }
}

// Starts the run and stops it (SIGSTOP) once the file of its second page
// is begun: the second file whose name begins with `prefix` appears in its
// folder.  True when it was stopped before that page took the printer
// file's place (the file then still holds one page).
bool start_and_stop_at_second_page(LiveRun& run, const std::string& prefix) {
    if (abuse::start_and_stop_at_creation(run, prefix, 2, kLimitS).empty()) return false;
    if (vtest::contents(run.dir() / "page.prn").size() == kEpsonPage) return true;
    ::kill(run.pid(), SIGCONT);
    return false;
}

TEST_F(ProtectedFiles, ALaterPageNeverOverwritesAFileInThePrinterFilesPlace) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> meddle;
        Outcome outcome;
        const char* left;  // what page.prn holds afterwards; none: nothing
    };
    const char* const theirs = "someone else's file";
    const Case cases[] = {
        {"the printer file removed",
         [](const fs::path& dir) { fs::remove(dir / "page.prn"); },
         {3,
          "",
          "Can't write printer file page.prn: it was removed after the last page.",
          {"box.png"}},
         nullptr},
        {"another file in its place",
         [theirs](const fs::path& dir) {
             vtest::put_contents(dir / "theirs", theirs);
             fs::rename(dir / "theirs", dir / "page.prn");
         },
         {3,
          "",
          "Can't write printer file page.prn: another file took its place after the last page.",
          {"box.png", "page.prn"}},
         theirs},
        {"nothing done to it",
         [](const fs::path&) {},
         {255, "", "", {"box.png", "page.prn"}},
         nullptr},
    };
    // Two pages, then a look at the box that the second may bring.
    const std::string script = "idle\n" + abuse::printer_type("epson") + choose(File::Print) +
                               "idle\n" + choose(File::Print) +
                               "idle\nshot box.png\nclick 300 110\nidle\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vtest::RunRequest request = request_for("", script, {"--printer", "page.prn"});
        // The second page is caught while it is sent; tried again when it
        // was done before the program stopped.
        std::unique_ptr<LiveRun> run;
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            run = std::make_unique<LiveRun>(request);
            caught = start_and_stop_at_second_page(*run, ".page.prn.");
        }
        ASSERT_TRUE(caught) << "the program was never stopped in the middle of its second page";
        c.meddle(run->dir());
        ::kill(run->pid(), SIGCONT);
        expect_outcome(*run, c.outcome);
        if (c.left != nullptr) {
            EXPECT_EQ(run->file("page.prn"), c.left);
        } else if (c.outcome.status == 255) {
            EXPECT_EQ(run->file("page.prn").size(), 2 * kEpsonPage) << "both pages";
        } else {
            EXPECT_FALSE(fs::exists(run->dir() / "page.prn"));
        }
    }
}

TEST_F(ProtectedFiles, AFailedPrintSaysWhyAndEndsWithStatus3) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Lays out the run's folder; false with *skip when this machine
        // cannot make the row.
        std::function<bool(const fs::path& dir, std::string* skip)> setup;
        long long file_size_limit;
        Outcome outcome;
        const char* left;  // what page.prn holds afterwards; none: not looked at
    };
    auto old_page = [](const fs::path& dir, std::string*) {
        vtest::put_contents(dir / "page.prn", kPageBefore);
        return true;
    };
    const Case cases[] = {
        {"a folder that does not exist",
         {"--printer", "none/page.prn"},
         [](const fs::path&, std::string*) { return true; },
         -1,
         {3,
          "veldrix: Can't open printer file none/page.prn: No such file or directory.",
          "Can't open printer file none/page.prn: No such file or directory.",
          {"box.png"}},
         nullptr},
        {"a folder as the printer file",
         {"--printer", "folder"},
         [](const fs::path& dir, std::string*) { return fs::create_directory(dir / "folder"); },
         -1,
         {3,
          "veldrix: Can't open printer file folder: Is a directory.",
          "Can't open printer file folder: Is a directory.",
          {"box.png", "folder"}},
         nullptr},
        {"a full device",
         {"--printer", "lpt"},
         [](const fs::path& dir, std::string* skip) {
             return vtest::make_full_device((dir / "lpt").string(), skip);
         },
         -1,
         {3,
          "veldrix: Can't write printer file lpt: No space left on device.",
          "Can't write printer file lpt: No space left on device.",
          {"box.png", "lpt"}},
         nullptr},
        {"a limit on the file size",
         {"--printer", "page.prn"},
         old_page,
         20000,
         {3,
          "veldrix: Can't write printer file page.prn: File too large.",
          "Can't write printer file page.prn: File too large.",
          {"box.png", "page.prn"}},
         kPageBefore},
        {"a print that succeeds",
         {"--printer", "page.prn"},
         old_page,
         -1,
         {255, "", "", {"box.png", "page.prn"}},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request = request_for("", print_and_look(), c.args);
        request.file_size_limit = c.file_size_limit;
        LiveRun run(request);
        ASSERT_FALSE(run.dir().empty());
        std::string skip;
        if (!c.setup(run.dir(), &skip)) {
            std::printf("[  ROW SKIP ] %s: %s\n", c.what, skip.c_str());
            continue;
        }
        ASSERT_TRUE(run.start());
        expect_outcome(run, c.outcome);
        if (c.left != nullptr) {
            EXPECT_EQ(run.file("page.prn"), c.left);
        }
        if (c.outcome.status == 255) {
            EXPECT_EQ(run.file("page.prn").size(), kEpsonPage);
        }
        if (c.args[1] == "lpt") {
            EXPECT_TRUE(vtest::is_character_device((run.dir() / "lpt").string()))
                << "the device stays";
        }
    }
}

TEST_F(ProtectedFiles, TheViewerLeavesTheOldPagesOrTheNewNeverSomeOfEach) {
    const std::string three_pages = std::string(kBlankPage) + kBlankPage + kBlankPage;
    const std::vector<std::string> old_pages = {"old page 1", "old page 2", "old page 3"};
    const std::vector<std::string> pages = {"out.png", "out-2.png", "out-3.png"};
    struct Case {
        const char* what;
        // Lays out the folder of the pictures (the old set is there
        // already); false with *skip when this machine cannot make the row.
        std::function<bool(const fs::path& out, std::string* skip)> setup;
        size_t disk_bytes;  // the pictures' folder a small disk of this size
        int status;
        const char* says;
        bool replaced;  // the new set stands, else the old one
    };
    const Case cases[] = {
        {"every page can be written", [](const fs::path&, std::string*) { return true; }, 0, 0, "",
         true},
        {"the third page a full device",
         [](const fs::path& out, std::string* skip) {
             fs::remove(out / "out-3.png");
             // Any user may write the device, as any may write the
             // machine's own.
             return vtest::make_full_device((out / "out-3.png").string(), skip) &&
                    ::chmod((out / "out-3.png").c_str(), 0666) == 0;
         },
         0, 1, "cannot write out/out-3.png: No space left on device", false},
        {"the third page protected",
         [](const fs::path& out, std::string*) {
             return ::chmod((out / "out-3.png").c_str(), 0444) == 0;
         },
         0, 1, "cannot write out/out-3.png: Permission denied", false},
        {"the second page a folder",
         [](const fs::path& out, std::string*) {
             fs::remove(out / "out-2.png");
             return fs::create_directory(out / "out-2.png");
         },
         0, 1, "cannot write out/out-2.png: Is a directory", false},
        // The old pages and two new ones fill the disk: a block each.
        {"a disk that holds only two of the new pages",
         [](const fs::path&, std::string*) { return true; }, 5 * 4096, 1,
         "cannot write out/out-3.png: No space left on device", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request =
            request_for(VELDRIX_PRINT2PNG, "", {"stream.prn", "out/out.png"});
        request.files = {{"stream.prn", three_pages}};
        request.run_as_uid = c.disk_bytes > 0 ? -1 : user_who_may_not_write();
        LiveRun run(request);
        ASSERT_FALSE(run.dir().empty());
        const fs::path out = run.dir() / "out";
        std::unique_ptr<vtest::SmallDisk> disk;
        if (c.disk_bytes > 0) {
            disk = std::make_unique<vtest::SmallDisk>(out.string(), c.disk_bytes);
            if (!disk->ok()) {
                std::printf("[  ROW SKIP ] %s: %s\n", c.what, disk->why().c_str());
                continue;
            }
        } else {
            fs::create_directory(out);
        }
        for (size_t i = 0; i < pages.size(); ++i) vtest::put_contents(out / pages[i], old_pages[i]);
        if (request.run_as_uid >= 0) {
            const passwd* user = ::getpwuid(static_cast<uid_t>(request.run_as_uid));
            const gid_t gid =
                user != nullptr ? user->pw_gid : static_cast<gid_t>(request.run_as_uid);
            ASSERT_EQ(::chown(out.c_str(), static_cast<uid_t>(request.run_as_uid), gid), 0);
            for (const std::string& page : pages) {
                ASSERT_EQ(
                    ::chown((out / page).c_str(), static_cast<uid_t>(request.run_as_uid), gid), 0);
            }
        }
        std::string skip;
        if (!c.setup(out, &skip)) {
            std::printf("[  ROW SKIP ] %s: %s\n", c.what, skip.c_str());
            continue;
        }
        const std::vector<std::string> names_before = vtest::names_in(out);
        ASSERT_TRUE(run.start());
        EXPECT_EQ(run.wait_exit(kLimitS), c.status) << run.err();
        EXPECT_FALSE(run.timed_out()) << "the viewer hung";
        if (*c.says != '\0') {
            EXPECT_NE(run.err().find(c.says), std::string::npos) << run.err();
        }
        EXPECT_EQ(vtest::names_in(out), names_before) << "no temporary file is left";
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(pages[i]);
            const fs::path page = out / pages[i];
            if (!fs::is_regular_file(page)) continue;  // the row's device or folder
            const std::string now = vtest::contents(page);
            if (c.replaced) {
                EXPECT_EQ(now.substr(0, 4), "\x89PNG") << "a picture of the new stream";
            } else {
                EXPECT_EQ(now, old_pages[i]) << "the old page";
            }
        }
    }
}

}  // namespace

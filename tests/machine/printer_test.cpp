// The printer port: bytes reach the file unchanged and only as whole pages,
// failures are reported and leave what stood at the printer path.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/machine_test.h"
#include "support/hostile.h"

namespace {

namespace fs = std::filesystem;

// Each test prints into a folder of its own, and the printer state, which outlives a test, is put
// back afterwards.
class PrinterTest : public machine_test::MachineTest {
  protected:
    // The base class runs first because it resets the machine; the path saved here is thus the one
    // that stands after the reset.
    void SetUp() override {
        MachineTest::SetUp();
        // The process number and the test's name keep runs side by side apart: process 4242 in the
        // test CaptureKeepsTheStreamInMemory uses
        // "veldrix-printer-4242-CaptureKeepsTheStreamInMemory".
        dir_ = fs::temp_directory_path() /
               ("veldrix-printer-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        saved_path_ = machine::printer_path();
    }
    // The order matters: the printer is closed and led back to its saved path before the folder
    // goes, and a pending error is taken so that it does not turn up in the next test.
    void TearDown() override {
        machine::printer_close();
        machine::printer_set_path(saved_path_);
        (void)machine::printer_take_error();
        std::error_code ignored;
        // With the error_code form a folder that cannot be removed does not throw out of the
        // teardown.
        fs::remove_all(dir_, ignored);
        MachineTest::TearDown();
    }
    // Reads in binary, so no byte is translated. A missing file reads as "", the same as an empty
    // one, so tests that care ask fs::exists as well.
    static std::string contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
    // The printer path to restore in TearDown.
    std::string saved_path_;
};

TEST_F(PrinterTest, BytesPassToTheFileUnchanged) {
    const fs::path file = dir_ / "out.prn";
    machine::printer_set_path(file.string());
    EXPECT_EQ(machine::printer_path(), file.string());
    // Nothing is created before the first byte.
    EXPECT_FALSE(fs::exists(file));
    // The length is given because the text holds a zero byte, where a plain C string would end:
    // six bytes up to "R", then seven more make 13.
    const std::string stream("\x1B*t75R\0\n\r\r\n\xFF\x1A", 13);
    // Zero, line feed and carriage return sent one at a time: the bytes that string handling or
    // text mode would cut off or change.
    EXPECT_TRUE(machine::printer_put(0));
    EXPECT_TRUE(machine::printer_put(10));
    EXPECT_TRUE(machine::printer_put(13));
    EXPECT_TRUE(machine::printer_write(stream.data(), stream.size()));
    EXPECT_TRUE(machine::printer_flush());
    // The three single bytes come first, then the block, so both ways of sending feed one stream
    // in order.
    EXPECT_EQ(contents(file), std::string("\0\n\r", 3) + stream);
    machine::printer_close();
    // Closing after a flush adds nothing, no trailing byte or page end.
    EXPECT_EQ(contents(file), std::string("\0\n\r", 3) + stream);
    EXPECT_EQ(machine::printer_take_error(), "");
}

TEST_F(PrinterTest, AnUnwritablePathReportsAnError) {
    const fs::path cases[] = {
        dir_ / "no-such-folder" / "out.prn",  // a folder that does not exist
        dir_,                                 // a folder, not a file
    };
    for (const fs::path& path : cases) {
        SCOPED_TRACE(path.string());
        machine::printer_set_path(path.string());
        // Asking whether the printer is ready already tries the path; the byte sent afterwards
        // must fail as well, not vanish quietly.
        EXPECT_FALSE(machine::printer_ready());
        EXPECT_FALSE(machine::printer_put(27));
        const std::string error = machine::printer_take_error();
        EXPECT_NE(error, "");
        // The message has to carry the full path, so the user can tell which printer setting is
        // wrong.
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        // Taken once, the error is gone.
        EXPECT_EQ(machine::printer_take_error(), "");
    }
}

// Runs short scripts of printer calls and compares the file after every step, so a page that shows
// up too early is caught at the step where it happens.
TEST_F(PrinterTest, APrinterFileChangesOnlyWithAWholePage) {
    // Each step, then what the printer file holds (none: it does not exist).
    enum Op { Write, Flush, Close, Terminate, NewPath };
    struct Step {
        Op op;
        std::string bytes;
        // What the file holds right after the step; null means that it must not exist.
        const char* holds;
    };
    struct Case {
        const char* what;
        const char* before;  // the file before the run, none: no file
        std::vector<Step> steps;
    };
    // In the second row "two" and "more" leave the file at "one", and the flush then adds both at
    // once to give "onetwomore". In the other rows "half" never reaches the file, however the run
    // ends.
    const Case cases[] = {
        {"the first page replaces an older file",
         "old page",
         {{Write, "one", "old page"}, {Flush, "", "one"}}},
        {"a second page follows the first",
         nullptr,
         {{Write, "one", nullptr},
          {Flush, "", "one"},
          {Write, "two", "one"},
          {Write, "more", "one"},
          {Flush, "", "onetwomore"}}},
        {"an unfinished page is dropped at the end",
         nullptr,
         {{Write, "one", nullptr}, {Flush, "", "one"}, {Write, "half", "one"}, {Close, "", "one"}}},
        {"and when the program ends",
         "old page",
         {{Write, "half", "old page"}, {Terminate, "", "old page"}}},
        {"and when the printer file changes",
         nullptr,
         {{Write, "one", nullptr},
          {Flush, "", "one"},
          {Write, "half", "one"},
          {NewPath, "", "one"}}},
    };
    const fs::path file = dir_ / "out.prn";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before has closed the printer, so no page is pending when its file is removed.
        fs::remove(file);
        if (c.before != nullptr) vtest::put_contents(file, c.before);
        machine::printer_set_path(file.string());
        for (const Step& step : c.steps) {
            switch (step.op) {
                case Write:
                    EXPECT_TRUE(machine::printer_write(step.bytes.data(), step.bytes.size()));
                    break;
                case Flush:
                    EXPECT_TRUE(machine::printer_flush());
                    break;
                case Close:
                    machine::printer_close();
                    break;
                case Terminate:
                    // Here terminate throws Terminated instead of ending the process, so the test
                    // can go on and look at the file after the unfinished page was dropped.
                    EXPECT_THROW(machine::terminate(255), machine::Terminated);
                    break;
                case NewPath:
                    // Leaving the path drops the page begun for it: "half" goes neither to the old
                    // file nor to the new one.
                    machine::printer_set_path((dir_ / "other.prn").string());
                    break;
            }
            EXPECT_EQ(fs::exists(file), step.holds != nullptr);
            if (step.holds != nullptr) {
                EXPECT_EQ(contents(file), step.holds);
            }
        }
        machine::printer_close();
        // Leads the printer back, since the last row left it at "other.prn". The error is taken
        // only after the close, so a failure in closing would show too.
        machine::printer_set_path(file.string());
        EXPECT_EQ(machine::printer_take_error(), "");
        // The folder may hold the printer file and nothing else. This also shows that "other.prn"
        // is not created merely by being named, since no byte was sent to it.
        EXPECT_EQ(vtest::names_in(dir_).size(), fs::exists(file) ? 1u : 0u)
            << "no temporary file is left beside the printer file";
    }
}

// Sends a 64 KiB page to targets that cannot take it and compares the target and its folder before
// and after.
TEST_F(PrinterTest, AFailedPageLeavesWhatStoodAtThePrinterPath) {
    struct Case {
        const char* what;
        // Makes what stands at the printer path; "" with *skip when it
        // cannot be made here.
        std::function<std::string(std::string* skip)> make;
        // The expected answer of printer_ready. The full device and the full disk open and fail
        // only once bytes are sent; the pipe without a reader fails at the opening.
        bool opens;
    };
    // Kept outside the row's function because the disk must stay mounted while the page is sent
    // and the checks run, after `make` has returned.
    std::unique_ptr<vtest::SmallDisk> disk;
    const Case cases[] = {
        {"a full device",
         [&](std::string* skip) {
             const std::string name = (dir_ / "full").string();
             return vtest::make_full_device(name, skip) ? name : "";
         },
         true},
        {"a pipe that nobody reads",
         [&](std::string* skip) {
             const std::string name = (dir_ / "pipe").string();
             return vtest::make_pipe(name, skip) ? name : "";
         },
         false},
        {"a full disk under a page printed before",
         [&](std::string* skip) {
             // The page is four times as large as this disk, and the page printed before takes up
             // part of it as well.
             disk = std::make_unique<vtest::SmallDisk>((dir_ / "disk").string(), 16 << 10);
             if (!disk->ok()) {
                 *skip = disk->why();
                 return std::string();
             }
             vtest::put_contents(dir_ / "disk/page.prn", "the page before");
             return (dir_ / "disk/page.prn").string();
         },
         true},
    };
    // Saved and restored by hand around the loop; 200 ms keeps a target that takes nothing from
    // holding up the test.
    const int saved_wait = machine::device_wait_ms();
    machine::set_device_wait_ms(200);
    const std::string page(64 << 10, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string skip;
        const std::string name = c.make(&skip);
        if (name.empty()) {
            std::printf("[  ROW SKIP ] %s: %s\n", c.what, skip.c_str());
            continue;
        }
        // Listed after `make`, so what the row itself laid out is part of the comparison.
        const std::vector<std::string> names_before = vtest::names_in(fs::path(name).parent_path());
        // Devices and pipes are not read, since such a read may block or never end. The empty
        // string then marks them below; the file on the small disk is never empty at this point.
        const std::string before =
            vtest::is_character_device(name) || vtest::is_pipe(name) ? "" : vtest::contents(name);
        machine::printer_set_path(name);
        EXPECT_EQ(machine::printer_ready(), c.opens);
        bool ok = machine::printer_write(page.data(), page.size());
        // The flush stands first in the expression, so it runs even after a failed write. Only the
        // two together must fail, because the write may merely hold the bytes back.
        ok = machine::printer_flush() && ok;
        EXPECT_FALSE(ok);
        const std::string error = machine::printer_take_error();
        EXPECT_NE(error.find(name), std::string::npos) << error;
        machine::printer_close();
        // No temporary file may remain beside the target, and the target itself must still be
        // there.
        EXPECT_EQ(vtest::names_in(fs::path(name).parent_path()), names_before);
        if (before.empty()) {
            EXPECT_TRUE(vtest::is_character_device(name) || vtest::is_pipe(name))
                << "the device stays";
        } else {
            EXPECT_EQ(vtest::contents(name), before);
        }
        // Moves the printer off the row's name before the next row is laid out or the disk is
        // dropped.
        machine::printer_set_path((dir_ / "unused.prn").string());
    }
    machine::set_device_wait_ms(saved_wait);
    // The disk goes here, before TearDown removes the folder it is mounted in.
    disk.reset();
}

// Each row prints "one", disturbs the name, prints "two", and after the damage is mended prints
// "three".
TEST_F(PrinterTest, ALaterPageGoesOnlyWhereTheFirstWent) {
    // Between the first page and the second, or while the second is sent,
    // something happens to the printer file's name; the second page then
    // fails and leaves what stands at the name.  The third starts the file
    // afresh when the name no longer led to the run's file, and follows the
    // first page when it still did.
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> meddle;
        bool before_second;  // else in the middle of it
        // FILE stands for the printer path, filled in at run time. Null means that the second page
        // goes through without an error.
        const char* says;    // in the error, after the file's name
        const char* left;    // what the name holds afterwards; none: nothing
        // Tells a new start from a continued run: "three" alone means that the earlier pages were
        // not carried over.
        const char* next;    // and after a third page
    };
    // After a removal the third page starts afresh and gives "three". After lost permission the
    // name still leads to the run's file, so the third page follows the first: "onethree", without
    // the failed "two".
    const Case cases[] = {
        {"nothing happens", [](const fs::path&) {}, true, nullptr, "onetwo", "onetwothree"},
        {"the file is removed", [](const fs::path& file) { fs::remove(file); }, true,
         "cannot open printer file FILE: it was removed after the last page", nullptr, "three"},
        {"another file takes its place",
         [](const fs::path& file) {
             // The new file is made while the old one still exists and is then renamed over it, so
             // the two are distinct files to the system, not one file with changed contents.
             vtest::put_contents(file.string() + ".new", "someone else's");
             fs::rename(file.string() + ".new", file);
         },
         true, "cannot open printer file FILE: another file took its place after the last page",
         "someone else's", "three"},
        {"another file takes its place while the page is sent",
         [](const fs::path& file) {
             // Here the old file goes first and the new one is made under the free name, while
             // "two" has been sent but not flushed.
             fs::remove(file);
             vtest::put_contents(file, "someone else's");
         },
         false, "cannot write printer file FILE: another file took its place after the last page",
         "someone else's", "three"},
        {"its write permission is taken away (as root may still write it, only for others)",
         [](const fs::path& file) { fs::permissions(file, fs::perms::owner_read); }, true,
         ::geteuid() == 0 ? nullptr : "cannot open printer file FILE: Permission denied",
         ::geteuid() == 0 ? "onetwo" : "one", ::geteuid() == 0 ? "onetwothree" : "onethree"},
    };
    const fs::path file = dir_ / "out.prn";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        machine::printer_set_path(file.string());
        ASSERT_TRUE(machine::printer_write("one", 3));
        ASSERT_TRUE(machine::printer_flush());
        // Meddling before the write makes the page fail at its opening ("cannot open"); meddling
        // between write and flush makes it fail at its end ("cannot write").
        if (c.before_second) c.meddle(file);
        bool ok = machine::printer_write("two", 3);
        if (!c.before_second) c.meddle(file);
        // The flush runs even when the write has failed, so the page is ended in every row.
        ok = machine::printer_flush() && ok;
        EXPECT_EQ(ok, c.says == nullptr);
        std::string says = c.says == nullptr ? "" : c.says;
        // The search minds upper and lower case, so it passes over the word "file" in the message
        // and finds the four letters of FILE.
        if (!says.empty()) says.replace(says.find("FILE"), 4, file.string());
        // The whole text is compared, and taking it clears the error before the third page.
        EXPECT_EQ(machine::printer_take_error(), says);
        EXPECT_EQ(fs::exists(file), c.left != nullptr);
        if (c.left != nullptr) {
            EXPECT_EQ(contents(file), c.left);
        }
        EXPECT_EQ(vtest::names_in(dir_).size(), c.left != nullptr ? 1u : 0u)
            << "no temporary file is left beside the printer file";
        // The user mends what they did.
        if (fs::exists(file)) fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        // Must succeed in every row: a failed second page does not leave the printer stuck.
        ASSERT_TRUE(machine::printer_write("three", 5));
        ASSERT_TRUE(machine::printer_flush());
        EXPECT_EQ(contents(file), c.next);
        // Ends the run, so the next row's "one" starts a new file and is not taken as a further
        // page of this one.
        machine::printer_close();
    }
}

// The printer path is itself a link. The page has to land where it points, and the link must
// survive.
TEST_F(PrinterTest, ALinkToNothingYetIsWrittenThrough) {
    struct Case {
        const char* what;
        const char* to;      // where the link points
        const char* made;    // the file made there; none: nothing
        const char* reason;  // the error's reason; none: no error
    };
    const Case cases[] = {
        {"a file beside the link", "page.prn", "page.prn", nullptr},
        {"a file in another folder", "out/page.prn", "out/page.prn", nullptr},
        {"a file in a folder that does not exist", "none/page.prn", nullptr,
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the folder for each row. "out" is made and "none" is not, which is the
        // difference between the second and third rows.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
        const fs::path link = dir_ / "printer";
        fs::create_symlink(c.to, link);
        machine::printer_set_path(link.string());
        bool ok = machine::printer_write("page", 4);
        ok = machine::printer_flush() && ok;
        EXPECT_EQ(ok, c.reason == nullptr);
        std::string reason;
        // The reason comes back apart from the full message, so it can be compared exactly, while
        // the message is only searched for the path.
        const std::string error = machine::printer_take_error(&reason);
        EXPECT_EQ(reason, c.reason == nullptr ? "" : c.reason);
        if (c.reason != nullptr) {
            // The message names the link, the path the user set, whatever it points to.
            EXPECT_NE(error.find(link.string()), std::string::npos) << error;
        }
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
        EXPECT_EQ(fs::read_symlink(link).string(), c.to);
        if (c.made != nullptr) {
            EXPECT_EQ(contents(dir_ / c.made), "page");
            // A second page goes through the link to the same file.
            ASSERT_TRUE(machine::printer_write("two", 3));
            ASSERT_TRUE(machine::printer_flush());
            // The second page is added at the target: "page" and "two" give "pagetwo".
            EXPECT_EQ(contents(dir_ / c.made), "pagetwo");
        }
        machine::printer_close();
        // Takes the printer off the link before the next row removes the whole folder.
        machine::printer_set_path((dir_ / "unused.prn").string());
    }
}

// Runs the same calls against a file and against the capture, since dropping a page has to work
// alike in both.
TEST_F(PrinterTest, ADroppedPageLeavesNothingOfItself) {
    struct Case {
        const char* what;
        bool capture;
    };
    const Case cases[] = {{"a printer file", false}, {"a capture in memory", true}};
    const fs::path file = dir_ / "out.prn";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        machine::printer_set_path(file.string());
        machine::printer_capture(c.capture);
        // Starts each row with an empty capture, so the comparison sees only this row's bytes.
        machine::printer_clear_captured();
        ASSERT_TRUE(machine::printer_write("one", 3));
        ASSERT_TRUE(machine::printer_flush());
        ASSERT_TRUE(machine::printer_write("half", 4));
        // Only the bytes since the last flush are dropped: "one" stays, "half" goes, and "two"
        // follows directly to give "onetwo".
        machine::printer_drop_page();
        ASSERT_TRUE(machine::printer_write("two", 3));
        ASSERT_TRUE(machine::printer_flush());
        EXPECT_EQ(c.capture ? machine::printer_captured() : contents(file), "onetwo");
        machine::printer_capture(false);
        machine::printer_close();
        // With the capture on, no printer file is made at all; otherwise the file alone is left,
        // without a temporary one.
        EXPECT_EQ(vtest::names_in(dir_).size(), c.capture ? 0u : 1u);
    }
}

// While the capture is on, the printer counts as ready and the path set above is not touched.
TEST_F(PrinterTest, CaptureKeepsTheStreamInMemory) {
    const fs::path file = dir_ / "never.prn";
    machine::printer_set_path(file.string());
    machine::printer_capture(true);
    EXPECT_TRUE(machine::printer_ready());
    EXPECT_TRUE(machine::printer_put(0));
    EXPECT_TRUE(machine::printer_write("\n\r", 2));
    EXPECT_TRUE(machine::printer_flush());
    // Built with its length, because the first captured byte is zero.
    EXPECT_EQ(machine::printer_captured(), std::string("\0\n\r", 3));
    machine::printer_clear_captured();
    EXPECT_EQ(machine::printer_captured(), "");
    EXPECT_FALSE(fs::exists(file));
    // machine_reset ends the capture and empties it.
    EXPECT_TRUE(machine::printer_put(1));
    // Byte 1 is still in the capture at this point and is discarded with it.
    machine::machine_reset(true);
    EXPECT_EQ(machine::printer_captured(), "");
    EXPECT_TRUE(machine::printer_put(2));
    EXPECT_TRUE(machine::printer_flush());
    machine::printer_close();
    // Byte 2 goes to the path set before the reset, so the path survives it. Byte 1 is absent, so
    // the capture did not spill into the file.
    EXPECT_EQ(contents(file), "\x02");
}

}  // namespace

// The printer port: bytes reach the file unchanged, failures are reported.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/machine.h"
#include "machine/machine_test.h"

namespace {

namespace fs = std::filesystem;

class PrinterTest : public machine_test::MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        dir_ = fs::temp_directory_path() /
               ("veldrix-printer-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        saved_path_ = machine::printer_path();
    }
    void TearDown() override {
        machine::printer_close();
        machine::printer_set_path(saved_path_);
        (void)machine::printer_take_error();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        MachineTest::TearDown();
    }
    static std::string contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
    std::string saved_path_;
};

TEST_F(PrinterTest, BytesPassToTheFileUnchanged) {
    const fs::path file = dir_ / "out.prn";
    machine::printer_set_path(file.string());
    EXPECT_EQ(machine::printer_path(), file.string());
    // Nothing is created before the first byte.
    EXPECT_FALSE(fs::exists(file));
    const std::string stream("\x1B*t75R\0\n\r\r\n\xFF\x1A", 13);
    EXPECT_TRUE(machine::printer_put(0));
    EXPECT_TRUE(machine::printer_put(10));
    EXPECT_TRUE(machine::printer_put(13));
    EXPECT_TRUE(machine::printer_write(stream.data(), stream.size()));
    EXPECT_TRUE(machine::printer_flush());
    EXPECT_EQ(contents(file), std::string("\0\n\r", 3) + stream);
    machine::printer_close();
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
        EXPECT_FALSE(machine::printer_ready());
        EXPECT_FALSE(machine::printer_put(27));
        const std::string error = machine::printer_take_error();
        EXPECT_NE(error, "");
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        // Taken once, the error is gone.
        EXPECT_EQ(machine::printer_take_error(), "");
    }
}

TEST_F(PrinterTest, AFullDeviceReportsAnError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    machine::printer_set_path("/dev/full");
    std::string page(1 << 16, 'x');
    bool ok = machine::printer_write(page.data(), page.size());
    ok = machine::printer_flush() && ok;
    EXPECT_FALSE(ok);
    machine::printer_close();
    EXPECT_NE(machine::printer_take_error(), "");
}

TEST_F(PrinterTest, ANewPathFinishesTheOldStream) {
    const fs::path first = dir_ / "first.prn";
    const fs::path second = dir_ / "second.prn";
    machine::printer_set_path(first.string());
    EXPECT_TRUE(machine::printer_write("abc", 3));
    machine::printer_set_path(second.string());
    EXPECT_EQ(contents(first), "abc");
    EXPECT_TRUE(machine::printer_write("de", 2));
    machine::printer_close();
    EXPECT_EQ(contents(second), "de");
}

TEST_F(PrinterTest, TerminateClosesTheStream) {
    const fs::path file = dir_ / "exit.prn";
    machine::printer_set_path(file.string());
    EXPECT_TRUE(
        machine::printer_write("\x1B"
                               "E",
                               2));
    EXPECT_THROW(machine::terminate(255), machine::Terminated);
    EXPECT_EQ(contents(file),
              "\x1B"
              "E");
}

TEST_F(PrinterTest, CaptureKeepsTheStreamInMemory) {
    const fs::path file = dir_ / "never.prn";
    machine::printer_set_path(file.string());
    machine::printer_capture(true);
    EXPECT_TRUE(machine::printer_ready());
    EXPECT_TRUE(machine::printer_put(0));
    EXPECT_TRUE(machine::printer_write("\n\r", 2));
    EXPECT_TRUE(machine::printer_flush());
    EXPECT_EQ(machine::printer_captured(), std::string("\0\n\r", 3));
    machine::printer_clear_captured();
    EXPECT_EQ(machine::printer_captured(), "");
    EXPECT_FALSE(fs::exists(file));
    // machine_reset ends the capture and empties it.
    EXPECT_TRUE(machine::printer_put(1));
    machine::machine_reset(true);
    EXPECT_EQ(machine::printer_captured(), "");
    EXPECT_TRUE(machine::printer_put(2));
    machine::printer_close();
    EXPECT_EQ(contents(file), "\x02");
}

}  // namespace

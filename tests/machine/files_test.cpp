// Files as the data reader opens and reads them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/machine_test.h"
#include "support/hostile.h"

namespace {

namespace fs = std::filesystem;

// Checks the machine's file layer on real files, pipes, memory and standard input, using a scratch
// directory that is made before each test and removed after it. Tests write known bytes, open them
// through one of the open calls, and compare what comes back from sequential reads, positioned
// reads or both. Some sources have a size and allow positioned reads, while others can only be
// read from the front, and the tests hold the two kinds apart. Each file handle that is opened is
// closed by the test that opened it.
class FilesTest : public machine_test::MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The process id and the test name keep tests that run at the same time out of each
        // other's directories.
        dir_ = fs::temp_directory_path() /
               ("veldrix-files-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        // One test takes all rights away from this file. In the others it does not exist, and the
        // error lands in the ignored code instead of being thrown.
        fs::permissions(dir_ / "locked.txt", fs::perms::owner_all, ignored);
        fs::remove_all(dir_, ignored);
        MachineTest::TearDown();
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        // Binary mode keeps line ends as given. The temporary stream closes at the end of this
        // statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir_;
};

// Reads from the current position until a read returns 0. Only the n bytes delivered are kept, so
// short reads are fine. A failed read could also end the loop, which is why callers that care
// check file_error afterwards.
std::string read_all(machine::File* file, size_t chunk) {
    std::string out;
    std::vector<char> buffer(chunk);
    for (;;) {
        const size_t n = machine::file_read(file, buffer.data(), chunk);
        if (n == 0) break;
        out.append(buffer.data(), n);
    }
    return out;
}

TEST_F(FilesTest, OpensRegularFilesAndRefusesTheRest) {
    const fs::path data = write("data.txt", "1.5\r\n2\n");
    struct Case {
        std::string name;
        bool exists;
        bool opens;
    };
    // These rows hold only names; the pipe and the device are created below, before the loop looks
    // at them.
    const Case cases[] = {
        {data.string(), true, true},
        {dir_.string(), true, false},                     // a directory
        {(dir_ / "missing.txt").string(), false, false},  // no such file
        {"", false, false},
        {(dir_ / "zero").string(), true, false},  // a device that never ends
        {(dir_ / "pipe").string(), true, true},   // a named pipe
    };
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0644), 0);
    // Making a device node usually needs special rights, so a failure here drops that one row and
    // not the whole test.
    const bool device = ::mknod((dir_ / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    if (!device) std::printf("[  ROW SKIP ] a device: %s\n", std::strerror(errno));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!device && c.name == (dir_ / "zero").string()) continue;
        EXPECT_EQ(machine::file_exists(c.name.c_str()), c.exists);
        machine::File* file = machine::file_open_read(c.name.c_str());
        EXPECT_EQ(file != nullptr, c.opens);
        // Refused rows pass null here, which file_close accepts.
        machine::file_close(file);
    }
    EXPECT_FALSE(machine::file_exists(nullptr));
    EXPECT_EQ(machine::file_open_read(nullptr), nullptr);
}

TEST_F(FilesTest, AnUnreadableFileIsRefused) {
    const fs::path locked = write("locked.txt", "42\n");
    ::chmod(locked.c_str(), 0);
    // Clearing the mode bits does not stop a privileged user, for whom the open would succeed, so
    // the test cannot run there.
    if (::access(locked.c_str(), R_OK) == 0) GTEST_SKIP() << "running with rights to read anything";
    // Finding a file needs rights on its directory, not on the file itself, so it still exists.
    EXPECT_TRUE(machine::file_exists(locked.c_str()));
    EXPECT_EQ(machine::file_open_read(locked.c_str()), nullptr);
}

TEST_F(FilesTest, ReadsBytesAsTheyAreInBlocksOfAnySize) {
    static const char kHead[] = "10\r\n20\n\x1A\0tail\0";
    // The length is given because the text holds zero bytes that would cut a plain C string short.
    // The array is 15 bytes, and leaving out the terminator gives 14, with the written final zero
    // kept.
    std::string bytes(kHead, sizeof kHead - 1);
    for (int i = 0; i < 5000; ++i) bytes += std::to_string(i) + "\n";
    const fs::path path = write("blocks.txt", bytes);
    // Covers single bytes, a size that falls across line ends, a block, the exact length, and a
    // buffer larger than the file.
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, bytes.size(), bytes.size() * 2}) {
        SCOPED_TRACE(chunk);
        machine::File* file = machine::file_open_read(path.c_str());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(machine::file_size(file), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(read_all(file, chunk), bytes);
        // A null buffer yields 0 bytes and does not count as a read error.
        EXPECT_EQ(machine::file_read(file, nullptr, 10), 0u);
        EXPECT_FALSE(machine::file_error(file));
        machine::file_close(file);
    }
}

TEST_F(FilesTest, MemoryStreamsReadLikeFiles) {
    const char text[] = "3.25\n-1e3\n\n7";
    const size_t length = sizeof text - 1;
    // The text is 12 bytes long: chunks of 3 end exactly on its last byte, while 1000 gets
    // everything in one short read.
    for (size_t chunk : {size_t{1}, size_t{3}, length, size_t{1000}}) {
        SCOPED_TRACE(chunk);
        machine::File* file = machine::file_open_memory(text, length);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(machine::file_size(file), static_cast<int64_t>(length));
        EXPECT_EQ(read_all(file, chunk), std::string(text, length));
        EXPECT_EQ(machine::file_read(file, nullptr, 0), 0u);
        EXPECT_FALSE(machine::file_error(file));
        machine::file_close(file);
    }
    // An empty stream, with or without bytes behind it.
    machine::File* empty = machine::file_open_memory(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    char byte = 'x';
    EXPECT_EQ(machine::file_read(empty, &byte, 1), 0u);
    // A read that delivers nothing leaves the caller's buffer alone.
    EXPECT_EQ(byte, 'x');
    machine::file_close(empty);
    // A length with no bytes behind it is refused, unlike the empty stream above.
    EXPECT_EQ(machine::file_open_memory(nullptr, 5), nullptr);
    // Null files are harmless.
    EXPECT_EQ(machine::file_read(nullptr, &byte, 1), 0u);
    EXPECT_EQ(machine::file_size(nullptr), -1);
    EXPECT_FALSE(machine::file_error(nullptr));
    machine::file_close(nullptr);
}

TEST_F(FilesTest, APipeHasNoSize) {
    const std::string pipe = (dir_ / "pipe").string();
    std::string why;
    if (!vtest::make_pipe(pipe, &why)) GTEST_SKIP() << why;
    // Nobody writes it: the open does not wait, and the pipe reads as empty.
    machine::File* file = machine::file_open_read(pipe.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(machine::file_size(file), -1);
    char buffer[16];
    EXPECT_EQ(machine::file_read(file, buffer, sizeof buffer), 0u);
    machine::file_close(file);
}

TEST_F(FilesTest, PositionedReadsTakeBytesAtAnyOffset) {
    std::string bytes;
    // Growing numbers and mixed line ends make slices from different offsets differ, so a read
    // from the wrong place shows up.
    for (int i = 0; i < 20000; ++i) bytes += std::to_string(i * 7) + (i % 3 == 0 ? "\r\n" : "\n");
    const fs::path path = write("at.txt", bytes);
    // Reads at offsets in no particular order, some past the end.
    const struct {
        uint64_t offset;
        size_t length;
    } reads[] = {{5000, 100},
                 {0, 1},
                 {bytes.size() - 3, 10},
                 {bytes.size(), 4},
                 {bytes.size() + 100, 4},
                 {1, bytes.size()},
                 {77777, 4096}};
    // Here base is the position in bytes where the stream starts, and read offsets count from
    // there. With base 1000, offset 5000 must give byte 6000 onwards, and an offset 3 bytes before
    // the full size is already past the end and must give nothing.
    auto check = [&](machine::File* file, uint64_t base) {
        ASSERT_TRUE(machine::file_positioned(file));
        for (const auto& r : reads) {
            SCOPED_TRACE(r.offset);
            std::string got(r.length, '?');
            const size_t n = machine::file_read_at(file, got.data(), r.length, r.offset);
            const uint64_t from = base + r.offset;
            const std::string expected =
                from < bytes.size() ? bytes.substr(static_cast<size_t>(from), r.length) : "";
            // Only the first n bytes are compared, so a short count fails whenever more was
            // expected. With base 0, asking for 10 bytes at 3 before the end must give exactly 3.
            EXPECT_EQ(got.substr(0, n), expected);
        }
        // The stream itself has not moved: it still reads from its start.
        EXPECT_EQ(read_all(file, 4096), bytes.substr(static_cast<size_t>(base)));
    };
    {
        SCOPED_TRACE("a regular file");
        machine::File* file = machine::file_open_read(path.c_str());
        check(file, 0);
        machine::file_close(file);
    }
    {
        SCOPED_TRACE("bytes in memory");
        machine::File* file = machine::file_open_memory(bytes.data(), bytes.size());
        check(file, 0);
        machine::file_close(file);
    }
    {
        SCOPED_TRACE("standard input, its first 1000 bytes read already");
        // Keeps the real standard input so that it can be put back after this block.
        const int saved = ::dup(STDIN_FILENO);
        std::FILE* in = std::fopen(path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        ASSERT_EQ(::dup2(::fileno(in), STDIN_FILENO), STDIN_FILENO);
        // The duplicated descriptor shares its offset with the opened file, so this seek sets
        // where standard input begins.
        ASSERT_EQ(::lseek(STDIN_FILENO, 1000, SEEK_SET), 1000);
        machine::File* file = machine::file_open_standard_input();
        // The size counts from the current position, not from the start of the underlying file.
        EXPECT_EQ(machine::file_size(file), static_cast<int64_t>(bytes.size() - 1000));
        check(file, 1000);
        machine::file_close(file);
        ::dup2(saved, STDIN_FILENO);
        ::close(saved);
        std::fclose(in);
    }
    // A stream read only from the front: no positioned reads.
    machine::File* front = machine::file_open_memory_stream(bytes.data(), bytes.size());
    EXPECT_FALSE(machine::file_positioned(front));
    EXPECT_EQ(machine::file_size(front), -1);
    char byte = 'x';
    // The refused positioned read must not use up any input: the read that follows still gets
    // every byte from the first.
    EXPECT_EQ(machine::file_read_at(front, &byte, 1, 0), 0u);
    EXPECT_EQ(read_all(front, 100), bytes);
    machine::file_close(front);
    const std::string pipe = (dir_ / "pipe").string();
    std::string why;
    // Where a pipe cannot be made, only this last check is left out, since the rest of the test
    // has already run.
    if (vtest::make_pipe(pipe, &why)) {
        machine::File* file = machine::file_open_read(pipe.c_str());
        EXPECT_FALSE(machine::file_positioned(file));
        machine::file_close(file);
    }
}

}  // namespace

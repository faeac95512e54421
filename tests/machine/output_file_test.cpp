// Files the programs write: a write that fails leaves what stood at the name
// as it was, a device is written in place and never removed, and nothing
// but the file itself is left in its folder.

#include "machine/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/context.h"
#include "support/hostile.h"

namespace {

namespace fs = std::filesystem;
using vtest::contents;
using vtest::names_in;
using vtest::put_contents;

// The wait of a device that takes nothing, shortened for the tests.
class ShortDeviceWait {
  public:
    // The wait in force is read in the initializer, before the body sets 200 ms, so the destructor
    // can put back whatever stood there.
    ShortDeviceWait() : saved_(machine::device_wait_ms()) { machine::set_device_wait_ms(200); }
    ~ShortDeviceWait() { machine::set_device_wait_ms(saved_); }

  private:
    // The wait, in milliseconds, that the destructor restores.
    int saved_;
};

// Follows links, since stat looks at the target. A failed stat leaves the zeroed struct and gives
// 0, which matches neither mode the rows expect.
mode_t mode_of(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The mask keeps the twelve permission bits and drops the file type: a regular file with
    // st_mode 0100640 gives 0640.
    return info.st_mode & 07777;
}

// Runs `body` with a limit on the size of files that the process writes.
template <typename Body>
auto with_file_size_limit(rlim_t bytes, Body body) {
    // The limit belongs to the whole process, so it is saved first and put back right after
    // `body`, before any check reads or writes other files.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // A write past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write call fails with an error that the code under test can report.
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as saved, so a process without
    // privileges may raise the soft one again afterwards.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    // The result is held in a variable because the limit and the signal action must be restored
    // before returning. `body` therefore has to return a value.
    auto result = body();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &before, nullptr);
    return result;
}

// This fixture shares its name with the class under test, so the tests spell out
// machine::OutputFile; a plain OutputFile would mean the fixture here.
class OutputFile : public vtest::Context {};

// Each row gets a fresh folder, lays it out with `make`, writes the same page to the name it
// returns, and then compares the result, the reason, what stands at the name and the folder's
// names.
TEST_F(OutputFile, WhatStandsAtTheNameAfterAWrite) {
    // 64 KiB, four times the 16 KiB disk of the last row, so the page cannot fit there.
    const std::string page(64 << 10, 'p');
    struct Case {
        const char* what;
        // Lays out the folder and returns the name to write; "" with *skip
        // set when this machine cannot make the row.
        std::function<std::string(const vtest::TempDir&, std::string* skip)> make;
        // The expected result of write_file. The reason must be empty exactly when this is true.
        bool written;
        // What stands afterwards, checked by the row.
        std::function<void(const vtest::TempDir&, const std::string& name)> check;
        // Compared as a vector, so the order counts: rows list their names alphabetically. Names
        // inside subfolders are not part of it; rows that use subfolders look into them in
        // `check`.
        std::vector<std::string> names;  // the folder's names afterwards
        // Zero means no disk. Otherwise the disk is mounted before `make` runs, because `make`
        // puts its older file on it.
        size_t disk_bytes = 0;           // a small disk mounted on "disk" first
        // Left empty, only the presence of a reason is checked, not its wording.
        const char* reason = "";         // the reason given, when the row says
    };
    // Reads the link's own text without following it, so it also works while the target is
    // missing. With the error_code form, a name that is no link gives an empty path and a failed
    // check instead of an exception.
    auto is_link_to = [](const std::string& name, const char* to) {
        EXPECT_TRUE(fs::is_symlink(name));
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(name, ec).string(), to) << "the link stays as it was";
    };
    // Rows that stop after the names take the defaults: no disk and no fixed reason. The checks
    // capture `page` and `is_link_to` by reference, which both outlive the table.
    const Case cases[] = {
        {"a new name",
         [](const vtest::TempDir& d, std::string*) { return d / "new.dat"; },
         true,
         [&](const vtest::TempDir&, const std::string& name) { EXPECT_EQ(contents(name), page); },
         {"new.dat"}},
        {"an older file, whose rights the new one takes",
         [](const vtest::TempDir& d, std::string*) {
             // The older file gets 0640, which differs from the 0644 a new file usually has under
             // umask 022 and from the 0600 of a mkstemp file, so the check shows that the mode was
             // carried over.
             put_contents(d / "old.dat", "old");
             ::chmod((d / "old.dat").c_str(), 0640);
             return d / "old.dat";
         },
         true,
         [&](const vtest::TempDir&, const std::string& name) {
             EXPECT_EQ(contents(name), page);
             EXPECT_EQ(mode_of(name), 0640u);
         },
         {"old.dat"}},
        {"a link to a file: the file is replaced, the link stays",
         [](const vtest::TempDir& d, std::string*) {
             put_contents(d / "real.dat", "old");
             // The link text is relative, so it is read from the folder the link stands in.
             fs::create_symlink("real.dat", d / "link.dat");
             return d / "link.dat";
         },
         true,
         [&](const vtest::TempDir& d, const std::string& name) {
             // A rename onto the link's own name would put a regular file in the link's place, and
             // this check would fail.
             EXPECT_TRUE(fs::is_symlink(name));
             EXPECT_EQ(contents(d / "real.dat"), page);
         },
         {"link.dat", "real.dat"}},
        {"a link to nothing yet: the file is made where it points, the link stays",
         [](const vtest::TempDir& d, std::string*) {
             // The target does not exist yet, so a plain stat of the link fails just as for a
             // missing name; only looking at the link itself tells the two apart.
             fs::create_symlink("real.dat", d / "link.dat");
             return d / "link.dat";
         },
         true,
         [&](const vtest::TempDir& d, const std::string& name) {
             is_link_to(name, "real.dat");
             EXPECT_EQ(contents(d / "real.dat"), page);
         },
         {"link.dat", "real.dat"}},
        {"a link to nothing yet, read from the link's own folder",
         [](const vtest::TempDir& d, std::string*) {
             fs::create_directory(d / "in");
             fs::create_directory(d / "out");
             // Read from "in", the text leads to "out/real.dat". Read from the working directory
             // or from the folder above, it would lead somewhere else.
             fs::create_symlink("../out/real.dat", d / "in/link.dat");
             return d / "in/link.dat";
         },
         true,
         [&](const vtest::TempDir& d, const std::string& name) {
             is_link_to(name, "../out/real.dat");
             EXPECT_EQ(contents(d / "out/real.dat"), page);
             // Both folders are listed, so a temporary file left beside the link or beside the
             // target would show up.
             EXPECT_EQ(names_in(d / "in"), std::vector<std::string>{"link.dat"});
             EXPECT_EQ(names_in(d / "out"), std::vector<std::string>{"real.dat"});
         },
         {"in", "out"}},
        {"a link to a link to nothing yet",
         [](const vtest::TempDir& d, std::string*) {
             fs::create_symlink("second.dat", d / "first.dat");
             // The first link holds a bare name and the second the path built from the temporary
             // folder, so one chain covers both ways of joining a link's text to its folder.
             fs::create_symlink(d / "real.dat", d / "second.dat");
             return d / "first.dat";
         },
         true,
         [&](const vtest::TempDir& d, const std::string& name) {
             is_link_to(name, "second.dat");
             EXPECT_TRUE(fs::is_symlink(d / "second.dat"));
             EXPECT_EQ(contents(d / "real.dat"), page);
         },
         {"first.dat", "real.dat", "second.dat"}},
        {"a link into a folder that does not exist",
         [](const vtest::TempDir& d, std::string*) {
             // "none" is missing, and the expected names show that it is not created on the way:
             // the link stays alone in the folder.
             fs::create_symlink("none/real.dat", d / "link.dat");
             return d / "link.dat";
         },
         false,
         [&](const vtest::TempDir&, const std::string& name) { is_link_to(name, "none/real.dat"); },
         {"link.dat"},
         0,
         "No such file or directory"},
        {"links that lead to each other",
         [](const vtest::TempDir& d, std::string*) {
             // Following this pair by hand never reaches an end, so the write has to stop and
             // report the system's text for too many links.
             fs::create_symlink("b.dat", d / "a.dat");
             fs::create_symlink("a.dat", d / "b.dat");
             return d / "a.dat";
         },
         false,
         [&](const vtest::TempDir&, const std::string& name) { is_link_to(name, "b.dat"); },
         {"a.dat", "b.dat"},
         0,
         "Too many levels of symbolic links"},
        {"a file its user may not write",
         [](const vtest::TempDir& d, std::string* skip) {
             // Root may write any file, as its shell may: the kernel
             // refuses only others.
             if (::geteuid() == 0) {
                 *skip = "root may write a file without write permission";
                 // The empty name makes the loop print the row as skipped, with the text from
                 // `skip`.
                 return std::string();
             }
             // Renaming over a file needs write permission on its folder, not on the file. The
             // folder here is writable, so a bare rename would succeed; the row demands that the
             // file's own permission is respected.
             put_contents(d / "kept.dat", "old");
             ::chmod((d / "kept.dat").c_str(), 0444);
             return d / "kept.dat";
         },
         false,
         [](const vtest::TempDir&, const std::string& name) {
             EXPECT_EQ(contents(name), "old");
             EXPECT_EQ(mode_of(name), 0444u);
         },
         {"kept.dat"},
         0,
         "Permission denied"},
        {"a folder that does not exist",
         [](const vtest::TempDir& d, std::string*) { return d / "none/new.dat"; },
         false,
         [](const vtest::TempDir&, const std::string&) {},
         {}},
        {"a folder",
         [](const vtest::TempDir& d, std::string*) {
             fs::create_directory(d / "folder");
             return d / "folder";
         },
         false,
         [](const vtest::TempDir&, const std::string& name) {
             EXPECT_TRUE(fs::is_directory(name));
         },
         {"folder"}},
        {"a full device: written in place, never removed",
         [](const vtest::TempDir& d, std::string* skip) {
             // An empty name, when the device cannot be made, skips the row.
             return vtest::make_full_device(d / "full", skip) ? d / "full" : "";
         },
         false,
         [](const vtest::TempDir&, const std::string& name) {
             EXPECT_TRUE(vtest::is_character_device(name));
         },
         {"full"}},
        {"a pipe that nobody reads",
         [](const vtest::TempDir& d, std::string* skip) {
             // A blocking open of a pipe for writing waits until a reader comes. Nobody reads
             // here, so the row expects a failure in place of a hang.
             return vtest::make_pipe(d / "pipe", skip) ? d / "pipe" : "";
         },
         false,
         [](const vtest::TempDir&, const std::string& name) { EXPECT_TRUE(vtest::is_pipe(name)); },
         {"pipe"}},
        {"a full disk under an older file",
         [](const vtest::TempDir& d, std::string*) {
             // Three bytes fit on the 16 KiB disk; the 64 KiB page that is to replace them does
             // not.
             put_contents(d / "disk/old.dat", "old");
             return d / "disk/old.dat";
         },
         false,
         [](const vtest::TempDir& d, const std::string& name) {
             EXPECT_EQ(contents(name), "old");
             EXPECT_EQ(names_in(d / "disk"), std::vector<std::string>{"old.dat"})
                 << "no temporary file is left on the disk";
         },
         {"disk"},
         16 << 10},
    };
    // Stays in force for every row, until the test returns.
    ShortDeviceWait short_wait;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::TempDir dir("veldrix-output");
        // Declared after `dir` and therefore destroyed before it, so the disk object goes before
        // the folder that holds its mount point.
        std::unique_ptr<vtest::SmallDisk> disk;
        if (c.disk_bytes > 0) {
            disk = std::make_unique<vtest::SmallDisk>(dir / "disk", c.disk_bytes);
            if (!disk->ok()) {
                std::printf("[  ROW SKIP ] %s: %s\n", c.what, disk->why().c_str());
                // Small disks cannot be had on every machine; only this row is left out, and the
                // others still run.
                continue;
            }
        }
        std::string skip;
        const std::string name = c.make(dir, &skip);
        if (name.empty()) {
            std::printf("[  ROW SKIP ] %s: %s\n", c.what, skip.c_str());
            continue;
        }
        std::string reason;
        EXPECT_EQ(machine::write_file(name, page.data(), page.size(), &reason), c.written)
            << reason;
        // Ties the two answers together: success leaves the reason empty, failure must fill it.
        EXPECT_EQ(reason.empty(), c.written) << reason;
        if (*c.reason != '\0') {
            EXPECT_EQ(reason, c.reason);
        }
        c.check(dir, name);
        // Run for every row, so a temporary file left in the top folder fails the row, whether or
        // not the write went through.
        EXPECT_EQ(names_in(dir.path()), c.names);
    }
}

// The limit of 16 KiB lets at most a quarter of the 64 KiB page out, so the write fails partway,
// with part of the data possibly already in a file.
TEST_F(OutputFile, ALimitOnTheFileSizeLeavesTheOlderFile) {
    vtest::TempDir dir("veldrix-output");
    const std::string name = dir / "old.dat";
    put_contents(name, "old");
    const std::string page(64 << 10, 'p');
    std::string reason;
    const bool written = with_file_size_limit(
        16 << 10, [&] { return machine::write_file(name, page.data(), page.size(), &reason); });
    EXPECT_FALSE(written);
    // The wording is left open here; only its presence counts.
    EXPECT_NE(reason, "");
    EXPECT_EQ(contents(name), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"old.dat"});
}

// Takes one file through the three ways an open output can end: abandoned, dropped by its
// destructor, and committed. Only the last may change what the name holds.
TEST_F(OutputFile, NothingReachesTheNameBeforeTheCommit) {
    vtest::TempDir dir("veldrix-output");
    const std::string name = dir / "page.dat";
    put_contents(name, "old");
    {
        machine::OutputFile file;
        ASSERT_TRUE(file.open(name));
        // A regular file is not written in place: its bytes gather at temp_path until the commit.
        EXPECT_FALSE(file.in_place());
        ASSERT_TRUE(file.write("new", 3));
        // Flushed first, so that the temporary file can be read back below with all three bytes in
        // it.
        ASSERT_TRUE(file.flush());
        EXPECT_EQ(contents(name), "old");
        ASSERT_NE(file.temp_path(), "");
        EXPECT_EQ(contents(file.temp_path()), "new");
        file.abandon();
        EXPECT_EQ(contents(name), "old");
        // Abandoning also removes the temporary file, not just the claim on the name.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"page.dat"});
    }
    {
        // Dropped without a commit, as at the end of a program.
        machine::OutputFile file;
        // The same name can be opened again after the abandoned attempt.
        ASSERT_TRUE(file.open(name));
        ASSERT_TRUE(file.write("new", 3));
    }
    EXPECT_EQ(contents(name), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"page.dat"});

    machine::OutputFile file;
    ASSERT_TRUE(file.open(name));
    ASSERT_TRUE(file.write("new", 3));
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(file.committed());
    EXPECT_EQ(contents(name), "new");
    // Read back into a second file, as the printer starts its next page.
    machine::OutputFile next;
    ASSERT_TRUE(next.open(name));
    // The committed file still has its descriptor, and the copy is read through that, not through
    // the name. "new" copied and "er" added give "newer".
    ASSERT_TRUE(next.append_copy_of(file.descriptor()));
    ASSERT_TRUE(next.write("er", 2));
    ASSERT_TRUE(next.commit());
    EXPECT_EQ(contents(name), "newer");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"page.dat"});
}

// Finishing and committing are separate steps so that a set of files can be written out in full
// before the first of them takes its name.
TEST_F(OutputFile, FinishedFilesTakeTheirNamesOnlyWhenCommitted) {
    vtest::TempDir dir("veldrix-output");
    const std::string one = dir / "one.dat";
    const std::string two = dir / "two.dat";
    put_contents(one, "old one");
    put_contents(two, "old two");
    {
        // Finished, then dropped: as a set whose last file could not be
        // written.
        machine::OutputFile file;
        ASSERT_TRUE(file.open(one));
        ASSERT_TRUE(file.write("new one", 7));
        ASSERT_TRUE(file.finish());
        EXPECT_FALSE(file.is_open()) << "a finished file holds no descriptor";
        // The bytes are complete at the temporary path while the name still holds the older file.
        EXPECT_EQ(contents(file.temp_path()), "new one");
        EXPECT_EQ(contents(one), "old one");
        EXPECT_FALSE(file.write("more", 4)) << "nothing is added to a finished file";
    }
    EXPECT_EQ(contents(one), "old one");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"one.dat", "two.dat"}));

    // Both files are finished before either is committed. Had the second failed to finish, neither
    // name would have changed.
    machine::OutputFile first;
    machine::OutputFile second;
    ASSERT_TRUE(first.open(one));
    ASSERT_TRUE(second.open(two));
    ASSERT_TRUE(first.write("new one", 7));
    ASSERT_TRUE(second.write("new two", 7));
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(contents(one), "old one");
    EXPECT_EQ(contents(two), "old two");
    ASSERT_TRUE(first.commit());
    ASSERT_TRUE(second.commit());
    EXPECT_TRUE(first.committed());
    EXPECT_EQ(contents(one), "new one");
    EXPECT_EQ(contents(two), "new two");
    // Closing after a commit must not undo it: the listing below still finds both names and
    // nothing else.
    first.close();
    second.close();
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"one.dat", "two.dat"}));
}

TEST_F(OutputFile, ALinkThatOnlyTheKernelCanFollowIsWrittenThrough) {
    // /dev/stdout leads through /proc/self/fd/1 to "pipe:[N]" or a
    // terminal, which no text of a link can name: the kernel's own way
    // through the links finds the pipe.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Names the write end by its descriptor number, so opening this path leads to the same pipe.
    const std::string name = "/proc/self/fd/" + std::to_string(ends[1]);
    std::string reason;
    EXPECT_TRUE(machine::write_file(name, "abc", 3, &reason)) << reason;
    ::close(ends[1]);
    char got[8] = {};
    // The test's write end is closed before this read. If nothing was written and no other writer
    // remains, the read returns 0 and the check fails, where an open write end would make it wait.
    EXPECT_EQ(::read(ends[0], got, sizeof got), 3);
    EXPECT_EQ(std::string(got, 3), "abc");
    ::close(ends[0]);
}

TEST_F(OutputFile, APipeIsWrittenInPlaceAndWaitedForOnlySoLong) {
    vtest::TempDir dir("veldrix-output");
    const std::string name = dir / "pipe";
    std::string skip;
    if (!vtest::make_pipe(name, &skip)) GTEST_SKIP() << skip;
    // O_NONBLOCK lets the read end open although no writer exists yet. Holding it gives the pipe a
    // reader, which the open below needs.
    const int reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The kernel may round the size up, and the call returns what it really set. The page below is
    // sized from that value: 4096 gives 16384 bytes.
    const int capacity = ::fcntl(reader, F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    ShortDeviceWait short_wait;

    machine::OutputFile file;
    ASSERT_TRUE(file.open(name));
    EXPECT_TRUE(file.in_place());
    ASSERT_TRUE(file.write("abc", 3));
    // For a pipe there is no name to take over, and the file stays usable: the same object is
    // written to again below.
    ASSERT_TRUE(file.commit());
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    EXPECT_EQ(std::string(got, 3), "abc");
    // More than the pipe holds, and nobody reads it: the write gives up.
    const std::string page(static_cast<size_t>(capacity) * 4, 'p');
    // The bytes may be refused in the write itself or only when the commit sends them on, so
    // either failure is accepted.
    EXPECT_FALSE(file.write(page.data(), page.size()) && file.commit());
    // The pipe fills and takes nothing more, so the shortened wait runs out and is reported as a
    // timeout.
    EXPECT_EQ(file.error(), ETIMEDOUT);
    EXPECT_NE(file.error_text().find("took no data"), std::string::npos) << file.error_text();
    file.close();
    ::close(reader);
    EXPECT_TRUE(vtest::is_pipe(name)) << "the pipe stays where it was";
}

}  // namespace

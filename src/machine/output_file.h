// Files the programs write, written so that a write that fails destroys
// nothing the user has.
//
// A regular file, or a name where nothing stands yet, is written to a
// temporary file in the same directory; commit() flushes it to the disk and
// only then renames it over the name.  A file that this process may not
// write is refused with the system's reason ("Permission denied"), as a
// shell's redirection refuses it, and is never replaced.  A symbolic link
// stays: the file it leads to is written, or made where the link points
// when nothing stands there yet.  A write that fails (a full disk, a
// file-size limit), an abandon() or the end of the object before commit()
// removes the temporary file and leaves the name as it was.  Anything else
// that stands at the name (a printer device, a named pipe, a terminal) is
// written in place, and is never removed or renamed.  No path is ever
// removed that was not created here.
//
// A device or pipe that takes no data (a pipe that no program reads, a
// printer that is off) fails after device_wait_ms() without progress
// instead of holding the program for ever.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace machine {

class OutputFile {
  public:
    OutputFile() = default;
    // As close().
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts writing the file at `path`.  False (error() set) when it
    // cannot: a directory, a folder that does not exist, no permission to
    // make a file there or to write the file that stands there, a pipe that
    // no program opens for reading within the wait.
    bool open(const std::string& path);
    // Each false after a failure, whose error() stays; a regular file's
    // temporary file is gone by then.
    bool write(const void* data, size_t length);
    // Passes what is buffered on to the file or the device.
    bool flush();
    // Completes the file: a regular file is flushed, synced and renamed over
    // its name, and then stays open for reading back (descriptor()) until
    // close(); a device is flushed and stays open for more.
    bool commit();
    // Flushes a regular file's temporary file and syncs it to the disk
    // without renaming it (a device: flushes), so that the rename is all
    // that a commit() right after it has left to do: a writer can look at
    // what stands at the name just before it takes the name.
    bool sync();
    // Completes the content without putting it in place, for a set of files
    // that must change together: a regular file's temporary file is flushed,
    // synced and closed, and waits there for commit(), which then only
    // renames it (and leaves nothing open); a device is flushed.  Once each
    // file of the set is finished, the renames are all that is left to fail,
    // and they fail only when something else changes the folder meanwhile.
    bool finish();
    // Drops what was not committed: the temporary file goes; a device is
    // closed (what reached it stays).
    void abandon();
    // As abandon() for a regular file; a device stays open and loses only
    // what is still buffered, so that a reader of a pipe sees no end.
    void drop_uncommitted();
    // Closes the file: a device is flushed first, and a regular file that
    // was not committed is abandoned.
    void close();

    bool is_open() const { return fd_ >= 0; }
    bool in_place() const { return in_place_; }
    // True once commit() renamed a regular file over its name.
    bool committed() const { return committed_; }
    int descriptor() const { return fd_; }
    // The temporary file while one is being written, else empty.
    const std::string& temp_path() const { return temp_; }
    // The errno of the first failure, 0 when none.
    int error() const { return error_; }
    std::string error_text() const;

    // Appends the whole content of an open file (from its start).
    bool append_copy_of(int fd);

  private:
    bool fail(int code);
    bool send(const char* data, size_t length);
    bool sync_temp();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool in_place_ = false;
    bool finished_ = false;
    bool committed_ = false;
    int error_ = 0;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    size_t buffered_ = 0;
};

// Writes `data` as the whole new content of `path` through an OutputFile;
// false with the reason (the system's words) in *reason.
bool write_file(const std::string& path, const void* data, size_t length, std::string* reason);

// A file that the user asked for could not be written in this run (a
// printer page, a screenshot, the state report): the writer that failed
// notes it, after telling the user why, and the program's end turns it into
// its exit status.  Safe from any thread.
void note_output_failed();
bool output_failed();

// How long a device or pipe may take no data before a write to it fails
// (a few seconds); the tests shorten it.
int device_wait_ms();
void set_device_wait_ms(int ms);

}  // namespace machine

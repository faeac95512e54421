// Files of the host, as the system reads them: existence test, opening for
// reading, block reads.  Text mode is the reader's business (it treats CR LF
// as a line end); the file is read as bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {

struct File;

// True when a file (or anything else) of that name exists.
bool file_exists(const char* name);
// Opens a regular file or a named pipe for reading; null when it cannot be
// opened (no such file, a directory, a device, no permission).
File* file_open_read(const char* name);
// The process's standard input as a stream (its size known when it is a
// regular file); null when it cannot be had.
File* file_open_standard_input();
// A stream over bytes in memory (the caller keeps them alive); for tests and
// the fuzzer.  Its size is known and it can be read at any offset, as a
// regular file can.
File* file_open_memory(const void* data, size_t length);
// The same bytes as a stream of unknown size, read only from the front, as
// a pipe is.
File* file_open_memory_stream(const void* data, size_t length);
// Reads up to `length` bytes; returns how many were read (0 at the end or on
// an error).
size_t file_read(File* file, void* buffer, size_t length);
// Size in bytes when known (regular files, memory), else -1.
int64_t file_size(File* file);
// True when the stream can be read at any offset (a regular file, memory)
// with file_read_at, before any file_read.
bool file_positioned(File* file);
// Reads up to `length` bytes from `offset` on (counted from where the
// stream began), without moving the stream on; returns how many were read,
// fewer only at the end or on an error.  Unlike the other calls, the
// machine's workers may make it, several at once.
size_t file_read_at(File* file, void* buffer, size_t length, uint64_t offset);
bool file_error(File* file);
void file_close(File* file);

// A file dropped onto the window, kept until the system takes it (the host
// hands it over with file_dropped, in host.h).  Copies the name of a dropped file into name (at
// most size - 1 bytes and a terminating 0) and forgets it; false when none is waiting.
bool take_dropped_file(char* name, size_t size);
// Forgets a dropped file not yet taken.
void dropped_file_reset();

}  // namespace machine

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
// True when the name is a regular file's (a named pipe, a device or a
// folder is not): one that can be opened and read twice.
bool file_is_regular(const char* name);
// Opens a regular file or a named pipe for reading; null when it cannot be
// opened (no such file, a directory, a device, no permission).
File* file_open_read(const char* name);
// The process's standard input as a stream (its size known when it is a
// regular file); null when it cannot be had or is no stream of data (a
// terminal, a disk, the endless zero device), as file_open_read refuses
// those by name.
File* file_open_standard_input();
// A stream over bytes in memory (the caller keeps them alive); for tests and
// the fuzzer.  Its size is known and it can be read at any offset, as a
// regular file can.
File* file_open_memory(const void* data, size_t length);
// The same bytes as a stream of unknown size, read only from the front, as
// a pipe is.
File* file_open_memory_stream(const void* data, size_t length);
// Reads up to `length` bytes; returns how many were read (0 at the end or on
// an error).  A read that waits for a pipe's writer looks every quarter of a
// second for a quit request (request_quit, a signal) and gives way to it:
// it returns what it has, and file_interrupted() is true from then on.  While
// it waits the host is told (Host::waiting_for_data), so a window stays
// alive.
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
// True once a read failed (an error of the disk, of a network file system,
// of a pipe), and the system's code for it.
bool file_error(File* file);
int file_error_code(File* file);
// True once a read gave way to a quit request.
bool file_interrupted(File* file);
// False when a regular file is no longer what was opened: its size or its
// time of last change differ, or its name now names another file.  What was
// read of it may then mix two versions.  Always true for other streams.
bool file_unchanged(File* file);
void file_close(File* file);

// The memory that the values of one data file may take, in bytes: set by
// VELDRIX_MEMORY (a number of bytes, or of K, M, G or T when it ends with
// that letter), else a quarter of the memory the host has available when
// this is asked.  0 when the figure cannot be had (no limit then).
uint64_t data_memory_budget();
// The figure VELDRIX_MEMORY gives; 0 when unset, -1 when it is no size.
int64_t data_memory_setting(const char* text);

// A file dropped onto the window, kept until the system takes it (the host
// hands it over with file_dropped, in host.h).  Copies the name of a dropped file into name (at
// most size - 1 bytes and a terminating 0) and forgets it; false when none is waiting.
bool take_dropped_file(char* name, size_t size);
// Forgets a dropped file not yet taken.
void dropped_file_reset();

}  // namespace machine

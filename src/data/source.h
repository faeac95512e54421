// The data file reader's source: a stream read in large blocks into a
// buffer that holds every line whole, however long.
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {
struct File;
}

// A stream read line by line from large blocks.  A line ends at a line
// feed, at a carriage return, or at the two together, and may be of any
// length; of a line longer than the buffer only the start is kept (enough
// for any token that can be an observation), and the rest is dropped as it
// is read.
struct data_reader {
    machine::File* stream;
    char* buf;          // holds the current line whole
    size_t size;        // bytes allocated for buf
    size_t pos;         // start of the next line in buf
    size_t len;         // bytes held in buf
    uint64_t taken;     // bytes of the stream handed out as lines so far
    int16_t at_end;     // 255 once the stream reported its end or an error
    int16_t no_memory;  // 255 once a line could not be held
    int16_t skipping;   // 255 while the rest of a cut line is being dropped
};

// Prepares a reader over an open stream; 255, or 0 when no memory.
int16_t reader_open(data_reader* in, machine::File* stream);
void reader_close(data_reader* in);

// For the reader's own files.
namespace data_reading {

// Bytes read from the stream in one round.  A line longer than the buffer
// keeps only its first LINE_KEEP bytes there; the rest of it is read and
// dropped, so that no line, however long, costs more memory than this.  A
// smaller buffer is one sized for a file that it holds whole.
constexpr size_t READ_BLOCK = size_t{8} << 20;

// Moves the bytes not yet handed out to the front of the buffer, makes room
// when it is full (a small buffer grows, a full-sized one cuts the one long
// line it holds), and reads more of the stream after them; the rest of a
// cut line is read and dropped up to its line end.  0 when the buffer could
// not grow.
int16_t read_more(data_reader* in);
// Finds the next line of the stream; 255 with [*line, *line_end) set, 0 at
// the end of the stream or when the line cannot be held (no_memory set).
int16_t next_line(data_reader* in, const char** line, const char** line_end);
// The number of values a stream is likely to hold, from the bytes per
// value so far (`count` values in in->taken bytes); 0 when the size of the
// stream is not known.
size_t expected_values(const data_reader* in, size_t count);

}  // namespace data_reading

// The data file reader and the ascending list of observations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {
struct File;
}

struct raw_node {
    double value;
    raw_node* next;
};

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

// Reads the file named by file_name into raw_list; reports every failure.
// 255 when the file was read and its values (or none) replaced the data,
// the histogram and the fits; 0 when it could not be opened or did not fit
// in memory, which leaves all of them as they were.
int16_t read_data_file();
// read_data_file's steps once the file is open, the name to show in its
// messages given: the status box, the stream read into a list of its own,
// which then replaces the data, the histogram and the fits.  Same result;
// the caller closes the stream.
int16_t read_data_stream(machine::File* f, const char* name);
// Reads every remaining line of the stream into a new ascending list stored
// in *head; 255 when at least one value was stored.
int16_t parse_data_stream(machine::File* stream, raw_node** head);
// Reads one line and converts its first token; 255 with the value stored, 0
// at the end of the stream (no message) or for a bad line (after its
// message, which quotes the line number).
int16_t read_data_value(data_reader* in, double* value, int64_t line);
// Prepares a reader over an open stream; 255, or 0 when no memory.
int16_t reader_open(data_reader* in, machine::File* stream);
void reader_close(data_reader* in);
// Converts the leading decimal number of [text, end) into *value: optional
// sign, digits with an optional point, optional exponent.  0 when there is
// none, when it is a hexadecimal form, or when it lies beyond the range of a
// double (an underflow reads as 0 or as a denormal).
int16_t read_decimal(const char* text, const char* end, double* value);
// Links a node into the ascending list; *cursor is where the previous
// insertion ended (null for a new list).
void raw_list_insert(raw_node** head, raw_node** cursor, raw_node* node);
// Releases every node; 255, or 0 when the heap check afterwards fails.
int16_t free_raw_list(raw_node** head);
// Moves *cursor past blanks, tabs and line ends (line feeds and carriage
// returns) and returns the first separator after the token, or null when
// there is no token.
const char* next_token(const char** cursor, const char* end);
// Builds a list of n nodes holding values[0..n) in that order (the caller
// has put them in list order) from blocks of nodes; 255, or 0 with the bell
// and nothing allocated when memory ran out.
int16_t raw_list_build(const double* values, size_t n, raw_node** head);
// Number of nodes of a list.
long raw_count(const raw_node* head);

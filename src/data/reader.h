// The data file reader: its contract.
//
// What it reads.  A data file is plain text; each line holds one
// observation as its first token, the first run of characters that are
// neither blanks, tabs nor line ends.  The token must begin with a decimal
// number: an optional sign, digits with an optional point, an optional
// exponent ("1e" and "1e+" are the number 1 followed by other characters).
// A hexadecimal form ("0x1A") is not a number here; a number beyond the
// range of a double is refused; one below the smallest denormal reads as 0.
// A line, of any length, ends at a line feed, at a carriage return and line
// feed together (one line end, as text mode reads it), or at a carriage
// return alone (the line end of old Macintosh files); the end of the stream
// ends the last line.
//
// What it gives.  The observations as one list in ascending order, equal
// values in file order (the two zeros count as equal, so zeros of either
// sign stand in the order of the file).  Every line that holds no
// observation is reported in a message box of its own, in file order,
// quoting its physical line number ("Domain data has incorrect format or is
// missing from input file line N."); a stream without any observation says
// "No valid data found in input file.".  Memory that runs out, or values
// beyond the memory budget (machine::data_memory_budget, 16 bytes a value),
// ring the bell and give nothing, whatever was read.  A stream that could
// not be read whole gives nothing either: a read that failed part way, a
// file whose size, time of change or name no longer match what was opened,
// or a read of a pipe that gave way to a quit request.  The result is the
// same in every
// run, whatever the number of workers: the text is cut into pieces by its
// bytes alone, and the boxes come in the order of the lines.
//
// How it is built: a regular file is read in pieces at fixed offsets by
// the workers side by side (pieces.h); any other stream goes through the
// source (source.h), which reads it in large rounds of whole lines; the
// tokeniser (tokens.h) finds the token of a line and converts its number;
// the key sort (keysort.h) puts the values, as sort keys, in list order;
// reader.cpp converts the rounds with the workers, builds the list and
// shows the messages.
#pragma once

#include <cstdint>

#include "data/source.h"
#include "data/tokens.h"

namespace machine {
struct File;
}

struct raw_node;

// Reads the file named by file_name into raw_list, with a status box while
// it reads; reports every failure ("File NAME not found.", "Can't open file
// NAME.", "Not enough memory to read file NAME.", "Error reading file NAME:
// REASON." with the system's reason or "it changed while it was read", a
// long NAME quoted by its end; nothing when a quit request stopped it).  255
// when the file was read and its values (or none) replaced the data, the
// histogram and the fits (current_file names it, and the next plot starts
// from a new bin count); 0 when it could not be opened, did not fit in
// memory or could not be read whole, which leaves all of them as they were.
int16_t read_data_file();
// read_data_file's steps once the file is open, the name to show in its
// messages given: the status box, the stream read into a list of its own,
// which then replaces the data, the histogram and the fits.  Same result;
// the caller closes the stream.
int16_t read_data_stream(machine::File* f, const char* name);
// What a read that succeeded does with its list: it replaces the data (the
// list before is released), the histogram and every fit go, the next plot
// starts from a new bin count, and current_file takes file_name.
void replace_data(raw_node* fresh);
// Reads every remaining line of the stream into a new ascending list stored
// in *head; 255 when at least one value was stored.
int16_t parse_data_stream(machine::File* stream, raw_node** head);
// Reads one line and converts its first token; 255 with the value stored, 0
// at the end of the stream (no message) or for a bad line (after its
// message, which quotes the line number).
int16_t read_data_value(data_reader* in, double* value, int64_t line);

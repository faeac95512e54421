// A pass over a data file or standard input that keeps no observation:
// each line is read as the data file reader reads it (the same tokens, the
// same numbers, the same message for a line without one) and its value
// goes into a summary, or is counted into the program's bins.
#pragma once

#include <cstdint>

#include "summary/summary.h"

namespace machine {
struct File;
}

// What a pass came to.
enum stream_outcome : int16_t {
    STREAM_READ,         // the whole stream was read
    STREAM_NO_MEMORY,    // a line or a page of the summary found none
    STREAM_READ_ERROR,   // the stream reported an error part way
    STREAM_CHANGED,      // the file changed while it was read
    STREAM_INTERRUPTED,  // a read gave way to a quit request
    STREAM_REFUSED,      // the named column is not in the header (after its message)
};

// Reads every line of the stream into s (not null), each bad line told by
// its number in the program's words; or, with s null, counts each value
// into counts[summary_bin_of(v, tops, ntops, discrete)], silently.
// Reads every value of the stream, silently, handing each to visit(ctx, v).
stream_outcome summary_visit_stream(machine::File* stream, void (*visit)(void* ctx, double v),
                                    void* ctx);
stream_outcome summary_read_stream(machine::File* stream, data_summary* s, const double* tops,
                                   int32_t ntops, bool discrete, double* counts);

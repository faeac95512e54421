// The data file reader and the ascending list of observations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/cpu.h"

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

// ---- passes over the list, piece by piece ----
//
// A long pass over the list (a sum, the histogram's counts) goes piece by
// piece: RAW_PIECE nodes from the head, the last piece shorter.  Each piece
// is worked through on its own, in list order, on the machine's workers,
// and the results of the pieces are then combined one after the other in
// list order.  The pieces depend only on the list, never on the number of
// workers, so one worker and many give the same result to the last bit.
// The pieces are handed out in batches, so that a pass needs no memory of
// its own however long the list is.
constexpr size_t RAW_PIECE = 32768;
constexpr size_t RAW_BATCH = 64;

struct raw_batch {
    const raw_node* first[RAW_BATCH];  // the first node of each piece
    size_t size[RAW_BATCH];            // and its number of nodes
    size_t count;                      // pieces in the batch
    const raw_node* rest;              // the first node after the batch; null at the end
};

// Fills the batch with the pieces that begin at `from`, which must be the
// head or the `rest` of the batch before.
void raw_batch_from(const raw_node* from, raw_batch* batch);

// `total` with the sums of `count` pieces added to it in order: how the
// pieces' sums of a pass are combined, batch after batch, from 0.
double raw_add_pieces(double total, const double* sums, size_t count);

// Visits the values of a piece in list order.
template <typename Visit>
void raw_piece_each(const raw_node* first, size_t count, Visit visit) {
    const raw_node* p = first;
    for (size_t k = 0; k < count; ++k, p = p->next) visit(p->value);
}

// A pass over the list: on the workers, piece(k, first, size) for each
// piece k of a batch (its first node and its number of nodes); then, on
// this thread, done(batch), where the pieces' results are combined in list
// order; batch after batch.
template <typename Piece, typename Done>
void raw_pass(const raw_node* first, Piece piece, Done done) {
    raw_batch batch;
    for (const raw_node* at = first; at != nullptr; at = batch.rest) {
        raw_batch_from(at, &batch);
        machine::parallel_for(batch.count, 1, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) piece(k, batch.first[k], batch.size[k]);
        });
        done(static_cast<const raw_batch&>(batch));
    }
}

// The sum over the list of the terms that term(v, &t) gives (it returns
// false for a value that gives none), piece by piece on the workers, the
// pieces' sums added in list order to 0.  *count, when asked for, gets the
// number of terms.
template <typename Term>
double raw_list_sum(const raw_node* first, Term term, size_t* count) {
    double total = 0.0;
    size_t terms = 0;
    double sums[RAW_BATCH];
    size_t counts[RAW_BATCH];
    raw_pass(
        first,
        [&](size_t k, const raw_node* from, size_t size) {
            double sum = 0.0;
            size_t n = 0;
            raw_piece_each(from, size, [&](double v) {
                double t = 0.0;
                if (term(v, &t)) {
                    sum += t;
                    ++n;
                }
            });
            sums[k] = sum;
            counts[k] = n;
        },
        [&](const raw_batch& batch) {
            total = raw_add_pieces(total, sums, batch.count);
            for (size_t k = 0; k < batch.count; ++k) terms += counts[k];
        });
    if (count != nullptr) *count = terms;
    return total;
}

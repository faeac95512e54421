// The ascending list of observations (the data file reader, which builds
// it, is data/reader.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "machine/cpu.h"

struct raw_node {
    double value;
    raw_node* next;
};

// Writes a node.  Where the processor can, and the node lies on a 16-byte
// boundary, the node goes straight to memory without first fetching the
// line it overwrites, for the builders of lists far larger than the
// caches, which nothing reads again soon.
inline void store_node(raw_node* at, double value, raw_node* next, bool aligned) {
#if defined(__SSE2__)
    if (aligned) {
        long long bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        const auto link = static_cast<long long>(reinterpret_cast<uintptr_t>(next));
        _mm_stream_si128(reinterpret_cast<__m128i*>(at), _mm_set_epi64x(link, bits));
        return;
    }
#endif
    (void)aligned;
    const raw_node node{value, next};
    std::memcpy(at, &node, sizeof node);
}

// Makes the nodes written by store_node seen by every thread.
inline void nodes_stored() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Links a node into the ascending list; *cursor is where the previous
// insertion ended (null for a new list).
void raw_list_insert(raw_node** head, raw_node** cursor, raw_node* node);
// Releases every node; 255, or 0 when the heap check afterwards fails.
int16_t free_raw_list(raw_node** head);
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

// The number of nodes from `node` on that its builder marked as lying side
// by side in memory, each linked to the next (0 when none are).
size_t raw_linked_run(const raw_node* node);

// Visits the values of a piece in list order: nodes that lie side by side
// by their places, without waiting for each link to be read.
template <typename Visit>
void raw_piece_each(const raw_node* first, size_t count, Visit visit) {
    if (raw_linked_run(first) >= count) {
        for (size_t k = 0; k < count; ++k) visit(first[k].value);
        return;
    }
    const raw_node* p = first;
    for (size_t k = 0; k < count; ++k, p = p->next) visit(p->value);
}

// ---- what a builder finds on its way ----
//
// A builder that writes every value of a new list in list order can keep
// what the first pass of a histogram would find of it: the sum of each of
// its pieces, taken as raw_pass takes them.  What is kept holds while the
// pool of nodes has not changed since (raw_node_pool.changes): a node
// linked in or released, a block given back or marked, forgets it.

// Room for the sums of the pieces of a list about to be built, or null
// when it has more pieces than can be kept; whatever was kept is forgotten.
double* raw_sums_room(size_t pieces);
// Keeps the sums written to the room as those of the list in order from
// `head`: `count` nodes, the last of them holding `last`.
void raw_keep_sums(const raw_node* head, size_t count, double last);
// What is kept of the list from `head`, when it still holds: its number of
// nodes, its last value, and the sum of its values (the pieces' sums added
// in list order to 0).  False when nothing holds.
bool raw_kept_sums(const raw_node* head, size_t* count, double* last, double* sum);

// The number of pieces of a list of n nodes.
inline size_t raw_pieces_of(size_t n) {
    return (n + RAW_PIECE - 1) / RAW_PIECE;
}

// The sum of piece k of a list of n nodes that lie side by side from
// `first`, its values added in list order to 0 as a pass adds them.
inline double raw_piece_sum(const raw_node* first, size_t n, size_t k) {
    double sum = 0.0;
    for (size_t i = k * RAW_PIECE; i < std::min(n, (k + 1) * RAW_PIECE); ++i) sum += first[i].value;
    return sum;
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

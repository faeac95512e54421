// The data file reader's way through a stream that can be read at any
// offset (a regular file, bytes in memory): the text cut at fixed offsets
// into pieces, which the workers read and convert side by side, every
// piece's keys written straight to their place in the block of nodes that
// becomes the list (its nodes themselves, when the file looks to be in
// order).  A pipe or a terminal is read from the front instead
// (reader.cpp); both give the same list and the same boxes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/keysort.h"

namespace machine {
struct File;
}

struct raw_node;

namespace data_reading {

// The observations in file order, as keys, kept in the block of nodes that
// will hold the list.  A node is two words, so a block of n nodes holds the
// n keys in its first half and gives the sort its scratch in the second;
// once in order, the keys are turned into the nodes where they stand.
struct value_store {
    raw_node* block;  // null before the first value
    uint64_t* keys;   // the words of the block
    size_t capacity;  // nodes of the block, and so keys it can take
    key_summary summary;
    // The block holds the observations as the list's nodes already, in
    // file order, which is list order, and linked (keys is null then).
    bool linked;
    // Linked, and the room for the sums of the list's pieces
    // (raw_sums_room) holds them.
    bool summed;
};

constexpr value_store EMPTY_STORE = {nullptr, nullptr, 0, EMPTY_SUMMARY, false, false};

// Whether the store has one of its three forms: empty (no block, no keys,
// no values); the keys at the start of its block; or linked, the block the
// list's nodes in ascending order, one a place, without keys.  It is summed
// only when linked, and never holds more values than its block has room
// for.  (What the checks of the reader hold it to.)
inline bool store_in_form(const value_store* s) {
    if (s->summed && !s->linked) return false;
    if (s->summary.count > s->capacity) return false;
    if (s->block == nullptr) return s->keys == nullptr && !s->linked && s->summary.count == 0;
    if (s->linked) {
        return s->keys == nullptr && s->summary.ascending && s->summary.count == s->capacity;
    }
    return s->keys == reinterpret_cast<const uint64_t*>(s->block);
}

// Bytes of the stream in a piece.  A piece holds the lines that start in
// its bytes, so where a piece begins depends on the text alone, never on
// the number of workers.
constexpr size_t FILE_PIECE = size_t{1} << 18;

enum pieces_outcome : int16_t { PIECES_READ, PIECES_NO_MEMORY, PIECES_CHANGED };

// Reads the whole stream into the empty store: the lines of each piece
// counted first, which gives every piece its place among the keys, then
// converted there.  A stream that proves to be in order is converted into
// the list's nodes (the store linked), with the sums of the list's pieces
// kept for the histogram when there is room for them (summed).  Every bad
// line is told to bad_line(number), in file order, once the stream is
// read.  PIECES_NO_MEMORY leaves the store empty, also when the stream
// holds more than `most_values` lines (the memory budget).
// PIECES_CHANGED, with the store empty and nothing told, when the two reads
// of the stream found different bytes, a read failed (file_error) or the
// file is no longer the one opened (file_unchanged): what was read is then
// no version of the file.
pieces_outcome read_pieces(machine::File* f, value_store* s, void (*bad_line)(int64_t line),
                           size_t most_values);

}  // namespace data_reading

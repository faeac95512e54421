// Blocks of equal records for the data lists.
//
// A list of millions of observations, or a histogram of thousands of bins,
// is far too slow to allocate one record at a time.  The builders of this
// folder take their records from blocks instead.  Other parts of the program
// still link records that they allocated one by one into the same lists, so
// whoever releases a record asks its pool first: a record that lies in one of
// the pool's blocks is only counted off, and the block goes back when its
// last record does; any other record is released by itself.
#pragma once

#include <cstddef>
#include <cstdint>

struct elem_block;

struct elem_pool {
    elem_block* blocks;  // every block still holding a live record
    // The block of the last lookup, tried first.  The workers of a pass
    // look records up at once, so blocks.cpp reads and writes it only as a
    // relaxed atomic.
    elem_block* hit;
    // Counts every change that the pool is told of or makes: records given
    // out or back, a block trimmed or dropped, links marked or changed.  A
    // figure kept about a list holds while the count has not moved.
    uint64_t changes;
};

// Allocates a block of `count` records of `elem_size` bytes each (reported
// to alloc_account) and returns the first record, or null when memory ran
// out.  The bell is the caller's.
void* pool_take(elem_pool* pool, size_t elem_size, size_t count);
// Counts one record of a block off; 255 when it lay in one of the pool's
// blocks (which is released with its last record), 0 when it did not and
// the caller must release it by itself.
int16_t pool_give_back(elem_pool* pool, const void* elem);
// The number of records from `elem` to the end of its block, `elem`
// included, when it lies in one of the pool's blocks; 0 when it does not.
size_t pool_room(elem_pool* pool, const void* elem, size_t elem_size);
// Counts `count` records of one block, from `first` on, off at once, as
// pool_give_back does one by one.
void pool_give_back_run(elem_pool* pool, const void* first, size_t count);
// Keeps only the first `count` records of the block that holds `first` in
// use, for a builder that took more than it needed: the block goes back
// when those have, and the records after them no longer count as the
// block's (pool_room ends before them).
void pool_trim(elem_pool* pool, const void* first, size_t count);
// Releases the block that holds `first` at once, whatever it still holds
// (for a builder that gives up half way).
void pool_drop(elem_pool* pool, void* first);

// A builder that links the records of a block each to the one after it in
// memory says so: the `count` records from `first` on are marked, the link
// of the last of them left out (it may lead anywhere).  A long pass over a
// list then takes such a stretch by counting, without reading every link.
void pool_mark_linked(elem_pool* pool, const void* first, size_t count);
// Whoever changes the link of a record must say so first: the mark of its
// block then ends at that record.  Nothing happens for a record that lies
// in no block.
void pool_link_changed(elem_pool* pool, const void* elem);
// The number of records from `elem` on, `elem` included, that are marked
// as linked each to the next in memory (the link of the last one not
// included); 0 when `elem` lies in no marked stretch.
size_t pool_linked_run(elem_pool* pool, const void* elem, size_t elem_size);

// The pools of the raw data list and of the histogram bins.
extern elem_pool raw_node_pool;
extern elem_pool freq_bin_pool;

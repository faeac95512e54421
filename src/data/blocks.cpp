#include "data/blocks.h"

#include <algorithm>
#include <cstdint>

#include "core/state.h"

// Each block starts with this header; its records follow it directly.
struct elem_block {
    elem_block* next;
    elem_block* prev;
    uintptr_t first;  // address of the first record
    uintptr_t end;    // address just after the last record handed out
    size_t elem_size;
    size_t bytes;  // the whole allocation, header included
    size_t live;   // records not yet given back
    // The marked stretch: each record from linked_first up to (not
    // including) linked_last is linked to the record after it; none when
    // linked_last is 0.
    uintptr_t linked_first;
    uintptr_t linked_last;
};

namespace {

// The header is padded to 16 bytes so that records of doubles and pointers
// that follow it are aligned as they would be on their own.
constexpr size_t HEADER_BYTES = (sizeof(elem_block) + 15) / 16 * 16;

// The machine's workers look records up at the same time (the pieces of a
// pass over the list each ask whether theirs are marked), so the block of
// the last lookup is read and written as a relaxed atomic.  No order is
// needed: it is only a guess, checked against the address before it is
// used, and whatever value a worker sees is a block of the pool, whose
// header was written before the job began and stays as it is until the job
// has ended (blocks are taken, trimmed and released only between jobs).
// On the processors the program runs on such a load or store is the plain
// move it was before.
elem_block* last_hit(const elem_pool* pool) {
    return __atomic_load_n(&pool->hit, __ATOMIC_RELAXED);
}

void set_last_hit(elem_pool* pool, elem_block* b) {
    __atomic_store_n(&pool->hit, b, __ATOMIC_RELAXED);
}

elem_block* find_block(elem_pool* pool, uintptr_t at) {
    elem_block* b = last_hit(pool);
    if (b != nullptr && at >= b->first && at < b->end) return b;
    for (b = pool->blocks; b != nullptr; b = b->next) {
        if (at >= b->first && at < b->end) {
            set_last_hit(pool, b);
            return b;
        }
    }
    return nullptr;
}

void release_block(elem_pool* pool, elem_block* b) {
    if (b->prev != nullptr) {
        b->prev->next = b->next;
    } else {
        pool->blocks = b->next;
    }
    if (b->next != nullptr) b->next->prev = b->prev;
    if (last_hit(pool) == b) set_last_hit(pool, nullptr);
    sys_release(b, b->bytes);
}

}  // namespace

elem_pool raw_node_pool = {nullptr, nullptr, 0};
elem_pool freq_bin_pool = {nullptr, nullptr, 0};

void* pool_take(elem_pool* pool, size_t elem_size, size_t count) {
    if (count == 0 || elem_size == 0) return nullptr;
    if (count > (SIZE_MAX - HEADER_BYTES) / elem_size) return nullptr;
    const size_t bytes = HEADER_BYTES + elem_size * count;
    void* mem = sys_alloc(bytes);
    if (mem == nullptr) return nullptr;
    ++pool->changes;
    auto* b = static_cast<elem_block*>(mem);
    auto* first = static_cast<unsigned char*>(mem) + HEADER_BYTES;
    b->first = reinterpret_cast<uintptr_t>(first);
    b->end = b->first + elem_size * count;
    b->elem_size = elem_size;
    b->bytes = bytes;
    b->live = count;
    b->linked_first = 0;
    b->linked_last = 0;
    b->prev = nullptr;
    b->next = pool->blocks;
    if (pool->blocks != nullptr) pool->blocks->prev = b;
    pool->blocks = b;
    set_last_hit(pool, b);
    return first;
}

int16_t pool_give_back(elem_pool* pool, const void* elem) {
    ++pool->changes;
    elem_block* b = find_block(pool, reinterpret_cast<uintptr_t>(elem));
    if (b == nullptr) return 0;
    if (--b->live == 0) release_block(pool, b);
    return 255;
}

size_t pool_room(elem_pool* pool, const void* elem, size_t elem_size) {
    const auto at = reinterpret_cast<uintptr_t>(elem);
    const elem_block* b = find_block(pool, at);
    return b == nullptr ? 0 : (b->end - at) / elem_size;
}

void pool_give_back_run(elem_pool* pool, const void* first, size_t count) {
    ++pool->changes;
    elem_block* b = find_block(pool, reinterpret_cast<uintptr_t>(first));
    if (b == nullptr) return;
    b->live = count < b->live ? b->live - count : 0;
    if (b->live == 0) release_block(pool, b);
}

void pool_trim(elem_pool* pool, const void* first, size_t count) {
    ++pool->changes;
    elem_block* b = find_block(pool, reinterpret_cast<uintptr_t>(first));
    if (b == nullptr || count >= b->live) return;
    b->live = count;
    // The records past them were never handed out: no address among them
    // belongs to the block any more, so that nothing reads them as records.
    b->end = b->first + count * b->elem_size;
    if (b->linked_last >= b->end) b->linked_last = b->end - b->elem_size;
    if (b->linked_first > b->linked_last) b->linked_first = b->linked_last = 0;
}

void pool_drop(elem_pool* pool, void* first) {
    ++pool->changes;
    elem_block* b = find_block(pool, reinterpret_cast<uintptr_t>(first));
    if (b != nullptr) release_block(pool, b);
}

void pool_mark_linked(elem_pool* pool, const void* first, size_t count) {
    ++pool->changes;
    const auto at = reinterpret_cast<uintptr_t>(first);
    elem_block* b = find_block(pool, at);
    if (b == nullptr || count == 0) return;
    const size_t room = (b->end - at) / b->elem_size;
    b->linked_first = at;
    b->linked_last = at + (std::min(count, room) - 1) * b->elem_size;
}

void pool_link_changed(elem_pool* pool, const void* elem) {
    ++pool->changes;
    const auto at = reinterpret_cast<uintptr_t>(elem);
    elem_block* b = find_block(pool, at);
    // A record before the stretch, or its last one (whose link is not
    // part of it), leaves it whole.
    if (b == nullptr || b->linked_last == 0 || at < b->linked_first || at >= b->linked_last) return;
    b->linked_last = at;
}

size_t pool_linked_run(elem_pool* pool, const void* elem, size_t elem_size) {
    const auto at = reinterpret_cast<uintptr_t>(elem);
    const elem_block* b = find_block(pool, at);
    if (b == nullptr || b->linked_last == 0 || at < b->linked_first || at > b->linked_last) {
        return 0;
    }
    return (b->linked_last - at) / elem_size + 1;
}

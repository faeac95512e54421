// The ascending list of observations: insertion by the ordering rule, the
// list built at once from values already in order, and its release.
#include "data/rawlist.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/state.h"
#include "data/blocks.h"
#include "machine/cpu.h"
#include "machine/memory.h"

namespace {

// Nodes per block: 1 MB of nodes, so that ten million observations take
// about 150 blocks and a small file takes one block of its own size.
constexpr size_t NODES_PER_BLOCK = 65536;

// The number of nodes from n on that follow each other in memory as they
// do in the list, n included, among the `room` nodes left in its block (0
// for a node of its own).  The test of each link reads the block as an
// array, without waiting for the link before it.
size_t linked_run(const raw_node* n, size_t room) {
    size_t run = 1;
    while (run < room && n[run - 1].next == &n[run]) ++run;
    return run;
}

// The same, for a stretch its builder marked by the mark, without a test of
// its links.
size_t run_at(const raw_node* n, size_t room) {
    const size_t marked = raw_linked_run(n);
    return marked > 0 ? marked : linked_run(n, room);
}

// Links tested by one worker at a time when a long stretch of a block is
// checked for the nodes that follow each other.
constexpr size_t LINK_CHUNK = size_t{1} << 16;

// As linked_run, for up to `limit` nodes of a block: a long stretch is
// tested by the workers, a part each, and the first broken link of any part
// ends the run.
size_t contiguous_run(const raw_node* n, size_t limit) {
    if (limit <= LINK_CHUNK) return linked_run(n, limit);
    std::atomic<size_t> broken{limit - 1};
    machine::parallel_for(limit - 1, LINK_CHUNK, [&](size_t begin, size_t end) {
        // A part after a break already found has nothing to add.
        if (begin >= broken.load(std::memory_order_relaxed)) return;
        for (size_t i = begin; i < end; ++i) {
            if (n[i].next != &n[i + 1]) {
                size_t seen = broken.load(std::memory_order_relaxed);
                while (i < seen && !broken.compare_exchange_weak(seen, i)) {
                }
                return;
            }
        }
    });
    return broken.load() + 1;
}

}  // namespace

void raw_batch_from(const raw_node* from, raw_batch* batch) {
    batch->count = 0;
    size_t in_piece = 0;  // nodes of the batch's last piece, until it is full
    const raw_node* at = from;
    while (at != nullptr) {
        size_t wanted = (RAW_BATCH - batch->count) * RAW_PIECE;
        if (in_piece > 0) wanted += RAW_PIECE - in_piece;
        if (wanted == 0) break;
        const size_t room = pool_room(&raw_node_pool, at, sizeof(raw_node));
        size_t run = 1;
        if (room > 0) {
            // A stretch its builder marked needs no test of its links.
            const size_t limit = std::min(room, wanted);
            const size_t marked = pool_linked_run(&raw_node_pool, at, sizeof(raw_node));
            run = marked >= limit ? limit : contiguous_run(at, limit);
        }
        // The run's nodes lie side by side: the pieces they fill are cut
        // by counting.
        const raw_node* p = at;
        for (size_t left = run; left > 0;) {
            if (in_piece == 0) {
                batch->first[batch->count] = p;
                batch->size[batch->count] = 0;
                ++batch->count;
            }
            const size_t take = std::min(left, RAW_PIECE - in_piece);
            batch->size[batch->count - 1] += take;
            in_piece = in_piece + take == RAW_PIECE ? 0 : in_piece + take;
            p += take;
            left -= take;
        }
        at = p[-1].next;
    }
    batch->rest = at;
}

namespace {

// The sums a builder keeps, for lists of up to 2^31 nodes; the room is
// touched only as far as a list's pieces reach.
constexpr size_t MOST_KEPT_PIECES = size_t{1} << 16;
double kept_sums[MOST_KEPT_PIECES];

struct kept_list {
    const raw_node* head;  // null when nothing is kept
    size_t count;
    double last;
    uint64_t changes;  // raw_node_pool.changes when they were kept
};
kept_list kept = {nullptr, 0, 0.0, 0};

}  // namespace

double* raw_sums_room(size_t pieces) {
    kept = kept_list{nullptr, 0, 0.0, 0};
    return pieces <= MOST_KEPT_PIECES ? kept_sums : nullptr;
}

void raw_keep_sums(const raw_node* head, size_t count, double last) {
    kept = kept_list{head, count, last, raw_node_pool.changes};
}

bool raw_kept_sums(const raw_node* head, size_t* count, double* last, double* sum) {
    if (kept.head == nullptr || kept.head != head || kept.changes != raw_node_pool.changes) {
        return false;
    }
    *count = kept.count;
    *last = kept.last;
    *sum = raw_add_pieces(0.0, kept_sums, raw_pieces_of(kept.count));
    return true;
}

size_t raw_linked_run(const raw_node* node) {
    return pool_linked_run(&raw_node_pool, node, sizeof(raw_node));
}

double raw_add_pieces(double total, const double* sums, size_t count) {
    for (size_t k = 0; k < count; ++k) total += sums[k];
    return total;
}

void raw_list_insert(raw_node** head, raw_node** cursor, raw_node* node) {
    if (*head == nullptr) {
        node->next = nullptr;
        *head = node;
        *cursor = node;
        return;
    }
    // The cursor belongs to the list being built; a caller that starts a
    // new list passes a null cursor, and the search then starts at the head.
    raw_node* start = *cursor;
    if (start == nullptr || node->value < start->value) start = *head;
    raw_node* prev = nullptr;
    raw_node* at = start;
    while (at->next != nullptr && at->value <= node->value) {
        prev = at;
        at = at->next;
    }

    pool_link_changed(&raw_node_pool, node);
    if (at->value > node->value) {
        // A search that starts at the cursor moves past it (its value is
        // not greater), so only a search from the head can stop at its first
        // node: that is the one case without a predecessor.
        if (prev == nullptr) {
            *head = node;
        } else {
            pool_link_changed(&raw_node_pool, prev);
            prev->next = node;
        }
        node->next = at;
        *cursor = at;
    } else {
        node->next = nullptr;
        pool_link_changed(&raw_node_pool, at);
        at->next = node;
        *cursor = node;
    }
}

int16_t free_raw_list(raw_node** head) {
    if (*head == nullptr) return 255;
    raw_node* n = *head;
    while (n != nullptr) {
        // Nodes that follow each other in one block go back together.
        const size_t room = pool_room(&raw_node_pool, n, sizeof(raw_node));
        if (room == 0) {
            raw_node* next = n->next;
            sys_release(n, sizeof(raw_node));
            n = next;
            continue;
        }
        const size_t run = run_at(n, room);
        raw_node* next = n[run - 1].next;
        pool_give_back_run(&raw_node_pool, n, run);
        n = next;
    }
    *head = nullptr;
    if (!machine::heap_ok()) {
        bell();
        return 0;
    }
    return 255;
}

int16_t raw_list_build(const double* values, size_t n, raw_node** head) {
    *head = nullptr;
    if (n == 0) return 255;
    // The blocks are taken here, one after the other; filling them is
    // independent work for the machine's workers.
    const size_t count = (n + NODES_PER_BLOCK - 1) / NODES_PER_BLOCK;
    auto* blocks = static_cast<raw_node**>(sys_alloc(count * sizeof(raw_node*)));
    if (blocks == nullptr) {
        bell();
        return 0;
    }
    for (size_t b = 0; b < count; ++b) {
        const size_t nodes = b + 1 < count ? NODES_PER_BLOCK : n - b * NODES_PER_BLOCK;
        blocks[b] = static_cast<raw_node*>(pool_take(&raw_node_pool, sizeof(raw_node), nodes));
        if (blocks[b] == nullptr) {
            for (size_t k = 0; k < b; ++k) pool_drop(&raw_node_pool, blocks[k]);
            sys_release(blocks, count * sizeof(raw_node*));
            bell();
            return 0;
        }
    }
    machine::parallel_for(count, 1, [&](size_t begin, size_t end) {
        for (size_t b = begin; b < end; ++b) {
            raw_node* block = blocks[b];
            const size_t first = b * NODES_PER_BLOCK;
            const size_t nodes = b + 1 < count ? NODES_PER_BLOCK : n - first;
            for (size_t i = 0; i + 1 < nodes; ++i) {
                block[i].value = values[first + i];
                block[i].next = &block[i + 1];
            }
            block[nodes - 1].value = values[first + nodes - 1];
            block[nodes - 1].next = b + 1 < count ? blocks[b + 1] : nullptr;
        }
    });
    for (size_t b = 0; b < count; ++b) {
        const size_t nodes = b + 1 < count ? NODES_PER_BLOCK : n - b * NODES_PER_BLOCK;
        pool_mark_linked(&raw_node_pool, blocks[b], nodes);
    }
    *head = blocks[0];
    sys_release(blocks, count * sizeof(raw_node*));
    return 255;
}

long raw_count(const raw_node* head) {
    long n = 0;
    while (head != nullptr) {
        const size_t run = run_at(head, pool_room(&raw_node_pool, head, sizeof(raw_node)));
        n += static_cast<long>(run);
        head = head[run - 1].next;
    }
    return n;
}

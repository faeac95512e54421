// Memory of the emulated PC over the host allocator.

#include "machine/memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <unordered_set>

namespace machine {

namespace {

constexpr uint16_t kConventionalKb = 640;
// About 500 KB free: what a 640 KB machine with DOS, a mouse driver and the
// program itself loaded would report.
constexpr uint16_t kLargestFreeParagraphs = 0x7A12;

long g_fail_after = -1;
bool g_heap_damaged = false;

// Every block handed out and not yet released.  The system, like any DOS
// program, leaves its windows, menus and lists to the operating system at
// exit instead of releasing them one by one; the machine is that operating
// system, so it reclaims them when it is reset (the tests reset it between
// runs).  The addresses are kept disguised, so that a leak checker still
// sees a block as lost once the system itself no longer points at it: the
// program's own leaks stay visible.  The set is never destroyed, so a
// release during the exit still finds it.
constexpr uintptr_t kDisguise = static_cast<uintptr_t>(0xA5C3F00DB16B00B5ull);

std::unordered_set<uintptr_t>& live_blocks() {
    static auto* blocks = new std::unordered_set<uintptr_t>;
    return *blocks;
}

uintptr_t disguised(void* block) {
    return reinterpret_cast<uintptr_t>(block) ^ kDisguise;
}

}  // namespace

void mem_expect_dense(void* block, size_t bytes) {
    // Only the large pages that lie wholly inside the block are asked for.
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t to = (start + bytes) & ~(kLargePage - 1);
#ifdef MADV_HUGEPAGE
    if (block != nullptr && to > from) {
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
#else
    (void)from;
    (void)to;
#endif
}

uint16_t bios_memory_kb() {
    return kConventionalKb;
}

uint16_t largest_free_paragraphs() {
    return kLargestFreeParagraphs;
}

void* mem_alloc(size_t bytes) {
    if (g_fail_after == 0) {
        g_fail_after = -1;
        return nullptr;
    }
    if (g_fail_after > 0) --g_fail_after;
    // A request of 0 bytes still gets a block of its own, as a DOS
    // allocation of 0 paragraphs did.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) return nullptr;
    try {
        live_blocks().insert(disguised(block));
    } catch (const std::bad_alloc&) {
        // No room to keep the block's name: it is refused like any other
        // request that memory cannot meet.
        std::free(block);
        return nullptr;
    }
    return block;
}

void mem_release(void* block) {
    if (block == nullptr) return;
    live_blocks().erase(disguised(block));
    std::free(block);
}

bool heap_ok() {
    return !g_heap_damaged;
}

void mem_fail_after(long successes) {
    g_fail_after = successes < 0 ? -1 : successes;
}

bool mem_failure_pending() {
    return g_fail_after >= 0;
}

void mem_set_heap_damaged(bool damaged) {
    g_heap_damaged = damaged;
}

long mem_live_blocks() {
    return static_cast<long>(live_blocks().size());
}

void memory_reset() {
    g_fail_after = -1;
    g_heap_damaged = false;
    for (uintptr_t d : live_blocks()) std::free(reinterpret_cast<void*>(d ^ kDisguise));
    live_blocks().clear();
}

}  // namespace machine

// Memory of the emulated PC: plausible figures for a 640 KB machine, the
// allocator the system uses for its records and images, and the heap check.
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {

// Conventional memory in KB (640).
uint16_t bios_memory_kb();
// Largest free block in 16-byte paragraphs, as a failed request of 65535
// paragraphs reports it.
uint16_t largest_free_paragraphs();

// Allocation for the system's records, lists and images.  Returns null when
// the allocation fails (or a test made it fail).
void* mem_alloc(size_t bytes);
void mem_release(void* block);
// Says that a large block will be written through from end to end: it is
// then backed by the host's large pages where it has them, which cuts the
// cost of taking its pages in (and of reading it later) many times over.
void mem_expect_dense(void* block, size_t bytes);
// True when the heap is consistent (the host allocator offers no check, so
// this is true unless a test says otherwise).
bool heap_ok();

// Test hooks: fail the allocation that comes after `successes` more
// successful ones (-1: never fail); only that one allocation fails, the
// ones after it succeed again.  Pretend the heap is damaged.
void mem_fail_after(long successes);
// True while the failure asked for has not come yet.
bool mem_failure_pending();
void mem_set_heap_damaged(bool damaged);

// Blocks handed out by mem_alloc and not yet released (for leak tests).
long mem_live_blocks();
// Clears the test hooks (never fail, heap good) and reclaims every block
// still handed out, as an operating system does when a program ends.
void memory_reset();

}  // namespace machine

// The notes of the temporary files being written, kept so that a signal
// handler can read them: fixed slots of plain bytes, each with one atomic
// word that says whether it holds a note and how often it was reused.

#include "machine/temporaries.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace machine {

namespace {

// More temporary files than any program here writes at once (veldrix-fit
// writes one, the window host a screenshot beside a page of the printer).
constexpr int kSlots = 16;

// The low bits of a slot's word: free, being written, holding a note.  The
// rest counts the slot's uses, so that a handler that copied a note can see
// whether the slot was taken for another one meanwhile.
constexpr uint32_t kFree = 0;
constexpr uint32_t kWriting = 1;
constexpr uint32_t kNoted = 2;
constexpr uint32_t kStateBits = 3;
constexpr uint32_t kOneUse = 4;

struct Slot {
    std::atomic<uint32_t> word{kFree};
    char path[PATH_MAX];
};

Slot g_slots[kSlots];
// Two threads noting at once take two different slots.  The handler never
// takes it.
std::mutex g_noting;

static_assert(std::atomic<uint32_t>::is_always_lock_free,
              "a signal handler reads the slots' words without a lock");

// True while something stands at the path (the temporary file has not
// been renamed or removed yet).
bool stands(const char* path) {
    struct stat info {};
    return ::lstat(path, &info) == 0 || errno != ENOENT;
}

// Marks a slot free, or taken for a new note, as one more use of it.
uint32_t next_use(uint32_t word, uint32_t state) {
    return (word & ~kStateBits) + kOneUse + state;
}

}  // namespace

void note_temporary(const char* path) {
    const size_t length = std::strlen(path);
    if (length == 0 || length >= PATH_MAX) return;
    std::lock_guard<std::mutex> lock(g_noting);
    // A free slot first, and the note of a file that went only when none
    // is free: a note that another thread made just now may not have its
    // file yet.
    for (const bool free_only : {true, false}) {
        for (Slot& slot : g_slots) {
            uint32_t word = slot.word.load(std::memory_order_acquire);
            const uint32_t state = word & kStateBits;
            if (state != kFree && (free_only || state != kNoted || stands(slot.path))) continue;
            const uint32_t taken = next_use(word, kWriting);
            if (!slot.word.compare_exchange_strong(word, taken, std::memory_order_acq_rel)) {
                continue;
            }
            std::memcpy(slot.path, path, length + 1);
            slot.word.store((taken & ~kStateBits) | kNoted, std::memory_order_release);
            return;
        }
    }
}

void forget_temporary(const char* path) {
    std::lock_guard<std::mutex> lock(g_noting);
    for (Slot& slot : g_slots) {
        const uint32_t word = slot.word.load(std::memory_order_acquire);
        if ((word & kStateBits) != kNoted || std::strcmp(slot.path, path) != 0) continue;
        slot.word.store(next_use(word, kFree), std::memory_order_release);
        return;
    }
}

void remove_temporaries() {
    for (Slot& slot : g_slots) {
        const uint32_t word = slot.word.load(std::memory_order_acquire);
        if ((word & kStateBits) != kNoted) continue;
        char copy[PATH_MAX];
        std::memcpy(copy, slot.path, sizeof copy);
        copy[PATH_MAX - 1] = '\0';
        // A slot taken for another note while it was copied held a file
        // that no longer stood: there is nothing to remove.
        if (slot.word.load(std::memory_order_acquire) != word) continue;
        ::unlink(copy);
    }
}

}  // namespace machine

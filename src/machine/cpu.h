// The processors of the machine: a pool of worker threads for pure
// computation.  The system stays single-threaded in all it shows and reads;
// a routine with a long pass over its data may hand the per-value work of
// that pass to the workers and wait for it, as a program of the time would
// have handed it to a coprocessor.
#pragma once

#include <cstddef>
#include <functional>

namespace machine {

// Number of workers (at least 1).
unsigned cpu_workers();

// Calls work(begin, end) for consecutive ranges of [0, count) of at most
// `chunk` items each, spread over the workers and the calling thread, and
// returns when all are done.  The ranges must be independent and must not
// touch the machine's devices.
void parallel_for(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& work);

}  // namespace machine

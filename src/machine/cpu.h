// The processors of the machine: a pool of worker threads for pure
// computation.  The system stays single-threaded in all it shows and reads;
// a routine with a long pass over its data may hand the per-value work of
// that pass to the workers and wait for it, as a program of the time would
// have handed it to a coprocessor.
//
// Workers are started only when a job has work for them, and never more
// than it can use: a small file starts none.  VELDRIX_THREADS, when it holds
// a whole number from 1 to 256, sets how many threads may work at once, the
// calling one included; 1 runs everything on the calling thread.
#pragma once

#include <cstddef>
#include <functional>

namespace machine {

// Number of threads a job may use, the calling one included (at least 1):
// VELDRIX_THREADS when it is set to a whole number from 1 to 256, else the
// processors of the system (at most 64).
unsigned cpu_workers();

// The number of threads that a VELDRIX_THREADS value of `setting` asks for
// (null when it is not set): the value when it is a whole number from 1 to
// 256, else the processors of the system (at most 64).
unsigned cpu_workers_for(const char* setting);

// Sets that number for what follows (for the tests, which compare one
// thread with many); 0 goes back to the default above.  Workers already
// started stay, idle, when the number goes down.
void cpu_set_workers(unsigned n);

// Worker threads started so far.
unsigned cpu_started_workers();

// Calls work(begin, end) for consecutive ranges of [0, count) of at most
// `chunk` items each, spread over the workers and the calling thread, and
// returns when all are done.  A job of one range, or one called from inside
// another job, runs on the calling thread alone.  The ranges must be
// independent and must not touch the machine's devices.  Which thread runs
// which range is not fixed, so a caller that combines results of the ranges
// keeps one result per range and combines them in order afterwards.
void parallel_for(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& work);

// As parallel_for, but the calling thread first runs side(), which may
// touch the machine's devices (reading the next block of a file while the
// workers convert this one, say), and then takes ranges as well.
void parallel_for_beside(size_t count, size_t chunk,
                         const std::function<void(size_t, size_t)>& work,
                         const std::function<void()>& side);

}  // namespace machine

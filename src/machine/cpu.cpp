#include "machine/cpu.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace machine {

namespace {

// A pool of workers started on first use.  Each job hands out its ranges
// through an atomic counter; the calling thread takes ranges too, and waits
// until every range is done and every worker that joined the job has left
// it, so that no worker can still be inside one job when the next begins.
// The workers are stopped and joined when the program exits, before the
// leak checker of the sanitizer build looks at the threads.
class WorkerPool {
  public:
    // The pool, or null when not even it could be made (memory ran out):
    // the work is then done on the calling thread alone.
    static WorkerPool* get() {
        static WorkerPool* pool = create();
        return pool;
    }

    void run(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& work) {
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = {&work, count, chunk, (count + chunk - 1) / chunk};
        const Job job = job_;
        next_.store(0);
        done_ = 0;
        ++generation_;
        lock.unlock();
        wake_.notify_all();
        size_t mine = take_ranges(job);
        lock.lock();
        done_ += mine;
        finished_.wait(lock, [&] { return done_ == job.chunks && active_ == 0; });
        job_.work = nullptr;
    }

  private:
    struct Job {
        const std::function<void(size_t, size_t)>* work = nullptr;
        size_t count = 0;
        size_t chunk = 1;
        size_t chunks = 0;
    };

    static WorkerPool* create() {
        // Never destroyed: only its threads are stopped at exit.
        auto* pool = new (std::nothrow) WorkerPool(cpu_workers() - 1);
        if (pool != nullptr) std::atexit([] { get()->stop(); });
        return pool;
    }

    // As many workers as the system gives, up to n: a thread that cannot be
    // started (no memory for its stack) leaves the work to the others.
    explicit WorkerPool(unsigned n) {
        try {
            threads_.reserve(n);
            for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { serve(); });
        } catch (const std::exception&) {
        }
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    // Takes ranges of the job until none are left; returns how many it did.
    size_t take_ranges(const Job& job) {
        size_t did = 0;
        for (size_t k = next_.fetch_add(1); k < job.chunks; k = next_.fetch_add(1)) {
            size_t begin = k * job.chunk;
            (*job.work)(begin, std::min(job.count, begin + job.chunk));
            ++did;
        }
        return did;
    }

    void serve() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock,
                       [&] { return stopping_ || (generation_ != seen && job_.work != nullptr); });
            if (stopping_) return;
            seen = generation_;
            const Job job = job_;
            ++active_;
            lock.unlock();
            size_t did = take_ranges(job);
            lock.lock();
            done_ += did;
            --active_;
            if (done_ == job.chunks && active_ == 0) finished_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    Job job_;
    std::atomic<size_t> next_{0};
    size_t done_ = 0;
    unsigned active_ = 0;
    uint64_t generation_ = 0;
    bool stopping_ = false;
};

}  // namespace

unsigned cpu_workers() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : std::min(n, 64u);
}

void parallel_for(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& work) {
    if (count == 0) return;
    if (chunk == 0) chunk = 1;
    WorkerPool* pool = count <= chunk || cpu_workers() <= 1 ? nullptr : WorkerPool::get();
    if (pool == nullptr) {
        for (size_t begin = 0; begin < count; begin += chunk) {
            work(begin, std::min(count, begin + chunk));
        }
        return;
    }
    pool->run(count, chunk, work);
}

}  // namespace machine

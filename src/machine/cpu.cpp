#include "machine/cpu.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace machine {

namespace {

constexpr unsigned kMostWorkers = 256;
constexpr unsigned kMostDefault = 64;

// The number set by cpu_set_workers; 0 for the default.
std::atomic<unsigned> chosen_workers{0};

// Set on the pool's threads, and on the calling thread while it runs its
// share of a job, so that a job started from inside one runs serially
// instead of replacing the job in progress.
thread_local bool inside_job = false;

unsigned default_workers() {
    static const unsigned n = cpu_workers_for(std::getenv("VELDRIX_THREADS"));
    return n;
}

// A pool of workers, each started when a job first has work for it.  Each
// job hands out its ranges through an atomic counter to the calling thread
// and to the first `helpers` workers; the calling thread waits until every
// range is done and every worker that joined the job has left it, so that
// no worker can still be inside one job when the next begins.  The workers
// are stopped and joined when the program exits, before the leak checker of
// the sanitizer build looks at the threads.
class WorkerPool {
  public:
    // The pool, or null when not even it could be made (memory ran out):
    // the work is then done on the calling thread alone.
    static WorkerPool* get() {
        static WorkerPool* pool = create();
        return pool;
    }

    unsigned started() {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<unsigned>(threads_.size());
    }

    void run(size_t count, size_t chunk, unsigned helpers,
             const std::function<void(size_t, size_t)>& work, const std::function<void()>* side) {
        std::unique_lock<std::mutex> lock(mutex_);
        // A worker started now waits for the generation after this one's
        // predecessor, which is this job.  A thread that cannot be started
        // (no memory for its stack, or a system without threads) leaves the
        // work to the others, and no more are asked for.
        try {
            while (threads_.size() < helpers && !no_more_threads_) {
                const auto index = static_cast<unsigned>(threads_.size());
                const uint64_t seen = generation_;
                threads_.emplace_back([this, index, seen] { serve(index, seen); });
            }
        } catch (const std::exception&) {
            no_more_threads_ = true;
        }
        helpers = std::min(helpers, static_cast<unsigned>(threads_.size()));
        job_ = {&work, count, chunk, (count + chunk - 1) / chunk, helpers};
        const Job job = job_;
        next_.store(0);
        done_ = 0;
        ++generation_;
        lock.unlock();
        wake_.notify_all();
        if (side != nullptr) (*side)();
        inside_job = true;
        const size_t mine = take_ranges(job);
        inside_job = false;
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
        unsigned helpers = 0;
    };

    static WorkerPool* create() {
        // Never destroyed: only its threads are stopped at exit.
        auto* pool = new (std::nothrow) WorkerPool();
        if (pool != nullptr) std::atexit([] { get()->stop(); });
        return pool;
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
            const size_t begin = k * job.chunk;
            (*job.work)(begin, std::min(job.count, begin + job.chunk));
            ++did;
        }
        return did;
    }

    void serve(unsigned index, uint64_t seen) {
        inside_job = true;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock,
                       [&] { return stopping_ || (generation_ != seen && job_.work != nullptr); });
            if (stopping_) return;
            seen = generation_;
            const Job job = job_;
            // Workers beyond what the job can use sit it out.
            if (index >= job.helpers) continue;
            ++active_;
            lock.unlock();
            const size_t did = take_ranges(job);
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
    bool no_more_threads_ = false;
};

}  // namespace

unsigned cpu_workers_for(const char* setting) {
    if (setting != nullptr && *setting >= '1' && *setting <= '9') {
        char* end = nullptr;
        const unsigned long asked = std::strtoul(setting, &end, 10);
        if (*end == '\0' && asked <= kMostWorkers) return static_cast<unsigned>(asked);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1u : std::min(cores, kMostDefault);
}

unsigned cpu_workers() {
    const unsigned chosen = chosen_workers.load();
    return chosen != 0 ? chosen : default_workers();
}

void cpu_set_workers(unsigned n) {
    chosen_workers.store(std::min(n, kMostWorkers));
}

unsigned cpu_started_workers() {
    WorkerPool* pool = WorkerPool::get();
    return pool != nullptr ? pool->started() : 0;
}

namespace {

void run_job(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& work,
             const std::function<void()>* side) {
    if (chunk == 0) chunk = 1;
    const size_t chunks = count == 0 ? 0 : (count + chunk - 1) / chunk;
    const unsigned threads = cpu_workers();
    WorkerPool* pool = chunks <= 1 || threads <= 1 || inside_job ? nullptr : WorkerPool::get();
    if (pool == nullptr) {
        if (side != nullptr) (*side)();
        for (size_t begin = 0; begin < count; begin += chunk) {
            work(begin, std::min(count, begin + chunk));
        }
        return;
    }
    // The calling thread takes ranges too, so a job of k ranges needs k - 1
    // helpers at most.
    const auto helpers = static_cast<unsigned>(std::min<size_t>(threads - 1, chunks - 1));
    pool->run(count, chunk, helpers, work, side);
}

}  // namespace

void parallel_for(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& work) {
    run_job(count, chunk, work, nullptr);
}

void parallel_for_beside(size_t count, size_t chunk,
                         const std::function<void(size_t, size_t)>& work,
                         const std::function<void()>& side) {
    run_job(count, chunk, work, &side);
}

}  // namespace machine

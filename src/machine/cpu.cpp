#include "machine/cpu.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace machine {

namespace {

// A pool of workers started on first use and kept for the run.  Each job
// hands out its ranges through an atomic counter; the calling thread takes
// ranges too, and waits until every range handed out is done.
class WorkerPool {
  public:
    static WorkerPool& get() {
        // Never destroyed: workers may still be parked when the program
        // exits from deep inside the system.
        static auto* pool = new WorkerPool(cpu_workers() - 1);
        return *pool;
    }

    unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

    void run(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& work) {
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = {&work, count, chunk, (count + chunk - 1) / chunk};
        next_.store(0);
        done_ = 0;
        ++generation_;
        lock.unlock();
        wake_.notify_all();
        size_t mine = take_ranges();
        lock.lock();
        done_ += mine;
        finished_.wait(lock, [&] { return done_ == job_.chunks; });
        job_.work = nullptr;
    }

  private:
    struct Job {
        const std::function<void(size_t, size_t)>* work = nullptr;
        size_t count = 0;
        size_t chunk = 1;
        size_t chunks = 0;
    };

    explicit WorkerPool(unsigned n) {
        for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { serve(); });
        for (std::thread& t : threads_) t.detach();
    }

    // Takes ranges until none are left; returns how many it did.
    size_t take_ranges() {
        size_t did = 0;
        for (size_t k = next_.fetch_add(1); k < job_.chunks; k = next_.fetch_add(1)) {
            size_t begin = k * job_.chunk;
            (*job_.work)(begin, std::min(job_.count, begin + job_.chunk));
            ++did;
        }
        return did;
    }

    void serve() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen && job_.work != nullptr; });
            seen = generation_;
            lock.unlock();
            size_t did = take_ranges();
            lock.lock();
            done_ += did;
            if (done_ == job_.chunks) finished_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    Job job_;
    std::atomic<size_t> next_{0};
    size_t done_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace

unsigned cpu_workers() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : std::min(n, 64u);
}

void parallel_for(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& work) {
    if (count == 0) return;
    if (chunk == 0) chunk = 1;
    if (count <= chunk || cpu_workers() <= 1) {
        for (size_t begin = 0; begin < count; begin += chunk) {
            work(begin, std::min(count, begin + chunk));
        }
        return;
    }
    WorkerPool::get().run(count, chunk, work);
}

}  // namespace machine

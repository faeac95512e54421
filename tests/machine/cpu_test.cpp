// The machine's workers: started only for jobs that have work for them,
// never more than a job can use or VELDRIX_THREADS allows, every range done
// once, and a job inside a job run where it stands.  Workers stay for the
// whole process, so each test counts the workers against those that were
// running before it: ctest runs each test in a process of its own, which
// starts with none, and the test program run whole has those of the tests
// before.
#include "machine/cpu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class CpuTest : public ::testing::Test {
  protected:
    void TearDown() override { machine::cpu_set_workers(0); }
};

// The workers there are after a job that needs `helpers` of them, when
// `before` were running: a job starts only those it lacks.
unsigned workers_after(unsigned before, unsigned helpers) {
    return before > helpers ? before : helpers;
}

TEST_F(CpuTest, TheSettingOfThreads) {
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned system = cores == 0 ? 1 : (cores < 64 ? cores : 64);
    struct Case {
        const char* setting;
        unsigned threads;
    };
    const Case cases[] = {
        {nullptr, system}, {"", system},    {"1", 1},        {"4", 4},
        {"256", 256},      {"257", system}, {"0", system},   {"-2", system},
        {"3x", system},    {" 3", system},  {"abc", system}, {"99999999999999999999", system},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting == nullptr ? "(unset)" : c.setting);
        EXPECT_EQ(machine::cpu_workers_for(c.setting), c.threads);
    }
}

TEST_F(CpuTest, WorkersStartOnlyForWorkThatNeedsThem) {
    machine::cpu_set_workers(8);
    std::vector<int> done(1000, 0);
    auto count = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) ++done[i];
    };
    const unsigned before = machine::cpu_started_workers();
    // One range: the calling thread does it alone.
    machine::parallel_for(240, 1000, count);
    EXPECT_EQ(machine::cpu_started_workers(), before);
    // Three ranges need two helpers; the calling thread is the third.
    machine::parallel_for(300, 100, count);
    EXPECT_EQ(machine::cpu_started_workers(), workers_after(before, 2));
    // Many ranges: no more than the setting allows.
    machine::parallel_for(1000, 1, count);
    EXPECT_EQ(machine::cpu_started_workers(), workers_after(before, 7));
    for (size_t i = 0; i < done.size(); ++i) {
        ASSERT_EQ(done[i], i < 240 ? 3 : i < 300 ? 2 : 1) << i;
    }
}

TEST_F(CpuTest, OneThreadRunsEverythingOnTheCaller) {
    machine::cpu_set_workers(1);
    const unsigned before = machine::cpu_started_workers();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    machine::parallel_for(100000, 7, [&](size_t, size_t) {
        if (std::this_thread::get_id() != caller) ++elsewhere;
    });
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(machine::cpu_started_workers(), before);
}

TEST_F(CpuTest, AJobInsideAJobRunsWhereItStands) {
    machine::cpu_set_workers(4);
    const unsigned before = machine::cpu_started_workers();
    std::vector<std::atomic<int>> done(64 * 64);
    machine::parallel_for(64, 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const std::thread::id here = std::this_thread::get_id();
            machine::parallel_for(64, 1, [&](size_t b, size_t e) {
                EXPECT_EQ(std::this_thread::get_id(), here);
                for (size_t j = b; j < e; ++j) ++done[i * 64 + j];
            });
        }
    });
    for (const std::atomic<int>& d : done) ASSERT_EQ(d.load(), 1);
    // The inner jobs start none of their own.
    EXPECT_LE(machine::cpu_started_workers(), workers_after(before, 3));
}

}  // namespace

// The runs of the raw list and the places of the observations in them.

#include "stats/observations.h"

#include "data/blocks.h"

namespace {

// The number of nodes from `at` on that follow each other in memory as they
// do in the list, `at` included: a stretch its builder marked is taken by
// its mark, the links after it tested one by one up to the end of the
// block; a node of its own is a run of one.
size_t run_from(const raw_node* at) {
    const size_t room = pool_room(&raw_node_pool, at, sizeof(raw_node));
    if (room == 0) return 1;
    const size_t marked = pool_linked_run(&raw_node_pool, at, sizeof(raw_node));
    size_t run = marked > 0 ? (marked < room ? marked : room) : 1;
    while (run < room && at[run - 1].next == &at[run]) ++run;
    return run;
}

}  // namespace

void obs_of_array(const double* values, size_t n, obs_run* run, obs_view* view) {
    *run = obs_run{nullptr, values, 0, n};
    *view = obs_view{run, n > 0 ? size_t{1} : size_t{0}, n};
}

size_t obs_list_runs(const raw_node* head, obs_run* room, size_t room_size) {
    size_t runs = 0;
    size_t start = 0;
    for (const raw_node* at = head; at != nullptr;) {
        const size_t count = run_from(at);
        if (runs < room_size) room[runs] = obs_run{at, nullptr, start, count};
        ++runs;
        start += count;
        at = at[count - 1].next;
    }
    return runs;
}

size_t obs_run_of(const obs_view* view, size_t i) {
    size_t lo = 0;
    size_t hi = view->run_count;
    // The last run that starts at or before i.
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (view->runs[mid].start <= i) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

double obs_at(const obs_view* view, size_t i) {
    const obs_run& run = view->runs[obs_run_of(view, i)];
    const size_t j = i - run.start;
    return run.nodes != nullptr ? run.nodes[j].value : run.values[j];
}

size_t obs_first_positive(const obs_view* view) {
    size_t lo = 0;
    size_t hi = view->n;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (obs_at(view, mid) > 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

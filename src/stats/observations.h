// The observations in ascending order as the passes over them read them:
// either a plain array of doubles or the raw list itself, whose nodes lie
// side by side in runs (the blocks its builders take).  A view over the
// list holds one record per run, never a copy of the values, so a pass
// over ten million observations needs no memory beyond the list's.
//
// The passes take the values by their places 0 .. n-1 in ascending order,
// in the fixed pieces of pieces.h, so a view over the list and an array
// of the same values give the same digits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/rawlist.h"

// `count` values from the observation numbered `start`: nodes[0 .. count)
// of the list, or values[0 .. count) of an array (the other null).
struct obs_run {
    const raw_node* nodes;
    const double* values;
    size_t start;
    size_t count;
};

struct obs_view {
    const obs_run* runs;  // in ascending order of start, none empty
    size_t run_count;
    size_t n;  // the number of observations
};

// A view of n values in ascending order held in an array; `run` is the
// room of its one run.
void obs_of_array(const double* values, size_t n, obs_run* run, obs_view* view);

// The runs of the list from `head`: fills room[0 .. room_size) and returns
// the number of runs the list has (more than room_size when they did not
// all fit, and the caller must make more room and ask again).
size_t obs_list_runs(const raw_node* head, obs_run* room, size_t room_size);

// The run that holds observation i (i < view->n).
size_t obs_run_of(const obs_view* view, size_t i);

// Observation i (i < view->n).
double obs_at(const obs_view* view, size_t i);

// Calls visit(i, x) for the observations first .. last-1 in order.
template <typename Visit>
void obs_each(const obs_view* view, size_t first, size_t last, Visit visit) {
    if (first >= last) return;
    size_t r = obs_run_of(view, first);
    size_t i = first;
    while (i < last) {
        const obs_run& run = view->runs[r];
        const size_t from = i - run.start;
        const size_t to = (last - run.start < run.count) ? last - run.start : run.count;
        if (run.nodes != nullptr) {
            for (size_t j = from; j < to; ++j) visit(run.start + j, run.nodes[j].value);
        } else {
            for (size_t j = from; j < to; ++j) visit(run.start + j, run.values[j]);
        }
        i = run.start + to;
        ++r;
    }
}

// The place of the first observation above 0 (view->n when none is).
size_t obs_first_positive(const obs_view* view);

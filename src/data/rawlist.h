// The ascending list of observations (the data file reader, which builds
// it, is data/reader.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct raw_node {
    double value;
    raw_node* next;
};

// Links a node into the ascending list; *cursor is where the previous
// insertion ended (null for a new list).
void raw_list_insert(raw_node** head, raw_node** cursor, raw_node* node);
// Releases every node; 255, or 0 when the heap check afterwards fails.
int16_t free_raw_list(raw_node** head);
// Builds a list of n nodes holding values[0..n) in that order (the caller
// has put them in list order) from blocks of nodes; 255, or 0 with the bell
// and nothing allocated when memory ran out.
int16_t raw_list_build(const double* values, size_t n, raw_node** head);
// Number of nodes of a list.
long raw_count(const raw_node* head);

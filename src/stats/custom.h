// A custom distribution from expert estimates: the sample that Build >
// Estimate... plots.
//
// The user gives a range, a median and two indicator points, each of which
// splits one half of the range into two parts of equal probability.  A
// quarter of the probability then lies between each pair of neighbouring
// estimates, so 250 points drawn uniformly in each of the four intervals
// make a sample of the quantity.
#pragma once

#include <cstdint>

struct raw_node;

// The five estimates in increasing order once accepted.
struct estimates {
    double min;
    double lower;
    double median;
    double upper;
    double max;
};

// 250 draws in each interval into custom_points, in increasing order of the
// intervals.  A draw that lands on an end of its interval (a draw of 0
// always does) is reported in a box and dropped; no draw replaces it.
void generate_points(const estimates* e);
// Links the accepted points, in the order they were drawn, into a new list
// stored in *head by the ordering rule of the data file reader.  When a
// node cannot be had, the nodes made so far are released again and the
// bell sounds: 0, with *head null.
int16_t build_list(raw_node** head);

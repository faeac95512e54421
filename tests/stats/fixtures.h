// Small hand-made data for the estimator tests: a frequency distribution
// with a chosen mean and variance over a few bins, and a raw data list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/plot.h"
#include "app/program.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "support/context.h"
#include "ui/menu.h"

namespace dist_test {

// A freq_dist whose mean and variance are given outright (as if the raw
// data had them) over bins at the given x with the given counts.
struct HandDist {
    std::vector<freq_bin> bins;
    struct freq_dist fd {};
};

inline std::unique_ptr<HandDist> hand_dist(double mean, double variance,
                                           const std::vector<std::pair<double, double>>& xc) {
    auto h = std::make_unique<HandDist>();
    h->bins.resize(xc.size());
    double total = 0.0;
    for (size_t i = 0; i < xc.size(); ++i) {
        h->bins[i] = {xc[i].first, xc[i].first, xc[i].second,
                      i + 1 < xc.size() ? &h->bins[i + 1] : nullptr};
        total += xc[i].second;
    }
    h->fd.kind = 2;
    h->fd.xmin = xc.front().first;
    h->fd.xmax = xc.back().first;
    h->fd.ymin = xc.front().second;
    h->fd.ymax = xc.front().second;
    for (const auto& [x, count] : xc) {
        if (count < h->fd.ymin) h->fd.ymin = count;
        if (count > h->fd.ymax) h->fd.ymax = count;
    }
    h->fd.total = total;
    h->fd.mean = mean;
    h->fd.variance = variance;
    h->fd.bins = h->bins.data();
    return h;
}

// A raw data list over the values, in the given order, installed as
// raw_list while the object lives.
struct HandList {
    std::vector<raw_node> nodes;
    explicit HandList(const std::vector<double>& values) : nodes(values.size()) {
        for (size_t i = 0; i < values.size(); ++i) {
            nodes[i] = {values[i], i + 1 < values.size() ? &nodes[i + 1] : nullptr};
        }
        raw_list = nodes.empty() ? nullptr : nodes.data();
    }
    ~HandList() { raw_list = nullptr; }
    HandList(const HandList&) = delete;
    HandList& operator=(const HandList&) = delete;
};

// The check mark of item `item` of the Fit menu as the program
// shows it for the fit table as it stands; -1 when there is no such item.
inline int16_t fit_checked(int16_t item) {
    if (main_menubar == nullptr) return -1;
    show_fit_marks();
    const menu_item* it = vtest::item_named(Fit::number, item);
    return it == nullptr ? -1 : it->checked;
}

// "idle" then "key Enter", n times: acknowledges n message boxes without a
// mouse, each key held until the box waits for it.
inline std::string enters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "idle\nkey Enter\n";
    return s;
}

}  // namespace dist_test

// The sample of a custom distribution: the draws in the four intervals of
// the estimates and the list they make.

#include "stats/custom.h"

#include "core/report.h"
#include "core/state.h"
#include "data/rawlist.h"

namespace {

constexpr int DRAWS_PER_INTERVAL = 250;
constexpr int INTERVALS = 4;

}  // namespace

// Replaces the previous sample in the shared custom_points, which must have room for all 1000
// draws; custom_count ends as the number kept, and build_list reads both.
void generate_points(const estimates* e) {
    const double ends[INTERVALS + 1] = {e->min, e->lower, e->median, e->upper, e->max};
    custom_count = 0;
    for (int i = 0; i < INTERVALS; ++i) {
        const double lo = ends[i];
        const double hi = ends[i + 1];
        for (int d = 0; d < DRAWS_PER_INTERVAL; ++d) {
            const double r = rand_draw();
            // Maps the draw linearly onto the interval: with ends 10 and 20, a draw of 8192 gives
            // about 12.5.
            const double x = r / 32767.0 * (hi - lo) + lo;
            // Both comparisons are strict, so two equal neighbouring estimates contribute no
            // points.
            if (lo < x && x < hi) {
                custom_points[custom_count] = x;
                ++custom_count;
            } else {
                error_boxf("generated point %g is out of range [%g, %g]", x, lo, hi);
            }
        }
    }
}

int16_t build_list(raw_node** head) {
    *head = nullptr;
    // One cursor, null while the list is empty, serves every insertion of the loop.
    raw_node* cursor = nullptr;
    for (int i = 0; i < custom_count; ++i) {
        auto* node = static_cast<raw_node*>(sys_alloc(sizeof(raw_node)));
        if (node == nullptr) {
            free_raw_list(head);
            bell();
            return 0;
        }
        node->value = custom_points[i];
        node->next = nullptr;
        raw_list_insert(head, &cursor, node);
    }
    return 255;
}

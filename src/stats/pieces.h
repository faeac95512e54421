// The passes over the observations in pieces of a fixed size, a batch of
// pieces at a time on the machine's workers.  Each piece's result is kept
// apart and the results are combined in order, so the digits of a sum do
// not depend on the number of workers.  The figures of fit and the
// goodness-of-fit statistics share it.
#pragma once

#include <algorithm>
#include <cstddef>

#include "machine/cpu.h"

namespace stats_pieces {

// Values per piece; fixed, so that the sums do not depend on the number of
// workers.
constexpr size_t PIECE = 65536;
// Pieces handed to the workers at a time.
constexpr size_t BATCH = 64;

// Runs piece(k, first, last) for the pieces of [0, n), a batch at a time
// (k the piece's place in its batch, from 0 to BATCH - 1), and then
// done(count) for each batch of `count` pieces, in order.
template <typename Piece, typename Done>
void piece_pass(size_t n, Piece piece, Done done) {
    const size_t pieces = (n + PIECE - 1) / PIECE;
    for (size_t start = 0; start < pieces; start += BATCH) {
        const size_t count = std::min(BATCH, pieces - start);
        machine::parallel_for(count, 1, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                const size_t first = (start + k) * PIECE;
                piece(k, first, std::min(n, first + PIECE));
            }
        });
        done(count);
    }
}

}  // namespace stats_pieces

// Turning a printer stream into the pages it prints.
//
// The streams are the ones Veldrix writes to its printer port: HP LaserJet
// raster graphics (PCL) or Epson 8-pin bit images.  The decoder follows the
// commands a printer would act on and places every dot where the printer
// puts it, one picture pixel per printer dot; it knows nothing of the
// screen that was printed.  A stream may hold several pages, one for each
// Print of a session, and each page is recognised afresh by its first bytes,
// so a session that switched printers gives pages of both kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace print2png {

enum class PageKind { LaserJet, Epson };

// One printed page: width x height dots, row by row from the top, 1 for a
// dot of ink and 0 for blank paper.  Row 0 is the first raster row (LaserJet)
// or the top pin of the first pass (Epson); column 0 is the left end of a
// row or pass.  A page is never smaller than a whole Veldrix printout of its
// kind, so a page cut short by a cancel shows the part printed above blank
// paper.
struct Page {
    PageKind kind;
    int width;
    int height;
    std::vector<uint8_t> dots;

    uint8_t at(int x, int y) const { return dots[static_cast<size_t>(y) * width + x]; }
};

// The size of a whole Veldrix printout: 640 raster rows of 44 bytes on a
// LaserJet, 80 passes of 350 columns on an Epson.
constexpr int kLaserJetMinWidth = 352;
constexpr int kLaserJetMinHeight = 640;
constexpr int kEpsonMinWidth = 350;
constexpr int kEpsonMinHeight = 640;
// No page of either printer comes near this; a stream that asks for more is
// not one that Veldrix wrote.
constexpr int kMaxPageDots = 32768;

struct Decoded {
    bool ok = false;
    std::string error;  // why the stream could not be read, when !ok
    std::vector<Page> pages;
};

Decoded decode_stream(const std::vector<uint8_t>& stream);

}  // namespace print2png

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
#include <memory>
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

// A page never exceeds the largest paper of its printer at the resolution
// the stream prints in: legal paper (8.5 x 14 inches) on a LaserJet, at the
// raster resolution the stream sets (75, 100, 150 or 300 dots per inch); on
// an Epson 8-pin printer the widest carriage (13.6 inches of print line) at
// the densest bit image the page uses (60 to 240 dots per inch) and the
// longest form (22 inches) at the pins' 72 rows per inch.  A stream that
// asks for more is not one that Veldrix wrote, and is refused.
constexpr int kLaserJetPaperShort = 85;  // tenths of an inch
constexpr int kLaserJetPaperLong = 140;
constexpr int kEpsonLineTenths = 136;
constexpr int kEpsonFormInches = 22;
constexpr int kEpsonRowsPerInch = 72;
// No page of any resolution is larger than this in either direction.
constexpr int kMaxPageDots = kLaserJetPaperLong * 300 / 10;

// Pages a stream may hold unless told otherwise: far more than a session
// prints, far fewer than a broken stream of page ends would make.
constexpr long kDefaultMaxPages = 100;

// Reads the pages of a stream one at a time, so that only one page is ever
// held.  The stream must stay alive while the decoder reads it.
class Decoder {
  public:
    explicit Decoder(const std::vector<uint8_t>& stream, long max_pages = kDefaultMaxPages);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The next page: true with *page set; false at the end of the stream
    // (error() empty) or when the stream cannot be read (error() says why
    // in one line).  A stream of no page at all, or of more than max_pages,
    // is an error.
    bool next(Page* page);
    const std::string& error() const { return error_; }
    long pages() const { return pages_; }

  private:
    struct State;
    std::unique_ptr<State> state_;
    std::string error_;
    long pages_ = 0;
    long max_pages_;
    bool finished_ = false;
};

}  // namespace print2png

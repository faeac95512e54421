// The two printer languages, read the way the printers read them.
//
//   Canvas              the dots of one page as they arrive, within its paper
//   Cursor              the stream with its position and truncation checks
//   detect_kind         which printer a page is meant for
//   LaserJetPage        PCL: resets, resolution, raster rows, page ejects
//   EpsonPage           ESC/P: line spacing, bit-image passes, form feeds
//   Decoder             the stream, one page at a time

#include "picture/printer_stream.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace print2png {

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

// Anything that makes the stream unreadable ends the decoding with a
// message that says what and where.
struct StreamError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string byte_name(uint8_t b) {
    char text[16];
    if (b >= 0x21 && b <= 0x7E) {
        std::snprintf(text, sizeof text, "'%c' (0x%02X)", b, b);
    } else {
        std::snprintf(text, sizeof text, "0x%02X", b);
    }
    return text;
}

std::string at_byte(size_t offset) {
    return " at byte " + std::to_string(offset);
}

// The largest sheet a page may cover, in dots: width by height, or (when
// the printer may take the sheet either way round) height by width too.
struct Paper {
    long width;
    long height;
    bool either_way;
    std::string name;  // for the message of a page that does not fit

    bool holds(long w, long h) const {
        return (w <= width && h <= height) || (either_way && w <= height && h <= width);
    }
};

// The dots of one page.  Rows grow as dots arrive; the extent also grows
// for blank raster data, which still takes room on the paper.  The paper
// is checked before anything grows, so a page larger than its printer's
// largest sheet costs no memory.
class Canvas {
  public:
    explicit Canvas(Paper paper) : paper_(std::move(paper)) {}

    // A larger sheet, when the stream changes to a finer resolution.
    void widen(Paper paper) {
        if (paper.width * paper.height > paper_.width * paper_.height) paper_ = std::move(paper);
    }

    void set(long x, long y) {
        extend(x + 1, y + 1);
        auto& row = rows_[static_cast<size_t>(y)];
        if (row.size() <= static_cast<size_t>(x)) row.resize(static_cast<size_t>(x) + 1, 0);
        row[static_cast<size_t>(x)] = 1;
    }

    void extend(long width, long height) {
        const long w = std::max(width_, width);
        const long h = std::max(height_, height);
        if (!paper_.holds(w, h)) {
            throw StreamError("the page of " + std::to_string(w) + " x " + std::to_string(h) +
                              " dots is larger than " + paper_.name);
        }
        width_ = std::max(width_, width);
        if (height > height_) {
            height_ = height;
            rows_.resize(static_cast<size_t>(height));
        }
    }

    Page finish(PageKind kind, int min_width, int min_height) const {
        Page page;
        page.kind = kind;
        page.width = static_cast<int>(std::max<long>(width_, min_width));
        page.height = static_cast<int>(std::max<long>(height_, min_height));
        page.dots.assign(static_cast<size_t>(page.width) * static_cast<size_t>(page.height), 0);
        for (size_t y = 0; y < rows_.size(); ++y) {
            const auto& row = rows_[y];
            std::copy(row.begin(), row.end(),
                      page.dots.begin() + static_cast<std::ptrdiff_t>(y * page.width));
        }
        return page;
    }

  private:
    Paper paper_;
    long width_ = 0;
    long height_ = 0;
    std::vector<std::vector<uint8_t>> rows_;
};

class Cursor {
  public:
    explicit Cursor(const std::vector<uint8_t>& stream) : s_(stream) {}

    bool at_end() const { return pos_ >= s_.size(); }
    size_t pos() const { return pos_; }
    bool has(size_t n) const { return s_.size() - pos_ >= n; }
    uint8_t peek(size_t ahead = 0) const { return s_[pos_ + ahead]; }

    // Takes the next byte of something that must be complete.
    uint8_t take(const char* inside) {
        if (at_end()) {
            throw StreamError(std::string("the stream ends inside ") + inside + at_byte(pos_) +
                              ": it is cut short");
        }
        return s_[pos_++];
    }

    const uint8_t* take_block(size_t n, const char* inside) {
        if (!has(n)) {
            throw StreamError(std::string("the stream ends inside ") + inside + " of " +
                              std::to_string(n) + " bytes" + at_byte(pos_) + ": it is cut short");
        }
        const uint8_t* block = s_.data() + pos_;
        pos_ += n;
        return block;
    }

    void skip(size_t n) { pos_ += n; }

  private:
    const std::vector<uint8_t>& s_;
    size_t pos_ = 0;
};

// A LaserJet page starts with the printer reset ESC E; an Epson page with
// its line spacing ESC 3 (or the Epson reset ESC @).
std::optional<PageKind> detect_kind(const Cursor& in) {
    if (!in.has(2) || in.peek() != kEsc) return std::nullopt;
    const uint8_t c = in.peek(1);
    if (c == 'E') return PageKind::LaserJet;
    if (c == '3' || c == '@') return PageKind::Epson;
    return std::nullopt;
}

bool is_printable_text(uint8_t b) {
    return b >= 0x20 && b != 0x7F;
}

[[noreturn]] void text_not_supported(uint8_t b, size_t offset) {
    throw StreamError("printed text " + byte_name(b) + at_byte(offset) +
                      " is not supported: only the raster graphics of a screen dump are");
}

// ---- LaserJet -----------------------------------------------------------

// Legal paper at a raster resolution, either way round.
Paper laserjet_paper(long dpi) {
    return {kLaserJetPaperShort * dpi / 10, kLaserJetPaperLong * dpi / 10, true,
            "legal paper (8.5 x 14 inches), the largest of a LaserJet, at " + std::to_string(dpi) +
                " dots per inch"};
}

// The raster resolution a LaserJet takes for a requested one.
long laserjet_dpi(long requested) {
    if (requested <= 75) return 75;
    if (requested <= 100) return 100;
    if (requested <= 150) return 150;
    return 300;
}

class LaserJetPage {
  public:
    explicit LaserJetPage(Cursor& in) : in_(in), canvas_(laserjet_paper(75)) {}

    // Reads up to the end of a page; false when the stream ended without
    // anything printed since the last page.
    bool read(Page* page) {
        while (!in_.at_end()) {
            const size_t start = in_.pos();
            const uint8_t b = in_.take("a byte");
            if (b == kEsc) {
                if (escape(start)) return eject(page);
            } else if (b == kFormFeed) {
                if (pending_) return eject(page);
            } else if (is_printable_text(b)) {
                text_not_supported(b, start);
            }
            // Other control characters (line ends and the like) move a text
            // cursor that the raster picture does not use.
        }
        if (pending_) {
            throw StreamError(
                "the stream ends before the LaserJet page is ended with ESC E or a form feed: "
                "it is cut short");
        }
        return false;
    }

  private:
    bool eject(Page* page) {
        *page = canvas_.finish(PageKind::LaserJet, kLaserJetMinWidth, kLaserJetMinHeight);
        return true;
    }

    // One escape sequence; true when it ejects the page.
    bool escape(size_t start) {
        const uint8_t c = in_.take("an escape sequence");
        if (c >= 0x21 && c <= 0x2F) {
            parameterised(c, start);
            return false;
        }
        if (c >= 0x30 && c <= 0x7E) {
            if (c == 'E') {
                // The reset prints a page that holds anything and starts
                // the next one afresh.
                const bool had_page = pending_;
                raster_ = false;
                return had_page;
            }
            return false;
        }
        throw StreamError("malformed PCL escape sequence ESC " + byte_name(c) + at_byte(start));
    }

    // ESC, a parameter character, a group character, then one or more
    // values each with its parameter letter; a small letter goes on with
    // the same parameter and group, a capital ends the command.
    void parameterised(uint8_t parameter, size_t start) {
        uint8_t group = 0;
        if (in_.at_end()) in_.take("a PCL command");
        if (in_.peek() >= 0x60 && in_.peek() <= 0x7E) group = in_.take("a PCL command");
        for (;;) {
            long value = 0;
            bool negative = false;
            uint8_t b = in_.take("a PCL command");
            if (b == '+' || b == '-') {
                negative = b == '-';
                b = in_.take("a PCL command");
            }
            while (b >= '0' && b <= '9') {
                if (value < 100000000) value = value * 10 + (b - '0');
                b = in_.take("a PCL command");
            }
            if (b == '.') {
                b = in_.take("a PCL command");
                while (b >= '0' && b <= '9') b = in_.take("a PCL command");
            }
            if (b < 0x40 || b > 0x7E) {
                throw StreamError("malformed PCL command ESC " + byte_name(parameter) +
                                  at_byte(start) + ": unexpected " + byte_name(b));
            }
            if (negative) value = -value;
            const bool last = b <= 0x5E;
            const auto letter = static_cast<uint8_t>(last ? b : b - 0x20);
            command(parameter, group, letter, value, start);
            if (last) return;
        }
    }

    void command(uint8_t parameter, uint8_t group, uint8_t letter, long value, size_t start) {
        const bool raster_group = parameter == '*' && group == 'r';
        const bool row_group = parameter == '*' && group == 'b';
        if (raster_group && letter == 'A') {
            raster_ = true;
            pending_ = true;
        } else if (raster_group && (letter == 'B' || letter == 'C')) {
            raster_ = false;
        } else if (row_group && letter == 'M') {
            if (value != 0) {
                throw StreamError("raster compression mode " + std::to_string(value) +
                                  at_byte(start) + " is not supported");
            }
        } else if (row_group && letter == 'Y') {
            if (value > 0) {
                row_ += value;
                canvas_.extend(0, row_);
            }
        } else if (row_group && letter == 'W') {
            row(value, start);
        } else if (parameter == '*' && group == 't' && letter == 'R') {
            canvas_.widen(laserjet_paper(laserjet_dpi(value)));
        } else if (letter == 'W' || (parameter == '&' && group == 'p' && letter == 'X')) {
            // Other commands that carry data (fonts, patterns, transparent
            // text): their bytes are passed over unread.
            if (value < 0) throw StreamError("negative data length" + at_byte(start));
            in_.take_block(static_cast<size_t>(value), "the data of a PCL command");
        }
        // Every other command (orientation, margins, cursor, resolution)
        // places the picture on the sheet but does not change its dots.
    }

    void row(long bytes, size_t start) {
        if (bytes < 0 || bytes > 32767) {
            throw StreamError("raster row of " + std::to_string(bytes) + " bytes" + at_byte(start) +
                              " is out of range");
        }
        const uint8_t* data = in_.take_block(static_cast<size_t>(bytes), "a raster row");
        // A row sent without a start of raster graphics starts it, as the
        // printer does.
        raster_ = true;
        pending_ = true;
        canvas_.extend(bytes * 8, row_ + 1);
        for (long i = 0; i < bytes; ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                if ((data[i] & (0x80 >> bit)) != 0) canvas_.set(i * 8 + bit, row_);
            }
        }
        ++row_;
    }

    Cursor& in_;
    Canvas canvas_;
    bool raster_ = false;
    bool pending_ = false;
    long row_ = 0;
};

// ---- Epson --------------------------------------------------------------

// The widest print line and the longest form of an Epson 8-pin printer,
// with `dpi` dots to the inch along the line.
Paper epson_paper(long dpi) {
    return {kEpsonLineTenths * dpi / 10, long{kEpsonFormInches} * kEpsonRowsPerInch, false,
            "the widest line (13.6 inches) and the longest form (22 inches) of an Epson printer, "
            "at " +
                std::to_string(dpi) + " dots per inch along the line"};
}

// Dots per inch along the line of the 8-pin bit image modes 0 to 6 (ESC *).
constexpr long kEpsonModeDpi[] = {60, 120, 120, 240, 80, 72, 90};

class EpsonPage {
  public:
    explicit EpsonPage(Cursor& in) : in_(in), canvas_(epson_paper(60)) {}

    bool read(Page* page) {
        while (!in_.at_end()) {
            const size_t start = in_.pos();
            const uint8_t b = in_.take("a byte");
            if (b == kEsc) {
                escape(start);
            } else if (b == kFormFeed) {
                *page = canvas_.finish(PageKind::Epson, kEpsonMinWidth, kEpsonMinHeight);
                return true;
            } else if (b == kLineFeed) {
                feed(spacing_);
            } else if (b == kCarriageReturn) {
                column_ = 0;
            } else if (is_printable_text(b)) {
                text_not_supported(b, start);
            }
        }
        if (pending_) {
            throw StreamError(
                "the stream ends before the Epson page is ended with a form feed: it is cut short");
        }
        return false;
    }

  private:
    // Vertical positions are kept in 1/216 inch, the unit of the line
    // spacing commands; the pins are 1/72 inch apart, three units.
    void feed(long units) {
        position_ += units;
        pending_ = true;
        canvas_.extend(0, position_ / 3);
    }

    void escape(size_t start) {
        const uint8_t c = in_.take("an escape sequence");
        switch (c) {
            case '3':
                spacing_ = in_.take("a line spacing command");
                break;
            case 'A':
                spacing_ = 3L * in_.take("a line spacing command");
                break;
            case '0':
                spacing_ = 27;
                break;
            case '1':
                spacing_ = 21;
                break;
            case '2':
                spacing_ = 36;
                break;
            case '@':
                spacing_ = 36;
                break;
            case 'J':
                feed(in_.take("a paper feed command"));
                break;
            case 'K':
                bit_image(60);
                break;
            case 'L':
            case 'Y':
                bit_image(120);
                break;
            case 'Z':
                bit_image(240);
                break;
            case '*': {
                const uint8_t mode = in_.take("a bit image command");
                if (mode > 6) {
                    throw StreamError("bit image mode " + std::to_string(mode) + at_byte(start) +
                                      " is not an 8-pin mode");
                }
                bit_image(kEpsonModeDpi[mode]);
                break;
            }
            default:
                throw StreamError("unknown Epson command ESC " + byte_name(c) + at_byte(start));
        }
    }

    // One pass of the print head at `dpi` dots to the inch: a column byte
    // per dot column, bit 7 the top pin.
    void bit_image(long dpi) {
        canvas_.widen(epson_paper(dpi));
        const uint8_t low = in_.take("a bit image command");
        const uint8_t high = in_.take("a bit image command");
        const long count = low + 256L * high;
        const uint8_t* data = in_.take_block(static_cast<size_t>(count), "a bit image");
        const long top = position_ / 3;
        pending_ = true;
        canvas_.extend(column_ + count, top + 8);
        for (long i = 0; i < count; ++i) {
            for (int pin = 0; pin < 8; ++pin) {
                if ((data[i] & (0x80 >> pin)) != 0) canvas_.set(column_ + i, top + pin);
            }
        }
        column_ += count;
    }

    Cursor& in_;
    Canvas canvas_;
    long spacing_ = 36;  // 1/6 inch until the stream sets it
    long position_ = 0;
    long column_ = 0;
    bool pending_ = false;
};

}  // namespace

struct Decoder::State {
    explicit State(const std::vector<uint8_t>& bytes) : stream(bytes), in(bytes) {}
    const std::vector<uint8_t>& stream;
    Cursor in;
    std::optional<PageKind> kind;
    bool started = false;
};

Decoder::Decoder(const std::vector<uint8_t>& stream, long max_pages)
    : state_(std::make_unique<State>(stream)), max_pages_(max_pages) {}

Decoder::~Decoder() = default;

bool Decoder::next(Page* page) {
    if (finished_) return false;
    State& st = *state_;
    auto fail = [&](std::string why) {
        error_ = std::move(why);
        finished_ = true;
        return false;
    };
    if (!st.started) {
        st.started = true;
        const std::vector<uint8_t>& stream = st.stream;
        if (stream.empty()) return fail("the stream is empty: nothing was printed");
        st.kind = detect_kind(st.in);
        if (!st.kind) {
            char first[16];
            if (stream.size() > 1) {
                std::snprintf(first, sizeof first, "%02X %02X", stream[0], stream[1]);
            } else {
                std::snprintf(first, sizeof first, "%02X", stream[0]);
            }
            return fail(std::string("not a LaserJet or Epson stream from Veldrix: it starts with "
                                    "the bytes ") +
                        first + " instead of ESC E (1B 45) or ESC 3 (1B 33)");
        }
    }
    try {
        while (!st.in.at_end()) {
            // Each page is recognised by its own first bytes; bytes that
            // begin no new kind of page go on in the current language.
            if (auto next_kind = detect_kind(st.in)) st.kind = next_kind;
            bool printed = false;
            if (*st.kind == PageKind::LaserJet) {
                LaserJetPage reader(st.in);
                printed = reader.read(page);
            } else {
                EpsonPage reader(st.in);
                printed = reader.read(page);
            }
            if (!printed) continue;
            if (pages_ >= max_pages_) {
                return fail("the stream holds more than " + std::to_string(max_pages_) +
                            " pages, more than a session prints; --max-pages N reads up to N");
            }
            ++pages_;
            return true;
        }
    } catch (const StreamError& e) {
        return fail(e.what());
    }
    if (pages_ == 0) return fail("the stream holds no printed page");
    finished_ = true;
    return false;
}

}  // namespace print2png

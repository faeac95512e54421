// One column of a spreadsheet file for the reader: the setting, the
// delimiter found from the first lines, and the field of a line.

#include "data/columns.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/report.h"
#include "core/state.h"
#include "data/rawlist.h"
#include "data/tokens.h"

namespace {

constexpr size_t NAME_SIZE = 256;
// Lines looked at to find the delimiter.
constexpr int SAMPLE_LINES = 10;
constexpr char CANDIDATES[] = {'\t', ',', ';', '|'};
constexpr char WHITESPACE = ' ';

struct column_setting {
    int32_t number;  // asked, from 1; 0 for by name
    char name[NAME_SIZE];
    char asked_delimiter;  // 0: find it
    // Settled for the file being read.
    char delimiter;
    int32_t index;  // from 0
    // A column chosen from a table whose first lines were looked at: 255 or
    // 0 for a header line known, -1 for the rule of the first line.
    int16_t known_header;
    int16_t decimal_comma;
};

column_setting g_column = {0, "", 0, WHITESPACE, 0, -1, 0};

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// The end of the field that starts at p: the next delimiter outside double
// quotes, or the end of the line.
const char* field_end(const char* p, const char* end, char delimiter) {
    if (delimiter == WHITESPACE) {
        while (p < end && !blank(*p)) ++p;
        return p;
    }
    bool quoted = false;
    for (; p < end; ++p) {
        if (*p == '"') quoted = !quoted;
        if (*p == delimiter && !quoted) return p;
    }
    return p;
}

// The field that starts at p, [*field, *after): the blanks around it and
// its enclosing quotes are no part of it.  Returns where the field ends in
// the line (its delimiter, or the end of the line).
const char* take_field(const char* p, const char* end, char delimiter, const char** field,
                       const char** after) {
    const char* e = field_end(p, end, delimiter);
    while (p < e && blank(*p)) ++p;
    const char* last = e;
    while (last > p && blank(last[-1])) --last;
    if (last - p >= 2 && *p == '"' && last[-1] == '"') {
        ++p;
        --last;
    }
    *field = p;
    *after = last;
    return e;
}

// Field number `index` of the line with this delimiter; 0 when there are
// fewer fields.
int16_t find_field(const char* p, const char* end, char delimiter, int32_t index,
                   const char** field, const char** after) {
    for (int32_t i = 0;; ++i) {
        if (delimiter == WHITESPACE) {
            while (p < end && blank(*p)) ++p;
            if (p == end) return 0;
        }
        if (i == index) {
            take_field(p, end, delimiter, field, after);
            return 255;
        }
        const char* e = field_end(p, end, delimiter);
        if (e == end) return 0;
        p = e + 1;
    }
}

// The end of the line that starts at p, without its line end.
const char* line_end(const char* p, const char* end, const char** next) {
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char* e = lf != nullptr ? static_cast<const char*>(lf) : end;
    *next = lf != nullptr ? e + 1 : end;
    if (e > p && e[-1] == '\r') --e;
    return e;
}

long count_outside_quotes(const char* p, const char* end, char c) {
    long n = 0;
    bool quoted = false;
    for (; p < end; ++p) {
        if (*p == '"') quoted = !quoted;
        if (*p == c && !quoted) ++n;
    }
    return n;
}

bool same_name(const char* a, const char* a_end, const char* name, size_t length, bool any_case) {
    if (static_cast<size_t>(a_end - a) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(name[i]);
        if (any_case ? std::tolower(x) != std::tolower(y) : x != y) return false;
    }
    return true;
}

// The number of the header line's field [line, end) that holds the name:
// the first that holds it exactly, else the first that holds it in any
// case; -1 when none does.  One walk along the line: a header of many
// thousand names is looked through in the time it takes to read it.
int32_t find_name(const char* line, const char* end, char delimiter, const char* name) {
    const size_t length = std::strlen(name);
    int32_t any_case = -1;
    const char* p = line;
    for (int32_t i = 0;; ++i) {
        if (delimiter == WHITESPACE) {
            while (p < end && blank(*p)) ++p;
            if (p == end) break;
        }
        const char* f = nullptr;
        const char* fe = nullptr;
        const char* e = take_field(p, end, delimiter, &f, &fe);
        if (same_name(f, fe, name, length, false)) return i;
        if (any_case < 0 && same_name(f, fe, name, length, true)) any_case = i;
        if (e == end) break;
        p = e + 1;
    }
    return any_case;
}

// ---- tables ------------------------------------------------------------------

// What a field of a table's first lines holds.
enum field_kind { FIELD_EMPTY, FIELD_TEXT, FIELD_WHOLE, FIELD_POINT, FIELD_COMMA };

// A number by the line rule (a whole number, or one with a decimal point),
// a number with a decimal comma ("1,5", "-0,25e3"), an empty field, or text.
field_kind kind_of(const char* f, const char* fe) {
    if (f == fe) return FIELD_EMPTY;
    double value = 0.0;
    const void* point = std::memchr(f, '.', static_cast<size_t>(fe - f));
    const void* comma = std::memchr(f, ',', static_cast<size_t>(fe - f));
    if (comma == nullptr) {
        if (data_reading::line_value(f, fe, &value) == 0) return FIELD_TEXT;
        return point != nullptr ? FIELD_POINT : FIELD_WHOLE;
    }
    if (point != nullptr) return FIELD_TEXT;
    // A comma between digits, the rest a number once it is a point.
    const char* c = static_cast<const char*>(comma);
    if (c == f || c + 1 == fe || std::isdigit(static_cast<unsigned char>(c[-1])) == 0 ||
        std::isdigit(static_cast<unsigned char>(c[1])) == 0) {
        return FIELD_TEXT;
    }
    char copy[64];
    const size_t length = static_cast<size_t>(fe - f);
    if (length >= sizeof copy) return FIELD_TEXT;
    std::memcpy(copy, f, length);
    copy[c - f] = '.';
    return data_reading::line_value(copy, copy + length, &value) != 0 ? FIELD_COMMA : FIELD_TEXT;
}

bool blank_line(const char* p, const char* e) {
    for (; p < e; ++p) {
        if (!blank(*p)) return false;
    }
    return true;
}

// The delimiter every one of the first lines holds equally often (the most
// often of such), or 0.
char common_delimiter(const char* text, const char* end) {
    long counts[sizeof CANDIDATES][SAMPLE_LINES] = {};
    int lines = 0;
    for (const char* p = text; p < end && lines < SAMPLE_LINES;) {
        const char* next = nullptr;
        const char* e = line_end(p, end, &next);
        if (!blank_line(p, e)) {
            for (size_t c = 0; c < sizeof CANDIDATES; ++c)
                counts[c][lines] = count_outside_quotes(p, e, CANDIDATES[c]);
            ++lines;
        }
        p = next;
    }
    char best = 0;
    long best_count = 0;
    for (size_t c = 0; c < sizeof CANDIDATES; ++c) {
        bool same = lines > 0 && counts[c][0] > 0;
        for (int l = 1; l < lines && same; ++l) same = counts[c][l] == counts[c][0];
        if (same && counts[c][0] > best_count) {
            best = CANDIDATES[c];
            best_count = counts[c][0];
        }
    }
    return best;
}

// The delimiter of the first lines: the candidate that every one of them
// holds equally often (the most often of such), else the one the first line
// holds most, else blanks and tabs.
char find_delimiter(const char* text, const char* end) {
    if (const char common = common_delimiter(text, end); common != 0) return common;
    for (const char* p = text; p < end;) {
        const char* next = nullptr;
        const char* e = line_end(p, end, &next);
        if (!blank_line(p, e)) {
            char best = 0;
            long best_count = 0;
            for (char candidate : CANDIDATES) {
                const long count = count_outside_quotes(p, e, candidate);
                if (count > best_count) {
                    best = candidate;
                    best_count = count;
                }
            }
            return best != 0 ? best : WHITESPACE;
        }
        p = next;
    }
    return WHITESPACE;
}

// Walks the fields of the line [p, e), calling look(index, field, end).
template <class Look>
void each_field(const char* p, const char* e, char delimiter, Look look) {
    for (int32_t i = 0;; ++i) {
        const char* f = nullptr;
        const char* fe = nullptr;
        const char* after = take_field(p, e, delimiter, &f, &fe);
        look(i, f, fe);
        if (after == e) return;
        p = after + 1;
    }
}

}  // namespace

void set_data_column(int32_t number, const char* name, char delimiter) {
    g_column.number = number > 0 ? number : 0;
    std::snprintf(g_column.name, NAME_SIZE, "%s", number > 0 || name == nullptr ? "" : name);
    g_column.asked_delimiter = delimiter;
    g_column.delimiter = delimiter != 0 ? delimiter : WHITESPACE;
    g_column.index = g_column.number > 0 ? g_column.number - 1 : 0;
    g_column.known_header = -1;
    g_column.decimal_comma = 0;
}

void set_table_column(int32_t index, char delimiter, int16_t header) {
    set_data_column(index >= 0 ? index + 1 : 1, nullptr, delimiter);
    g_column.known_header = header != 0 ? 255 : 0;
}

void set_decimal_comma(int16_t on) {
    g_column.decimal_comma = on != 0 ? 255 : 0;
}

char data_column_delimiter() {
    return g_column.asked_delimiter;
}

int16_t data_column_on() {
    return g_column.number > 0 || g_column.name[0] != '\0' ? 255 : 0;
}

int16_t column_prepare(const char* text, const char* end, int16_t* header) {
    *header = 0;
    g_column.delimiter =
        g_column.asked_delimiter != 0 ? g_column.asked_delimiter : find_delimiter(text, end);
    const char* next = nullptr;
    const char* first_end = line_end(text, end, &next);
    if (g_column.number > 0) {
        g_column.index = g_column.number - 1;
        if (g_column.known_header >= 0) {
            *header = g_column.known_header;
            return 255;
        }
        const char* f = nullptr;
        const char* fe = nullptr;
        double value = 0.0;
        if (find_field(text, first_end, g_column.delimiter, g_column.index, &f, &fe) == 0 ||
            read_decimal(f, fe, &value) == 0) {
            *header = 255;
        }
        return 255;
    }
    // By name: the exact name first, then the name in any case.
    const int32_t index = find_name(text, first_end, g_column.delimiter, g_column.name);
    if (index >= 0) {
        g_column.index = index;
        *header = 255;
        return 255;
    }
    std::snprintf(msgbuf, MSGBUF_SIZE, "Column %s is not in the header line of the input file.",
                  g_column.name);
    error_box(msgbuf);
    return 0;
}

int16_t find_table(const char* text, const char* end, int16_t whole, table_shape* shape) {
    *shape = table_shape{0, 0, 0, 0, TABLE_POINT};
    if (whole == 0) {
        // The last line may go on beyond what was read.
        while (end > text && end[-1] != '\n') --end;
    }
    if (end <= text) return 0;
    const char* next = nullptr;
    const char* first_end = line_end(text, end, &next);
    if (blank_line(text, first_end)) return 0;
    const char delimiter = common_delimiter(text, end);
    if (delimiter == 0) return 0;
    shape->delimiter = delimiter;

    // The first line: its fields and what they hold.
    int32_t texts = 0;
    int32_t numbers = 0;
    int32_t first_numeric = -1;
    each_field(text, first_end, delimiter, [&](int32_t i, const char* f, const char* fe) {
        const field_kind k = kind_of(f, fe);
        if (k == FIELD_TEXT) ++texts;
        if (k >= FIELD_WHOLE) {
            ++numbers;
            if (first_numeric < 0) first_numeric = i;
        }
        shape->columns = i + 1;
    });

    // The lines after it: the forms of their numbers, and the first column
    // that holds one.
    bool points = false;
    bool commas = false;
    int32_t data_numeric = -1;
    for (const char* p = next; p < end;) {
        const char* e = line_end(p, end, &next);
        if (!blank_line(p, e)) {
            each_field(p, e, delimiter, [&](int32_t i, const char* f, const char* fe) {
                const field_kind k = kind_of(f, fe);
                points = points || k == FIELD_POINT;
                commas = commas || k == FIELD_COMMA;
                if (k >= FIELD_WHOLE && (data_numeric < 0 || i < data_numeric)) data_numeric = i;
            });
        }
        p = next;
    }
    if (texts > 0 && numbers == 0 && data_numeric >= 0) {
        shape->header = 255;
        shape->first_numeric = data_numeric;
    } else if (texts == 0 && numbers >= 2) {
        // A comma between two whole numbers and nothing else on every line
        // is one number with a decimal comma, not a table of two columns.
        if (delimiter == ',' && shape->columns == 2 && !points) {
            bool split_numbers = true;
            for (const char* p = text; p < end && split_numbers;) {
                const char* e = line_end(p, end, &next);
                if (!blank_line(p, e)) {
                    each_field(p, e, delimiter, [&](int32_t, const char* f, const char* fe) {
                        split_numbers = split_numbers && kind_of(f, fe) == FIELD_WHOLE;
                    });
                }
                p = next;
            }
            if (split_numbers) return 0;
        }
        shape->first_numeric = first_numeric;
        each_field(text, first_end, delimiter, [&](int32_t, const char* f, const char* fe) {
            const field_kind k = kind_of(f, fe);
            points = points || k == FIELD_POINT;
            commas = commas || k == FIELD_COMMA;
        });
    } else {
        return 0;
    }
    if (delimiter == ';' && commas) shape->decimal = points ? TABLE_MIXED : TABLE_COMMA;
    return 255;
}

void table_column_title(const char* text, const char* end, const table_shape* shape, int32_t index,
                        char* out, size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    if (shape->header != 0) {
        const char* next = nullptr;
        const char* first_end = line_end(text, end, &next);
        // A byte order mark is no part of the first name.
        if (first_end - text >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
        const char* f = nullptr;
        const char* fe = nullptr;
        if (find_field(text, first_end, shape->delimiter, index, &f, &fe) != 0) {
            // Blanks inside the quotes are no part of the name either.
            while (f < fe && blank(*f)) ++f;
            while (fe > f && blank(fe[-1])) --fe;
        }
        if (f != nullptr && f < fe) {
            size_t n = std::min(static_cast<size_t>(fe - f), size - 1);
            for (size_t i = 0; i < n; ++i) {
                const auto c = static_cast<unsigned char>(f[i]);
                out[i] = c < 32 || c == 127 ? '?' : static_cast<char>(c);
            }
            out[n] = '\0';
            return;
        }
    }
    std::snprintf(out, size, "Column %ld", static_cast<long>(index) + 1);
}

int16_t column_value(const char* field, const char* field_end, double* value) {
    if (g_column.decimal_comma == 0) return data_reading::line_value(field, field_end, value);
    // The field as it would read with a point: its first comma becomes one.
    // Only the part the line rule looks at is copied.
    char copy[data_reading::LINE_KEEP + 1];
    const size_t length = std::min(static_cast<size_t>(field_end - field), sizeof copy);
    std::memcpy(copy, field, length);
    for (size_t i = 0; i < length; ++i) {
        if (copy[i] == '.') return 0;
        if (blank(copy[i])) break;
    }
    char* comma = static_cast<char*>(std::memchr(copy, ',', length));
    if (comma != nullptr) *comma = '.';
    return data_reading::line_value(copy, copy + length, value);
}

int16_t column_field(const char* line, const char* end, const char** field,
                     const char** field_end_out) {
    return find_field(line, end, g_column.delimiter, g_column.index, field, field_end_out);
}

namespace data_reading {

// scan_line for a spreadsheet file: the line's field of the chosen column
// takes the place of the line, with the same rule.
const char* scan_column(const char* p, const char* end, double* value, int16_t* got) {
    const char* line_end = find_line_end(p, end);
    const char* field = nullptr;
    const char* field_end = nullptr;
    *got = 0;
    if (column_field(p, line_end, &field, &field_end) != 0)
        *got = column_value(field, field_end, value);
    return next_line_start(line_end, end);
}

}  // namespace data_reading

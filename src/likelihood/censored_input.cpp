// The reader of censored observations: each line split into its fields,
// each field read as a bound, the bounds checked and counted by kind.

#include "likelihood/censored_input.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace lik {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// A field longer than this is cut in the message that quotes it.
constexpr size_t QUOTED_FIELD = 40;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// A line without the blanks at its ends, but for tabs: a tab at either end
// of a tab-separated line encloses an open end ("5<tab>" is at least 5).
std::string_view trimmed_but_tabs(std::string_view s) {
    while (!s.empty() && s.front() != '\t' && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && s.back() != '\t' && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The fields of a line that is neither blank nor a comment: split at
// semicolons if it has one, else at commas, else at tabs (each of these
// separates, so two in a row enclose an empty field), else at runs of
// blanks.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    char separator = 0;
    for (char c : {';', ',', '\t'}) {
        if (line.find(c) != std::string_view::npos) {
            separator = c;
            break;
        }
    }
    if (separator == 0) {
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && is_blank(line[i])) ++i;
            const size_t start = i;
            while (i < line.size() && !is_blank(line[i])) ++i;
            if (i > start) fields.push_back(line.substr(start, i - start));
        }
        return fields;
    }
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(separator, start);
        fields.push_back(trimmed(line.substr(start, at - start)));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return fields;
}

bool is_open(std::string_view field) {
    return field.empty() || (field.size() == 2 && (field[0] == 'N' || field[0] == 'n') &&
                             (field[1] == 'A' || field[1] == 'a'));
}

// A finite number in the C locale, the whole field; an optional leading
// '+' is taken as the number's sign.
bool read_number(std::string_view field, double* value) {
    if (field.size() > 1 && field[0] == '+' && field[1] != '-') field.remove_prefix(1);
    const char* first = field.data();
    const char* last = first + field.size();
    const auto result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(*value);
}

std::string quoted(std::string_view field) {
    std::string q = "\"";
    if (field.size() > QUOTED_FIELD) {
        q.append(field.substr(0, QUOTED_FIELD));
        q += "...";
    } else {
        q.append(field);
    }
    return q + "\"";
}

std::string number_text(double v) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, result.ptr);
}

// Whether a field is written as a number would be, even one that is
// refused (a value beyond a double, an infinity): it starts with a digit,
// a sign or a point, or names an infinity or NaN.
bool looks_numeric(std::string_view field) {
    const char c = field.front();
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') return true;
    std::string lower;
    for (char ch : field) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return lower == "inf" || lower == "infinity" || lower == "nan";
}

// A line's fields are a header when none of them is an open end or looks
// like a number: a first line of refused numbers is refused, not skipped.
bool is_header(const std::vector<std::string_view>& fields) {
    for (std::string_view f : fields)
        if (is_open(f) || looks_numeric(f)) return false;
    return true;
}

// The observation of a line's fields, or the reason it is refused.
bool read_observation(const std::vector<std::string_view>& fields, Censored* obs,
                      std::string* reason) {
    if (fields.size() == 1) {
        *reason = "one field; an observation has two, its left and right bounds";
        return false;
    }
    if (fields.size() > 2) {
        *reason = std::to_string(fields.size()) +
                  " fields; an observation has two, its left and right bounds";
        return false;
    }
    double bound[2] = {-INF, INF};
    for (int i = 0; i < 2; ++i) {
        if (is_open(fields[i])) continue;
        if (!read_number(fields[i], &bound[i])) {
            *reason = quoted(fields[i]) + " is not a number";
            return false;
        }
    }
    if (bound[0] == -INF && bound[1] == INF) {
        *reason = "both bounds are open";
        return false;
    }
    if (bound[0] > bound[1]) {
        *reason = "the left bound " + number_text(bound[0]) + " is above the right bound " +
                  number_text(bound[1]);
        return false;
    }
    // -0 and 0 are one bound.
    obs->left = bound[0] == 0 ? 0.0 : bound[0];
    obs->right = bound[1] == 0 ? 0.0 : bound[1];
    return true;
}

}  // namespace

bool parse_censored(const std::string& whole, CensoredSample* out, std::string* error) {
    const std::string_view text = whole;
    *out = CensoredSample{};
    bool first = true;
    size_t line_number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#') continue;
        const std::vector<std::string_view> fields = fields_of(trimmed_but_tabs(line));
        const bool header = first && is_header(fields);
        first = false;
        if (header) continue;
        Censored obs{};
        std::string reason;
        if (!read_observation(fields, &obs, &reason)) {
            *out = CensoredSample{};
            *error = "line " + std::to_string(line_number) + ": " + reason;
            return false;
        }
        out->data.push_back(obs);
        if (obs.left == obs.right)
            ++out->exact;
        else if (obs.left == -INF)
            ++out->left;
        else if (obs.right == INF)
            ++out->right;
        else
            ++out->interval;
    }
    if (out->data.empty()) {
        *error = "no observations";
        return false;
    }
    return true;
}

}  // namespace lik

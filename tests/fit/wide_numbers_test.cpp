// Numbers beyond the doubles in veldrix-fit's CSV and JSON: a Weibull of a
// shape of thousands has a rate a near 1e-11499, which no JSON or CSV reader
// can take as a number.  Those formats write no number for it, its natural
// logarithm in a field of its own, and the Weibull's scale a^(-1/b), which
// is a double; the text report writes the figure from its logarithm as
// before.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/context.h"
#include "support/run_binary.h"

namespace {

// A hundred values 1000 + i/100: the Weibull's shape comes out near 3833.
std::string narrow_values() {
    std::string text;
    for (int i = 0; i < 100; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%.17g\n", 1000 + 0.01 * i);
        text += line;
    }
    return text;
}

vtest::BinaryRun fit(const std::string& format) {
    vtest::RunRequest request;
    request.binary = VELDRIX_FIT_BINARY;
    request.args = {"--dist", "weibull,normal", "--format", format, "data.txt"};
    request.files = {{"data.txt", narrow_values()}};
    return vtest::run_binary(request);
}

std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.push_back("");
    return fields;
}

// The text of a JSON member's value: what follows "name": up to the next
// comma or closing brace at the same level.
std::string json_member(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\": ";
    const size_t at = json.find(key);
    if (at == std::string::npos) return "";
    size_t end = at + key.size();
    int depth = 0;
    for (; end < json.size(); ++end) {
        const char c = json[end];
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') {
            if (depth == 0) break;
            --depth;
        }
        if (c == ',' && depth == 0) break;
    }
    return json.substr(at + key.size(), end - at - key.size());
}

class WideNumbers : public vtest::Context {};

TEST_F(WideNumbers, ARateBeyondTheDoublesIsNoNumberButItsLogarithmAndTheScale) {
    // The text report gives a with the twelve digits its logarithm holds;
    // the references below are mpmath's at 30 digits from that figure and
    // from b: ln a = ln 2.29400069507 - 11499 ln 10, scale = exp(-ln a / b).
    const double log_a = -26476.5956870168294;
    const double scale = 1000.63860868725505;

    const vtest::BinaryRun text = fit("text");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("a = 2.29400069507e-11499  b = 3832.5256"), std::string::npos)
        << text.out;

    const vtest::BinaryRun json = fit("json");
    ASSERT_EQ(json.status, 0) << json.err;
    const size_t weibull = json.out.find("\"name\": \"Weibull\"");
    ASSERT_NE(weibull, std::string::npos) << json.out;
    const std::string fit_json = json.out.substr(weibull);
    EXPECT_EQ(json_member(fit_json, "a"), "null");
    EXPECT_NEAR(
        std::strtod(json_member(json_member(fit_json, "parameter_logs"), "a").c_str(), nullptr),
        log_a, 1e-11 * std::fabs(log_a));
    EXPECT_NEAR(std::strtod(json_member(fit_json, "scale").c_str(), nullptr), scale, 1e-13 * scale);
    // No figure that a reader would turn into 0 without a word.
    EXPECT_EQ(json.out.find("e-11499"), std::string::npos) << json.out;
    // A fit whose parameters are all doubles has no logarithms and no scale.
    const std::string normal_json = json.out.substr(json.out.find("\"name\": \"Normal\""));
    EXPECT_EQ(json_member(normal_json, "parameter_logs"), "{}");

    const vtest::BinaryRun csv = fit("csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::stringstream lines(csv.out);
    std::string header;
    std::getline(lines, header);
    const std::vector<std::string> names = csv_fields(header);
    std::string row;
    std::vector<std::string> weibull_row;
    while (std::getline(lines, row)) {
        if (row.rfind("15,Weibull,", 0) == 0) weibull_row = csv_fields(row);
    }
    ASSERT_EQ(weibull_row.size(), names.size()) << csv.out;
    auto column = [&](const std::string& name) {
        for (size_t c = 0; c < names.size(); ++c) {
            if (names[c] == name) return weibull_row[c];
        }
        return std::string("(no column)");
    };
    EXPECT_EQ(column("param1"), "a");
    EXPECT_EQ(column("value1"), "");
    EXPECT_NEAR(std::strtod(column("log_value1").c_str(), nullptr), log_a,
                1e-11 * std::fabs(log_a));
    EXPECT_EQ(column("log_value2"), "");
    EXPECT_NEAR(std::strtod(column("scale").c_str(), nullptr), scale, 1e-13 * scale);
}

}  // namespace

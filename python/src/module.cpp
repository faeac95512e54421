// The Python binding of the fitting library: summaries of arrays, their
// merge and their pickled form, and the fits from a summary by the same
// steps as veldrix-fit --stream, the counts of the bins and the Weibull's
// passes asked of the caller (veldrix.dask makes them map-reduce rounds).

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/state.h"
#include "data/tokens.h"
#include "fitting/session.h"
#include "host/fit/fit_options.h"
#include "host/fit/fit_session.h"
#include "host/fit/report_format.h"
#include "host/fit/summary_session.h"
#include "summary/summary.h"
#include "summary/summary_fit.h"

namespace py = pybind11;

namespace {

// Owns one data_summary from construction to destruction. Copying is deleted because two owners
// would both free the same one.
class Summary {
  public:
    Summary() : s_(summary_new()) {
        if (s_ == nullptr) throw std::bad_alloc();
    }
    ~Summary() { summary_free(&s_); }
    Summary(const Summary&) = delete;
    Summary& operator=(const Summary&) = delete;

    // The array flags make pybind11 hand over contiguous doubles in row order, converting other
    // types and strided arrays first, so one flat loop over size covers an array of several
    // dimensions. Values are taken in as they are met: for 1, 2, nan the call raises ValueError
    // with 1 and 2 already added.
    void add(py::array_t<double, py::array::c_style | py::array::forcecast> values) {
        const py::buffer_info b = values.request();
        const auto* p = static_cast<const double*>(b.ptr);
        for (py::ssize_t i = 0; i < b.size; ++i) {
            if (!std::isfinite(p[i])) throw std::invalid_argument("values must be finite");
            if (summary_add(s_, p[i]) == 0) throw std::bad_alloc();
        }
    }
    void merge(const Summary& other) {
        if (summary_merge(s_, other.s_) == 0) throw std::bad_alloc();
    }
    bool equals(const Summary& other) const { return summary_equal(s_, other.s_); }
    uint64_t count() const { return s_->count; }
    py::bytes text() const { return py::bytes(summary_text(s_)); }
    // Adds to what the summary already holds, so unpickling can use it on a new, empty one. On
    // failure the message left in error becomes the text of the ValueError.
    void take_text(const std::string& text) {
        char error[SUMMARY_ERROR_SIZE] = "";
        if (summary_merge_text(text, "the text", s_, error) == 0)
            throw std::invalid_argument(error);
    }
    // The pointer stays owned by this object and is good only while the object lives.
    data_summary* get() const { return s_; }

  private:
    data_summary* s_;
};

// The sums of one Weibull pass over a part of the data. Each partition fills its own and they are
// merged into one, which makes sense only when all were added with the same b and top; neither is
// written into the text form.
class PassSums {
  public:
    PassSums() { vfit::weibull_sums_clear(&w_); }
    void add(py::array_t<double, py::array::c_style | py::array::forcecast> values, double b,
             double top) {
        const py::buffer_info info = values.request();
        const auto* p = static_cast<const double*>(info.ptr);
        for (py::ssize_t i = 0; i < info.size; ++i) vfit::weibull_sums_add(&w_, p[i], b, top);
    }
    void merge(const PassSums& other) { vfit::weibull_sums_merge(&w_, &other.w_); }
    // Writes each sum as EXACT_TEXT_SIZE - 1 characters and a newline. take_text finds the sums by
    // this fixed width, so the two must change together.
    py::bytes text() const {
        std::string t;
        char digits[EXACT_TEXT_SIZE];
        for (const exact_sum& e : w_.sums) {
            exact_to_text(&e, digits);
            t += digits;
            t += '\n';
        }
        return py::bytes(t);
    }
    // Merges in the sums of another pass given by their text.
    void take_text(const std::string& t) {
        // The text is read into a separate object first, so a text that turns out bad at a later
        // sum throws before any of it has reached w_.
        vfit::WeibullSums other;
        for (int k = 0; k < 4; ++k) {
            const size_t at = static_cast<size_t>(k) * EXACT_TEXT_SIZE;
            // Sum k starts at k * EXACT_TEXT_SIZE, the newline counted in the step but not
            // required after the last sum: the shortest text accepted has 4 * EXACT_TEXT_SIZE - 1
            // characters.
            if (t.size() < at + EXACT_TEXT_SIZE - 1)
                throw std::invalid_argument("not the sums of a pass");
            const std::string part = t.substr(at, EXACT_TEXT_SIZE - 1);
            if (exact_from_text(part.c_str(), &other.sums[k]) == 0)
                throw std::invalid_argument("not the sums of a pass");
        }
        vfit::weibull_sums_merge(&w_, &other);
    }
    const vfit::WeibullSums& sums() const { return w_; }

  private:
    vfit::WeibullSums w_;
};

// The caller's rounds over its partitions.
class CallerSource final : public vfit::SummarySource {
  public:
    CallerSource(py::object count_bins, py::object weibull_pass)
        : count_bins_(std::move(count_bins)), weibull_pass_(std::move(weibull_pass)) {}
    bool can_pass() const override { return !count_bins_.is_none() && !weibull_pass_.is_none(); }
    std::string no_pass_message() const override {
        return "The Weibull fit needs passes over the observations, which a summary does not "
               "keep.";
    }
    // The tops divide the line into one bin more than there are tops, so 3 tops need 4 counts back
    // from Python. A list of another length returns false with counts untouched; otherwise the
    // numbers are added to what counts already holds, not stored over it.
    bool count_bins(const double* tops, int32_t ntops, bool discrete, double* counts,
                    std::string*) override {
        std::vector<double> t(tops, tops + ntops);
        const py::object got = count_bins_(t, discrete);
        const auto c = got.cast<std::vector<double>>();
        if (c.size() != static_cast<size_t>(ntops) + 1) return false;
        for (int32_t k = 0; k <= ntops; ++k) counts[k] += c[static_cast<size_t>(k)];
        return true;
    }
    // The callable returns a PassSums already merged over all partitions. The reference taken from
    // it points into the Python object, so got has to live until the values are copied out.
    bool weibull_pass(double b, double top, double sums[4]) override {
        const py::object got = weibull_pass_(b, top);
        vfit::weibull_sums_values(&got.cast<const PassSums&>().sums(), sums);
        return true;
    }

  private:
    py::object count_bins_;
    py::object weibull_pass_;
};

// One partition's share of a count_bins round: adding the lists of all partitions element by
// element gives the list CallerSource expects.
std::vector<double> bins_counted(py::array_t<double, py::array::c_style | py::array::forcecast> v,
                                 const std::vector<double>& tops, bool discrete) {
    std::vector<double> counts(tops.size() + 1, 0.0);
    const py::buffer_info info = v.request();
    const auto* p = static_cast<const double*>(info.ptr);
    const auto ntops = static_cast<int32_t>(tops.size());
    for (py::ssize_t i = 0; i < info.size; ++i)
        counts[static_cast<size_t>(summary_bin_of(p[i], tops.data(), ntops, discrete))] += 1.0;
    return counts;
}

// Lines in which line_value finds no observation are dropped, so the result can be shorter than
// the input and positions need not match.
py::array_t<double> values_of_lines(const std::vector<std::string>& lines) {
    std::vector<double> values;
    values.reserve(lines.size());
    for (const std::string& line : lines) {
        double v = 0.0;
        // Line ends are cut off before parsing, so "3.5\r\n" is read as "3.5".
        const char* end = line.data() + line.size();
        while (end > line.data() && (end[-1] == '\n' || end[-1] == '\r')) --end;
        if (data_reading::line_value(line.data(), end, &v) != 0) values.push_back(v);
    }
    // The array is made only now because its length is known only after every line has been
    // parsed.
    py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

std::string fit(const Summary& summary, const std::string& dists, const std::string& bins,
                bool discrete, const std::string& format, const std::string& name,
                py::object count_bins, py::object weibull_pass) {
    vfit::FitOptions options;
    std::string error;
    // The arguments are put together as a command line so that the same parser checks them. Format
    // json, bins 20 and discrete give --stream --format json --dist DISTS --bins 20 --discrete
    // NAME, the name last as the file operand.
    std::vector<std::string> args = {"--stream", "--format", format, "--dist", dists};
    if (!bins.empty()) args.insert(args.end(), {"--bins", bins});
    if (discrete) args.push_back("--discrete");
    args.push_back(name);
    if (!vfit::parse_fit_command_line(args, &options, &error)) throw std::invalid_argument(error);
    vfit::install_fit_host();
    std::vector<std::string> messages;
    // A static can be used in a lambda without being captured, which the local messages cannot;
    // the hook below therefore stays captureless and reaches this call's list through the pointer.
    static std::vector<std::string>* heard = nullptr;
    heard = &messages;
    vfit::Report report;
    report.file = name;
    report.rank_by = options.rank;
    CallerSource source(std::move(count_bins), std::move(weibull_pass));
    vfit::SessionHooks hooks;
    hooks.data_message = [](const char* m) { heard->push_back(m); };
    int status = 0;
    {
        // The inner block ends the session while heard still points at messages, so anything
        // reported during its destruction still has a place to go.
        fitting::Session session(hooks.data_message);
        // bins_text is shared program state that outlives the call, so it is set on both branches;
        // otherwise a call without bins would take over the number of an earlier one.
        if (!bins.empty())
            set_field_text(bins_text, bins.c_str());
        else
            set_field_text(bins_text, "20");
        status = vfit::fit_from_summary(options, session, summary.get(), &source, hooks, &report,
                                        &error);
    }
    heard = nullptr;
    // Success is judged by the report, not by status: one fit is enough to return it. With none,
    // the error and the messages heard are joined by spaces, so an empty error with messages A and
    // B raises RuntimeError "A B".
    if (report.fits.empty()) {
        std::string why = error;
        for (const std::string& m : messages) why += (why.empty() ? "" : " ") + m;
        throw std::runtime_error(why.empty() ? "no fit was possible" : why);
    }
    (void)status;
    const vfit::Format f = format == "json"  ? vfit::Format::Json
                           : format == "csv" ? vfit::Format::Csv
                                             : vfit::Format::Text;
    return vfit::format_report(report, f);
}

}  // namespace

PYBIND11_MODULE(_veldrix, m) {
    m.doc() = "Veldrix's fitting library: summaries and the fits from them";
    py::class_<Summary>(m, "Summary")
        .def(py::init<>())
        .def("add", &Summary::add, "Adds the values of a float array.")
        .def("merge", &Summary::merge, "Takes in every value of another summary.")
        .def("__eq__", &Summary::equals)
        .def_property_readonly("count", &Summary::count)
        .def("to_bytes", &Summary::text, "The summary file's text.")
        .def("merge_bytes", &Summary::take_text, "Merges in a summary file's text.")
        .def(py::pickle([](const Summary& s) { return s.text(); },
                        [](const py::bytes& b) {
                            // Unpickling merges the saved text into an empty summary. The
                            // unique_ptr frees it if the text is refused.
                            auto s = std::make_unique<Summary>();
                            s->take_text(std::string(b));
                            return s;
                        }));
    py::class_<PassSums>(m, "PassSums")
        .def(py::init<>())
        .def("add", &PassSums::add)
        .def("merge", &PassSums::merge)
        .def("to_bytes", &PassSums::text)
        .def("merge_bytes", &PassSums::take_text)
        .def(py::pickle([](const PassSums& p) { return p.text(); },
                        [](const py::bytes& b) {
                            auto p = std::make_unique<PassSums>();
                            p->take_text(std::string(b));
                            return p;
                        }));
    m.def("values_of_lines", &values_of_lines,
          "The observations of lines of a data file, as the program reads them.");
    m.def("bins_counted", &bins_counted, "The values of an array counted into the bins.");
    // No argument has a default, so Python passes all eight; None for either callable makes
    // can_pass false.
    m.def("fit", &fit, py::arg("summary"), py::arg("dists"), py::arg("bins"), py::arg("discrete"),
          py::arg("format"), py::arg("name"), py::arg("count_bins"), py::arg("weibull_pass"));
}

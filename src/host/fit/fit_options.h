// The command line of veldrix-fit.
#pragma once

#include <string>
#include <vector>

namespace vfit {

enum class Format { Text, Csv, Json };
enum class Method { Moments, Mle };

// A parameter held at a value by --fix: of one distribution (type), or of
// every fitted one that has it (type 0).
struct FixedParameter {
    int type = 0;
    std::string letter;
    double value = 0;
};

struct FitOptions {
    bool help = false;
    bool version = false;
    bool discrete = false;
    std::string bins;  // empty: the program's default
    bool has_scale = false;
    std::string scale_min, scale_max;
    std::vector<int> types;  // dist_type codes in Fit-menu order
    Format format = Format::Text;
    std::string png;   // empty: no picture
    std::string seed;  // empty: the program's default
    std::string column;
    char delimiter = 0;  // 0: found from the first lines
    Method method = Method::Moments;
    bool method_given = false;
    std::vector<FixedParameter> fixed;
    int bootstrap = 0;  // resamples; 0: none
    double level = 0.95;
    bool level_given = false;
    bool parametric = false;
    bool bootstrap_type_given = false;
    bool censored = false;  // two columns: left and right bounds
    int gof_bootstrap = 0;
    bool dist_given = false;
    bool chi_square = false;   // the chi-square of the continuous fits too
    std::string plot;          // the kinds of --plot (density,cdf,qq,pp,cullen-frey); empty: none
    std::string plot_file;     // BASE.svg, .pdf or .png     // resamples for the goodness-of-fit
                               // p-values; 0: none
    std::string rank = "aic";  // aic, bic, ks, cvm, ad or mse
    std::string file;          // "-" for standard input
    // Summaries: the file to write the data's summary to (empty: none);
    // fitting from one pass that keeps no observation; fitting from the
    // merge of summary files (then every FILE given is one).
    std::string summary_out;
    bool stream = false;
    bool from_summaries = false;
    std::vector<std::string> summary_files;
};

// Parses the arguments after the program name ("--opt VALUE" or
// "--opt=VALUE"; "--" ends the options).  False with a message in *error.
bool parse_fit_command_line(const std::vector<std::string>& args, FitOptions* options,
                            std::string* error);

// The distribution names of a --dist list (Fit-menu names, any case,
// separated by commas; "all" for every one) as dist_type codes in Fit-menu
// order; false with a message for a name that is none of them.
bool parse_dist_list(const std::string& list, std::vector<int>* types, std::string* error);

// The index (0 to 2, for p1 to p3) of a distribution's parameter named by
// its report letter, or -1 when it has none of that name (or the letter
// names a value that follows from the others, such as the Binomial's q).
int parameter_index(int type, const std::string& letter);

std::string fit_help_text();
std::string fit_version_text();

}  // namespace vfit

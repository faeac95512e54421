// Makes the example figure of the plots (docs/plots-example.svg) from the
// lifetimes sample: the histogram, distribution functions, Q-Q and P-P plots
// of a Gamma, a Weibull and a Lognormal fitted by maximum likelihood.
//
//   veldrix-plots-example samples/lifetimes.txt docs/plots-example.svg
//
// The parameters are SciPy's maximum-likelihood fits with the location held
// at 0 (scipy.stats gamma, weibull_min and lognorm .fit(x, floc=0), SciPy
// 1.10), in the catalogue's parameters: the Gamma's rate and shape, the
// Weibull's rate scale^-shape, shape and scale, the Lognormal's mean and
// standard deviation of the logarithm.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plots/plots.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: veldrix-plots-example SAMPLE FIGURE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    if (values.empty()) {
        std::fprintf(stderr, "veldrix-plots-example: no values in %s\n", argv[1]);
        return 1;
    }
    plots::PlotData data;
    data.values = values.data();
    data.n = values.size();
    const std::vector<plots::PlotFit> fits = {
        {DT_GAMMA, {0.002539528648000476, 2.903363531361307, 0}, "Gamma"},
        {DT_WEIBULL, {2.1607953846268805e-06, 1.8212319830750152, 1290.4581980854018}, "Weibull"},
        {DT_LOGNORMAL, {6.859658084655677, 0.6476290390974557, 0}, "Lognormal"},
    };
    std::string error;
    if (!plots::draw({plots::Kind::Density, plots::Kind::Cdf, plots::Kind::Qq, plots::Kind::Pp},
                     data, fits, argv[2], &error, nullptr)) {
        std::fprintf(stderr, "veldrix-plots-example: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

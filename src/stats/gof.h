// Goodness of fit: how far the observations lie from a fitted continuous
// distribution, by three statistics of the empirical distribution function
// F_n against the fitted F, each with its classical p-value; the p-value of
// the chi-square statistic of figures.h; and the shape of the sample, its
// skewness and kurtosis.
//
//   Kolmogorov-Smirnov   D  = sup |F_n(x) - F(x)|           (ks_statistic, figures.h)
//   Cramer-von Mises     W2 = 1/(12n) + sum ((2i-1)/(2n) - F(x_i))^2
//   Anderson-Darling     A2 = -n - (1/n) sum (2i-1) [ln F(x_i) + ln(1 - F(x_(n+1-i)))]
//
// over the n values x_1 <= ... <= x_n, with F the catalogue's exact
// distribution function and 1 - F its survival function, so that the
// statistics are the ones SciPy and R's goftest give for the same
// parameters.
//
// A classical p-value holds for a distribution fixed in advance.  When the
// parameters were estimated from the same observations the statistics come
// out smaller than that distribution says, and the p-values too large; the
// p-value that allows for the estimate is a parametric bootstrap's, which
// recomputes the statistics alone (compute_gof_statistics) on each refit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/catalogue.h"

struct obs_view;

struct gof_figures {
    // The statistics of a continuous type whose distribution function is
    // defined at every value.  A2 is +infinity when a value lies where F
    // or 1 - F is 0 (outside the support, or beyond the doubles' reach in
    // a tail); its p-value is then 0.
    bool has_ks;
    double ks;
    bool has_cvm;
    double cvm;
    bool has_ad;
    double ad;
    // The classical p-values P(statistic >= observed) of the statistics
    // present, for a distribution fixed in advance (compute_gof; not
    // compute_gof_statistics).
    bool has_p_values;
    double ks_p;
    double cvm_p;
    double ad_p;
};

// The figures of nothing: no statistic, no p-value.
void clear_gof(gof_figures* g);

// The three statistics and their classical p-values over the n values,
// which stand in ascending order; nothing for a discrete type, whose
// figure is the chi-square.  The passes over the values go in the fixed
// pieces of the figures of fit, so any number of workers gives the same
// digits.
void compute_gof(int16_t type, const dist_params* p, const double* values, size_t n,
                 gof_figures* g);
void compute_gof(int16_t type, const dist_params* p, const obs_view* values, gof_figures* g);
// The statistics alone, for the many refits of a bootstrap.
void compute_gof_statistics(int16_t type, const dist_params* p, const double* values, size_t n,
                            gof_figures* g);
void compute_gof_statistics(int16_t type, const dist_params* p, const obs_view* values,
                            gof_figures* g);

// P(D_n >= d) for n values of a continuous distribution fixed in advance:
// SciPy's kstwo.sf(d, n), as scipy.stats.kstest gives it, by the methods
// Simard and L'Ecuyer (2011) choose between (gof_kolmogorov.cpp).  NaN for
// n = 0 or a NaN d.
double ks_p_value(size_t n, double d);
// P(W2 >= w) by Csorgo and Faraway's (1996) finite-n correction of the
// asymptotic distribution, as scipy.stats.cramervonmises; within [0, 1].
double cvm_p_value(size_t n, double w);
// P(A2 >= a) by Marsaglia and Marsaglia's (2004) approximation of the
// asymptotic distribution with its finite-n correction, as R's
// goftest::pAD(a, n, lower.tail = FALSE), within [0, 1]; 0 for an infinite
// a.  The correction keeps it near 6e-4 / n for an A2 far out (see
// gof_quadratic.cpp).
double ad_p_value(size_t n, double a);
// P(X^2 >= x) for a chi-square statistic of df degrees of freedom: the
// upper regularised incomplete gamma function Q(df/2, x/2); NaN unless
// df >= 1 and x >= 0.
double chi_square_p_value(double x, int32_t df);

// The shape of a sample from its central moments m_k = (1/n) sum (x - mean)^k.
//
//   skewness             g1 = m3 / m2^(3/2)                          SciPy's skew
//   kurtosis             g2 = m4 / m2^2 - 3 (excess)                 SciPy's kurtosis
//   unbiased_skewness    G1 = g1 sqrt(n (n - 1)) / (n - 2)           skew(bias=False)
//   unbiased_kurtosis    G2 = ((n + 1) g2 + 6) (n - 1) / ((n - 2)(n - 3))
//                                                  kurtosis(bias=False), excess
//
// fitdistrplus's descdist (method "unbiased", its default) reports G1 and
// G2 + 3, the kurtosis of a Normal being 3 there.
struct sample_shape {
    bool has_shape;  // n >= 2 and the values are not all equal
    double skewness;
    double kurtosis;
    bool has_unbiased_skewness;  // and n >= 3
    double unbiased_skewness;
    bool has_unbiased_kurtosis;  // and n >= 4
    double unbiased_kurtosis;
};

// The shape of the n finite values, which stand in ascending order.  The
// values are scaled by a power of two before their powers are taken, so
// values near the largest doubles, or spread over a tiny part of their
// magnitude, keep their digits; two passes in the fixed pieces.
void describe_sample(const double* values, size_t n, sample_shape* s);
void describe_sample(const obs_view* values, sample_shape* s);

// The chi-square statistic of a continuous fit over cells of roughly equal
// counts, as R's fitdistrplus::gofstat forms them: about
// m = round(n / (4n)^(2/5)) observations a cell, the cells' upper ends at
// every m-th value of what remains above the last end while more than 1.5 m
// remain, the last cell open above; observed counts against n times the
// fitted probabilities, df = cells - 1 - estimated.  255 with the figures,
// 0 when the sample is too small for two cells or the distribution
// function is not defined there; *p_value is NaN when df < 1.
int16_t continuous_chi_square(int16_t type, const dist_params* p, const double* values, size_t n,
                              int32_t estimated, double* statistic, int32_t* df, int32_t* cells,
                              double* p_value);
int16_t continuous_chi_square(int16_t type, const dist_params* p, const obs_view* values,
                              int32_t estimated, double* statistic, int32_t* df, int32_t* cells,
                              double* p_value);

// The exact functions of the eighteen distributions, which the rows of the
// catalogue carry beside the program's own densities (fval): whether the
// parameters define a distribution, the natural logarithm of the density or
// probability, the distribution function, its complement (the survival
// function) for the continuous types and, for the discrete types, the
// upper tail.  Every function but the validity tests takes valid
// parameters only.
#pragma once

#include "stats/catalogue.h"

// The integer the discrete histogram puts a value at: x + 0.5 truncated
// toward zero.
double histogram_integer(double x);

// The validity tests, each shared by the types whose parameters obey the
// same conditions.
bool rectangular_valid(const dist_params* p);
bool triangular_valid(const dist_params* p);
bool location_scale_valid(const dist_params* p);  // finite p1, finite p2 > 0
bool two_positive_valid(const dist_params* p);    // finite p1 > 0 and p2 > 0
bool one_positive_valid(const dist_params* p);    // finite p1 > 0
bool weibull_valid(const dist_params* p);
bool binomial_valid(const dist_params* p);
bool geometric_valid(const dist_params* p);

double rectangular_log_density(const dist_params* p, double x);
double triangular_log_density(const dist_params* p, double x);
double normal_log_density(const dist_params* p, double x);
double gamma_log_density(const dist_params* p, double x);
double pareto_log_density(const dist_params* p, double x);
double f_log_density(const dist_params* p, double x);
double beta_log_density(const dist_params* p, double x);
double lognormal_log_density(const dist_params* p, double x);
double exponential_log_density(const dist_params* p, double x);
double double_exponential_log_density(const dist_params* p, double x);
double gumbel_log_density(const dist_params* p, double x);
double chi_square_log_density(const dist_params* p, double x);
double logistic_log_density(const dist_params* p, double x);
double t_log_density(const dist_params* p, double x);
double weibull_log_density(const dist_params* p, double x);
double binomial_log_density(const dist_params* p, double x);
double poisson_log_density(const dist_params* p, double x);
double geometric_log_density(const dist_params* p, double x);

double rectangular_cdf(const dist_params* p, double x);
double triangular_cdf(const dist_params* p, double x);
double normal_cdf(const dist_params* p, double x);
double gamma_cdf(const dist_params* p, double x);
double pareto_cdf(const dist_params* p, double x);
double f_cdf(const dist_params* p, double x);
double beta_cdf(const dist_params* p, double x);
double lognormal_cdf(const dist_params* p, double x);
double exponential_cdf(const dist_params* p, double x);
double double_exponential_cdf(const dist_params* p, double x);
double gumbel_cdf(const dist_params* p, double x);
double chi_square_cdf(const dist_params* p, double x);
double logistic_cdf(const dist_params* p, double x);
double t_cdf(const dist_params* p, double x);
double weibull_cdf(const dist_params* p, double x);
double binomial_cdf(const dist_params* p, double x);
double poisson_cdf(const dist_params* p, double x);
double geometric_cdf(const dist_params* p, double x);

// 1 - F(x), computed without the subtraction so that it keeps its digits
// where F is near 1.
double rectangular_survival(const dist_params* p, double x);
double triangular_survival(const dist_params* p, double x);
double normal_survival(const dist_params* p, double x);
double gamma_survival(const dist_params* p, double x);
double pareto_survival(const dist_params* p, double x);
double f_survival(const dist_params* p, double x);
double beta_survival(const dist_params* p, double x);
double lognormal_survival(const dist_params* p, double x);
double exponential_survival(const dist_params* p, double x);
double double_exponential_survival(const dist_params* p, double x);
double gumbel_survival(const dist_params* p, double x);
double chi_square_survival(const dist_params* p, double x);
double logistic_survival(const dist_params* p, double x);
double t_survival(const dist_params* p, double x);
double weibull_survival(const dist_params* p, double x);

double binomial_upper_tail(const dist_params* p, double k);
double poisson_upper_tail(const dist_params* p, double k);
double geometric_upper_tail(const dist_params* p, double k);

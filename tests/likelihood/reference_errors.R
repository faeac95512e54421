# Standard errors and correlations of maximum-likelihood fits from R's
# fitdistrplus (summary(fitdist(...))$sd and $cor, from optim's numeric
# Hessian), for errors_test.cpp, with optim's relative tolerance 1e-14 so
# that the maximum is found to the digits printed.  Also writes the data sets the test reads
# (data/errors/*.txt), so run it from this folder:
#   Rscript reference_errors.R
# The errors are printed in the test's parameters (p1, p2, p3 of the type):
# the Gamma's rate before its shape, the Weibull's rate a = scale^-shape
# (its errors by the delta method, exact at the maximum, where the
# gradient vanishes).
suppressMessages(library(fitdistrplus))
set.seed(20240611)
write_data <- function(x, name) {
  writeLines(sprintf("%.17g", x), file.path("data", "errors", paste0(name, ".txt")))
  x
}
sets <- list(
  normal = write_data(rnorm(200, 10, 2), "normal"),
  exponential = write_data(rexp(300, 0.5), "exponential"),
  gamma = write_data(rgamma(500, shape = 3, rate = 2), "gamma"),
  lognormal = write_data(rlnorm(200, 1, 0.5), "lognormal"),
  logistic = write_data(rlogis(200, 5, 1.5), "logistic"),
  gumbel = write_data(2 - 3 * log(rexp(200)), "gumbel"),
  beta = write_data(rbeta(200, 2, 5), "beta"),
  geometric = write_data(rgeom(200, 0.3), "geometric"),
  binomial = write_data(rbinom(200, 12, 0.35), "binomial"),
  pareto = write_data(2 * runif(200)^(-1 / 3), "pareto"),
  laplace = write_data(1 + 2 * (rexp(201) - rexp(201)), "laplace"),
  chisq = write_data(rchisq(200, 4), "chisq"),
  t = write_data(rt(200, 5), "t"),
  f = write_data(rf(200, 6, 12), "f"),
  rectangular = write_data(runif(100, 1, 4), "rectangular")
)
sets$lifetimes <- scan("../../samples/lifetimes.txt", quiet = TRUE)
sets$counts <- scan("../../samples/counts.txt", quiet = TRUE)

dgumbel <- function(x, a, b) exp(-(x - a) / b - exp(-(x - a) / b)) / b
dpareto <- function(x, a, b) ifelse(x >= b, a * b^a / x^(a + 1), 0)
dlaplace <- function(x, a, b) exp(-abs(x - a) / b) / (2 * b)

show <- function(label, est, sd, cor) {
  cat(sprintf("%s\n  estimate %s\n  sd       %s\n", label,
              paste(sprintf("%.17g", est), collapse = " "),
              paste(sprintf("%.10g", sd), collapse = " ")))
  if (!is.null(cor) && length(sd) > 1)
    cat(sprintf("  cor      %s\n", paste(sprintf("%.10g", cor[upper.tri(cor)]), collapse = " ")))
}
fit <- function(label, x, dist, order = NULL, ...) {
  s <- summary(fitdist(x, dist, method = "mle", control = list(reltol = 1e-14), ...))
  est <- s$estimate; sd <- s$sd; cor <- s$cor
  if (!is.null(order)) { est <- est[order]; sd <- sd[order]; cor <- cor[order, order] }
  show(label, est, sd, cor)
}

fit("normal (u, s)", sets$normal, "norm")
fit("exponential (C)", sets$exponential, "exp")
fit("gamma (C, r)", sets$gamma, "gamma", order = c(2, 1))
fit("gamma, r held at 3 (C)", sets$gamma, "gamma", fix.arg = list(shape = 3))
fit("lognormal (m, r)", sets$lognormal, "lnorm")
fit("logistic (a, b)", sets$logistic, "logis")
fit("gumbel (a, b)", sets$gumbel, "gumbel", start = list(a = 2, b = 3))
fit("beta (a, b)", sets$beta, "beta")
fit("geometric (p)", sets$geometric, "geom")
fit("poisson, counts (C)", sets$counts, "pois")
fit("chi-square (k)", sets$chisq, "chisq", start = list(df = 4))
fit("t (k)", sets$t, "t", start = list(df = 5))
fit("F (m, n)", sets$f, "f", start = list(df1 = 6, df2 = 12))
fit("pareto, b held at the minimum (a)", sets$pareto, "pareto", start = list(a = 3),
    fix.arg = list(b = min(sets$pareto)))
fit("laplace, a held at the median (b)", sets$laplace, "laplace", start = list(b = 2),
    fix.arg = list(a = median(sets$laplace)))

# The Binomial's n: the whole number of largest profile likelihood, p given it.
x <- sets$binomial
n_best <- NA; best <- -Inf
for (n in max(x):200) {
  l <- sum(dbinom(x, n, mean(x) / n, log = TRUE))
  if (l > best) { best <- l; n_best <- n }
}
fit(sprintf("binomial, n held at %d (p)", n_best), x, "binom", fix.arg = list(size = n_best),
    start = list(prob = 0.3))

# The Weibull of the lifetimes in its rate a = scale^-shape and shape b.
s <- summary(fitdist(sets$lifetimes, "weibull", method = "mle", control = list(reltol = 1e-14)))
shape <- s$estimate[["shape"]]; scale <- s$estimate[["scale"]]
v <- s$vcov[c("scale", "shape"), c("scale", "shape")]
# d(a, b) / d(scale, shape)
j <- rbind(c(-shape * scale^(-shape - 1), -log(scale) * scale^(-shape)), c(0, 1))
w <- j %*% v %*% t(j)
show("weibull, lifetimes (a, b)", c(scale^-shape, shape), sqrt(diag(w)), cov2cor(w))

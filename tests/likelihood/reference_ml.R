# The R references of tests/likelihood/ml_test.cpp: run it with
#   Rscript tests/likelihood/reference_ml.R
# (R 4.2, fitdistrplus 1.1-8) and paste its rows into the test's table.
# Each row is fitdist(x, DIST, method = "mle") with held parameters as
# fix.arg, searched by optim to a relative tolerance of 1e-15 instead of
# its default 1e-8.  R's own densities where R has the distribution in the
# catalogue's parameters (or in a scale the row converts); otherwise a
# density written here in the catalogue's parameters: the Gumbel's location
# a and scale b, the Double Exponential's, the Pareto's shape a and scale b,
# and the Weibull in its rate a = scale^-b, so that the rate can be held.
# The log-likelihood is fitdist's own (the sum of the log-densities).
suppressPackageStartupMessages(library(fitdistrplus))

args <- commandArgs(trailingOnly = FALSE)
here <- dirname(normalizePath(sub("^--file=", "", args[grep("^--file=", args)])))
load_data <- function(name) {
  folder <- if (name %in% c("lifetimes", "counts", "measurements"))
    file.path(here, "..", "..", "samples") else file.path(here, "data")
  sort(scan(file.path(folder, paste0(name, ".txt")), quiet = TRUE))
}

dgumbelab <- function(x, a, b, log = FALSE) {
  z <- (x - a) / b
  v <- -log(b) - z - exp(-z)
  if (log) v else exp(v)
}
pgumbelab <- function(q, a, b) exp(-exp(-(q - a) / b))
dlaplaceab <- function(x, a, b, log = FALSE) {
  v <- -log(2 * b) - abs(x - a) / b
  if (log) v else exp(v)
}
plaplaceab <- function(q, a, b) ifelse(q < a, exp((q - a) / b) / 2, 1 - exp(-(q - a) / b) / 2)
dparetoab <- function(x, a, b, log = FALSE) {
  v <- ifelse(x < b, -Inf, log(a) + a * log(b) - (a + 1) * log(x))
  if (log) v else exp(v)
}
pparetoab <- function(q, a, b) ifelse(q < b, 0, 1 - (b / q)^a)
dweibullrate <- function(x, a, b, log = FALSE) dweibull(x, b, a^(-1 / b), log = log)
pweibullrate <- function(q, a, b) pweibull(q, b, a^(-1 / b))

control <- list(reltol = 1e-15, maxit = 100000)

fmt <- function(v) sprintf("%.17g", v)
row <- function(code, data, held, p, ll, how) {
  held_text <- if (length(held) == 0) "{}" else
    paste0("{", paste(sprintf("{%d, %s}", as.integer(names(held)), fmt(unlist(held))),
                      collapse = ", "), "}")
  cat(sprintf("    {%s, \"%s\", %s, {%s, %s, %s}, %s, \"R fitdistrplus 1.1-8: %s\"},\n",
              code, data, held_text, fmt(p[1]), fmt(p[2]), fmt(p[3]), fmt(ll), how))
}

# One fit: distr, the data, the start and held values in R's names, and
# how R's estimate maps to the catalogue's p1, p2, p3.
# One free parameter is searched by optim's Brent method between `range`.
case <- function(code, data, distr, start = NULL, fix = NULL, held = list(), to_catalogue,
                 discrete = FALSE, range = NULL) {
  x <- load_data(data)
  if (discrete) x <- trunc(x + 0.5)
  extra <- if (is.null(range)) list() else
    list(optim.method = "Brent", lower = range[1], upper = range[2])
  f <- do.call(fitdist, c(list(x, distr, method = "mle", start = start, fix.arg = fix,
                               control = control), extra))
  est <- c(f$estimate, unlist(f$fix.arg))
  how <- sprintf("fitdist(x, '%s'%s)", distr,
                 if (is.null(fix)) "" else paste0(", fix.arg=list(",
                   paste(names(fix), unlist(fix), sep = "=", collapse = ", "), ")"))
  row(code, data, held, to_catalogue(est), f$loglik, how)
}

gamma_p <- function(e) c(e[["rate"]], e[["shape"]], 0)
weib_p <- function(e) c(e[["scale"]]^(-e[["shape"]]), e[["shape"]], e[["scale"]])
weibrate_p <- function(e) c(e[["a"]], e[["b"]], e[["a"]]^(-1 / e[["b"]]))
ab_p <- function(e) c(e[["a"]], e[["b"]], 0)

case("DT_NORMAL", "gamma500", "norm", to_catalogue = function(e) c(e[["mean"]], e[["sd"]], 0))
case("DT_GAMMA", "gamma500", "gamma", to_catalogue = gamma_p)
case("DT_GAMMA", "lifetimes", "gamma", start = list(shape = 3, rate = 0.003),
     to_catalogue = gamma_p)
case("DT_GAMMA", "gamma500", "gamma", start = list(shape = 3), fix = list(rate = 2),
     held = list("0" = 2), range = c(0.1, 20), to_catalogue = gamma_p)
case("DT_WEIBULL", "lifetimes", "weibull", to_catalogue = weib_p)
case("DT_WEIBULL", "gamma500", "weibull", to_catalogue = weib_p)
case("DT_WEIBULL", "lifetimes", "weibullrate", start = list(b = 2), fix = list(a = 2e-6),
     held = list("0" = 2e-6), range = c(0.5, 5), to_catalogue = weibrate_p)
case("DT_WEIBULL", "gamma500", "weibullrate", start = list(b = 2), fix = list(a = 0.5),
     held = list("0" = 0.5), range = c(0.2, 5), to_catalogue = weibrate_p)
case("DT_LOGNORMAL", "lifetimes", "lnorm",
     to_catalogue = function(e) c(e[["meanlog"]], e[["sdlog"]], 0))
case("DT_EXPONENTIAL", "gamma500", "exp", start = list(rate = 1), range = c(0.05, 5),
     to_catalogue = function(e) c(e[["rate"]], 0, 0))
case("DT_BETA", "unit300", "beta", to_catalogue = function(e) c(e[["shape1"]], e[["shape2"]], 0))
case("DT_F", "f400", "f", start = list(df1 = 5, df2 = 10),
     to_catalogue = function(e) c(e[["df1"]], e[["df2"]], 0))
case("DT_CHI_SQUARE", "gamma500", "chisq", start = list(df = 3), range = c(0.1, 20),
     to_catalogue = function(e) c(e[["df"]], 0, 0))
case("DT_LOGISTIC", "heavy300", "logis",
     to_catalogue = function(e) c(e[["location"]], e[["scale"]], 0))
case("DT_T", "heavy300", "t", start = list(df = 5), range = c(0.5, 50), to_catalogue = function(e) c(e[["df"]], 0, 0))
case("DT_GUMBEL", "gumbel250", "gumbelab", start = list(a = 9, b = 1.5), to_catalogue = ab_p)
case("DT_GUMBEL", "gumbel250", "gumbelab", start = list(b = 1.5), fix = list(a = 10),
     held = list("0" = 10), range = c(0.5, 5), to_catalogue = ab_p)
case("DT_DOUBLE_EXPONENTIAL", "gumbel250", "laplaceab", start = list(a = 10, b = 1.5),
     to_catalogue = ab_p)
case("DT_PARETO", "pareto200", "paretoab", start = list(a = 2), fix = list(b = 1.2),
     held = list("1" = 1.2), range = c(0.2, 10), to_catalogue = ab_p)
case("DT_POISSON", "counts", "pois", start = list(lambda = 3), range = c(0.5, 10),
     to_catalogue = function(e) c(e[["lambda"]], 0, 0),
     discrete = TRUE)
case("DT_GEOMETRIC", "counts", "geom", start = list(prob = 0.3), range = c(0.01, 0.99),
     to_catalogue = function(e) c(e[["prob"]], 0, 0),
     discrete = TRUE)
case("DT_BINOMIAL", "binom200", "binom", start = list(prob = 0.3), fix = list(size = 12),
     held = list("1" = 12), range = c(0.01, 0.99), to_catalogue = function(e) c(e[["prob"]], e[["size"]], 0),
     discrete = TRUE)

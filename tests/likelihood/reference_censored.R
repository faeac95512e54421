#!/usr/bin/Rscript
# Makes the censored data sets under tests/likelihood/data/ and computes the
# references of tests/likelihood/censored_test.cpp with R 4.2 and
# fitdistrplus 1.1-8: run it from the source tree's root
# (Rscript tests/likelihood/reference_censored.R) and paste its output over
# the tables there.
#
# Each fit is fitdistcens(df, distr) on the data frame of the file as R
# reads it back (columns left and right, NA for an open end): its estimates,
# log-likelihood and the standard errors of summary() (from optim's
# Hessian).  Beside it, the same likelihood written with R's logarithms of
# the tails is maximised again to a tight tolerance from fitdistcens's
# estimates (nlminb and optim's BFGS in turn, or optimize for one
# parameter, until neither moves), so that the parameters are known to more
# digits than Nelder-Mead's stop gives, and the errors are taken there from
# a Hessian of steps fitted to each parameter.  The Weibull's rate a = scale^-shape and
# its error (by the delta method from vcov) are the catalogue's parameter.
suppressMessages(library(fitdistrplus))
options(digits = 17)
dir <- "tests/likelihood/data"

num <- function(x) {
  if (is.na(x)) return("NAN")
  if (is.infinite(x)) return(if (x < 0) "-INF" else "INF")
  for (d in 15:17) { s <- sprintf(paste0("%.", d, "g"), x); if (as.numeric(s) == x) return(s) }
}

# ---- one observation at a time -------------------------------------------------------
# The logarithm of one observation's probability far in the tails, from R's
# own logarithms of the distribution functions (log.p = TRUE), closed forms,
# or the midpoint rule where an interval is narrower than R's digits of F.
cat("    // ---- one observation\n")
row <- function(type, p1, p2, p3, l, r, v, how) {
  cat(sprintf("        // %s\n        {%s, {%s, %s, %s}, %s, %s, %s},\n", how, type, num(p1), num(p2), num(p3), num(l), num(r), num(v)))
}
# log(F(r) - F(l)) from R's own logarithms of the tails, on the side where they keep their digits
lint <- function(lcdf_l, lcdf_r, lsf_l, lsf_r) {
  if (lsf_l < log(0.5)) lsf_l + log(-expm1(lsf_r - lsf_l)) else lcdf_r + log(-expm1(lcdf_l - lcdf_r))
}
norm_i <- function(m, s, l, r) lint(pnorm(l, m, s, log.p=TRUE), pnorm(r, m, s, log.p=TRUE),
  pnorm(l, m, s, lower.tail=FALSE, log.p=TRUE), pnorm(r, m, s, lower.tail=FALSE, log.p=TRUE))
row("DT_NORMAL", 0, 1, 0, 40, Inf, pnorm(40, lower.tail=FALSE, log.p=TRUE), "pnorm(40, lower.tail=FALSE, log.p=TRUE)")
row("DT_NORMAL", 0, 1, 0, -Inf, -40, pnorm(-40, log.p=TRUE), "pnorm(-40, log.p=TRUE)")
row("DT_NORMAL", 0, 1, 0, -Inf, -31, pnorm(-31, log.p=TRUE), "pnorm(-31, log.p=TRUE)")
row("DT_NORMAL", 0, 1, 0, -Inf, -29, pnorm(-29, log.p=TRUE), "pnorm(-29, log.p=TRUE)")
row("DT_NORMAL", 0, 1, 0, -Inf, 10, pnorm(10, log.p=TRUE), "pnorm(10, log.p=TRUE)")
row("DT_NORMAL", 0, 1, 0, -10, Inf, pnorm(-10, lower.tail=FALSE, log.p=TRUE), "pnorm(-10, lower.tail=FALSE, log.p=TRUE)")
row("DT_NORMAL", 5, 2, 0, 5 + 2 * 8, 5 + 2 * 9, norm_i(5, 2, 21, 23), "pnorm(lower.tail=FALSE, log.p=TRUE) at both ends")
row("DT_NORMAL", 5, 2, 0, 5 - 2 * 9, 5 - 2 * 8, norm_i(5, 2, -13, -11), "pnorm(log.p=TRUE) at both ends")
row("DT_NORMAL", 5, 2, 0, 5 + 2 * 37, 5 + 2 * 45, norm_i(5, 2, 79, 95), "pnorm(lower.tail=FALSE, log.p=TRUE) at both ends")
row("DT_NORMAL", 5, 2, 0, -1, 7, norm_i(5, 2, -1, 7), "pnorm(log.p=TRUE) at both ends")
# The widths are those of the doubles at the ends, (1 + 1e-9) - 1 and so on.
r <- 1 + 1e-9; d <- r - 1; row("DT_NORMAL", 0, 1, 0, 1, r, dnorm(1 + d / 2, log=TRUE) + log(d), "dnorm(midpoint, log=TRUE) + log(width): the width is 1e-9")
r <- 12 + 1e-6; d <- r - 12; z <- 12 + d / 2; row("DT_NORMAL", 0, 1, 0, 12, r, dnorm(z, log=TRUE) + log(d) + log1p(d^2/24 * (z^2 - 1)), "midpoint rule with its d^2 f''/24 term, width 1e-6")
row("DT_LOGNORMAL", 1.2, 0.8, 0, exp(1.2 + 0.8 * 35), Inf, plnorm(exp(1.2 + 0.8 * 35), 1.2, 0.8, lower.tail=FALSE, log.p=TRUE), "plnorm(lower.tail=FALSE, log.p=TRUE)")
row("DT_LOGNORMAL", 1.2, 0.8, 0, -Inf, 1e-20, plnorm(1e-20, 1.2, 0.8, log.p=TRUE), "plnorm(log.p=TRUE)")
row("DT_LOGNORMAL", 1.2, 0.8, 0, -Inf, 0, -Inf, "no probability at or below 0")
row("DT_LOGNORMAL", 1.2, 0.8, 0, -3, Inf, 0, "all of the probability above -3")
row("DT_GAMMA", 2, 3, 0, 500, Inf, pgamma(500, 3, 2, lower.tail=FALSE, log.p=TRUE), "pgamma(500, 3, 2, lower.tail=FALSE, log.p=TRUE): Q below the smallest double")
row("DT_GAMMA", 2, 3, 0, 30, Inf, pgamma(30, 3, 2, lower.tail=FALSE, log.p=TRUE), "pgamma(lower.tail=FALSE, log.p=TRUE)")
row("DT_GAMMA", 2, 3, 0, -Inf, 1e-120, pgamma(1e-120, 3, 2, log.p=TRUE), "pgamma(1e-120, 3, 2, log.p=TRUE): P below the smallest double")
row("DT_GAMMA", 2, 3, 0, -Inf, 30, pgamma(30, 3, 2, log.p=TRUE), "pgamma(log.p=TRUE): P near 1")
row("DT_GAMMA", 2, 3, 0, 1e-5, Inf, pgamma(1e-5, 3, 2, lower.tail=FALSE, log.p=TRUE), "pgamma(lower.tail=FALSE, log.p=TRUE): Q near 1")
row("DT_GAMMA", 0.01, 400, 0, 50000, 52000, lint(pgamma(50000, 400, 0.01, log.p=TRUE), pgamma(52000, 400, 0.01, log.p=TRUE), pgamma(50000, 400, 0.01, lower.tail=FALSE, log.p=TRUE), pgamma(52000, 400, 0.01, lower.tail=FALSE, log.p=TRUE)), "pgamma(log.p=TRUE) at both ends, a shape of 400")
row("DT_CHI_SQUARE", 4.3, 0, 0, 2000, Inf, pchisq(2000, 4.3, lower.tail=FALSE, log.p=TRUE), "pchisq(2000, 4.3, lower.tail=FALSE, log.p=TRUE)")
row("DT_CHI_SQUARE", 4.3, 0, 0, -Inf, 1e-200, pchisq(1e-200, 4.3, log.p=TRUE), "pchisq(1e-200, 4.3, log.p=TRUE)")
row("DT_BETA", 2, 3, 0, -Inf, 1e-200, pbeta(1e-200, 2, 3, log.p=TRUE), "pbeta(1e-200, 2, 3, log.p=TRUE): below the smallest double")
row("DT_BETA", 2, 3, 0, 1 - 2^-40, Inf, pbeta(1 - 2^-40, 2, 3, lower.tail=FALSE, log.p=TRUE), "pbeta(1 - 2^-40, 2, 3, lower.tail=FALSE, log.p=TRUE)")
row("DT_BETA", 2, 3, 0, 1e-10, Inf, pbeta(1e-10, 2, 3, lower.tail=FALSE, log.p=TRUE), "pbeta(1e-10, 2, 3, lower.tail=FALSE, log.p=TRUE): near 1")
row("DT_BETA", 300, 2, 0, -Inf, 0.05, pbeta(0.05, 300, 2, log.p=TRUE), "pbeta(0.05, 300, 2, log.p=TRUE): below the smallest double")
row("DT_BETA", 0.5, 0.5, 0, 0.2, 0.3, log(pbeta(0.3, 0.5, 0.5) - pbeta(0.2, 0.5, 0.5)), "pbeta at both ends")
row("DT_F", 5, 10, 0, 1e40, Inf, pf(1e40, 5, 10, lower.tail=FALSE, log.p=TRUE), "pf(1e40, 5, 10, lower.tail=FALSE, log.p=TRUE)")
row("DT_F", 5, 10, 0, 1e80, Inf, pf(1e80, 5, 10, lower.tail=FALSE, log.p=TRUE), "pf(1e80, 5, 10, lower.tail=FALSE, log.p=TRUE): below the smallest double")
row("DT_F", 5, 10, 0, -Inf, 1e-150, pf(1e-150, 5, 10, log.p=TRUE), "pf(1e-150, 5, 10, log.p=TRUE): below the smallest double")
row("DT_F", 5, 10, 0, -Inf, 1e5, pf(1e5, 5, 10, log.p=TRUE), "pf(1e5, 5, 10, log.p=TRUE): near 1")
row("DT_T", 3.5, 0, 0, 1e50, Inf, pt(1e50, 3.5, lower.tail=FALSE, log.p=TRUE), "pt(1e50, 3.5, lower.tail=FALSE, log.p=TRUE)")
row("DT_T", 3.5, 0, 0, 1e100, Inf, pt(1e100, 3.5, lower.tail=FALSE, log.p=TRUE), "pt(1e100, 3.5, lower.tail=FALSE, log.p=TRUE): below the smallest double")
row("DT_T", 3.5, 0, 0, -Inf, 0.1, pt(0.1, 3.5, log.p=TRUE), "pt(0.1, 3.5, log.p=TRUE)")
row("DT_T", 3.5, 0, 0, -Inf, 1e6, pt(1e6, 3.5, log.p=TRUE), "pt(1e6, 3.5, log.p=TRUE): near 1")
row("DT_T", 3.5, 0, 0, -Inf, -1e6, pt(-1e6, 3.5, log.p=TRUE), "pt(-1e6, 3.5, log.p=TRUE)")
row("DT_EXPONENTIAL", 0.24, 0, 0, -Inf, 1e-300, pexp(1e-300, 0.24, log.p=TRUE), "pexp(1e-300, 0.24, log.p=TRUE)")
row("DT_EXPONENTIAL", 0.24, 0, 0, 1e4, Inf, pexp(1e4, 0.24, lower.tail=FALSE, log.p=TRUE), "pexp(1e4, 0.24, lower.tail=FALSE, log.p=TRUE)")
r <- 1e4 + 1e-7; row("DT_EXPONENTIAL", 0.24, 0, 0, 1e4, r, -0.24 * 1e4 + log(-expm1(-0.24 * (r - 1e4))), "closed form: exp(-C l) (1 - exp(-C (r - l))), width 1e-7")
b <- 1.8; a <- 0.05; s <- a^(-1/b)
row("DT_WEIBULL", a, b, s, -Inf, 1e-100, pweibull(1e-100, b, s, log.p=TRUE), "pweibull(1e-100, 1.8, 0.05^(-1/1.8), log.p=TRUE)")
row("DT_WEIBULL", a, b, s, 1e3, Inf, pweibull(1e3, b, s, lower.tail=FALSE, log.p=TRUE), "pweibull(1e3, lower.tail=FALSE, log.p=TRUE)")
row("DT_WEIBULL", a, b, s, 100, 101, lint(pweibull(100, b, s, log.p=TRUE), pweibull(101, b, s, log.p=TRUE), pweibull(100, b, s, lower.tail=FALSE, log.p=TRUE), pweibull(101, b, s, lower.tail=FALSE, log.p=TRUE)), "pweibull(lower.tail=FALSE, log.p=TRUE) at both ends")
row("DT_WEIBULL", 0, 300, 32, 33, Inf, pweibull(33, 300, 32, lower.tail=FALSE, log.p=TRUE), "pweibull(33, 300, 32, lower.tail=FALSE, log.p=TRUE): a rate 32^-300 below doubles")
row("DT_WEIBULL", 0, 300, 32, -Inf, 20, pweibull(20, 300, 32, log.p=TRUE), "pweibull(20, 300, 32, log.p=TRUE)")
gz <- function(a, b, x) (x - a) / b
x <- 3 + 2.2 * 100; z <- gz(3, 2.2, x); row("DT_GUMBEL", 3, 2.2, 0, x, Inf, -z + log1p(-exp(-z) / 2), "closed form: log(1 - exp(-exp(-z))) = -z + log(1 - exp(-z)/2 + ...) at z = 100")
x <- 3 + 2.2 * 10; row("DT_GUMBEL", 3, 2.2, 0, x, Inf, log(-expm1(-exp(-gz(3, 2.2, x)))), "closed form: log(1 - exp(-exp(-z))) at z = 10")
x <- 3 - 2.2 * 6; row("DT_GUMBEL", 3, 2.2, 0, -Inf, x, -exp(-gz(3, 2.2, x)), "closed form: -exp(-z) at z = -6")
row("DT_LOGISTIC", 3.9, 1.6, 0, 3.9 + 1.6 * 800, Inf, plogis(3.9 + 1.6 * 800, 3.9, 1.6, lower.tail=FALSE, log.p=TRUE), "plogis(lower.tail=FALSE, log.p=TRUE) at z = 800")
row("DT_LOGISTIC", 3.9, 1.6, 0, -Inf, 3.9 - 1.6 * 800, plogis(3.9 - 1.6 * 800, 3.9, 1.6, log.p=TRUE), "plogis(log.p=TRUE) at z = -800")
row("DT_LOGISTIC", 3.9, 1.6, 0, -Inf, 3.9 + 1.6 * 30, plogis(3.9 + 1.6 * 30, 3.9, 1.6, log.p=TRUE), "plogis(log.p=TRUE) at z = 30: near 1")

# ---- the data sets ------------------------------------------------------------------

write_set <- function(df, name, sep, na, header = TRUE, comment = NULL) {
  path <- file.path(dir, name)
  con <- file(path, "w")
  if (!is.null(comment)) writeLines(paste("#", comment), con)
  write.table(df, con, sep = sep, na = na, row.names = FALSE, col.names = header, quote = FALSE)
  close(con)
}
read_set <- function(name, sep, header = TRUE) {
  df <- read.table(file.path(dir, name), header = header, sep = sep, na.strings = c("NA", ""),
                   comment.char = "#", colClasses = "numeric")
  names(df) <- c("left", "right")
  df
}

# Lifetimes of 150 units in hours (samples/lifetimes.txt), with suspensions:
# units taken out of service at random times, and the test stopped at 2000
# hours; a suspended unit is right censored at its last hour.
set.seed(11)
life <- scan("samples/lifetimes.txt", quiet = TRUE)
stop <- pmin(round(runif(length(life), 300, 4000), 1), 2000)
susp <- data.frame(left = pmin(life, stop), right = ifelse(life <= stop, life, NA))
write_set(susp, "suspensions.tsv", "\t", "NA", comment = "hours to failure; NA: suspended, still running")

# 200 measurements of a Normal(50, 8): recorded to 2 units (intervals), a
# few read exactly, below 36 "less than 36", above 68 "more than 68".
set.seed(12)
x <- rnorm(200, 50, 8)
lo <- floor(x / 2) * 2
hi <- lo + 2
exact <- seq_along(x) <= 30
lo[exact] <- hi[exact] <- round(x[exact], 2)
lo[x < 36] <- NA; hi[x < 36] <- 36
lo[x > 68] <- 68; hi[x > 68] <- NA
write_set(data.frame(left = lo, right = hi), "grouped.csv", ",", "")

# 120 concentrations of a Lognormal(0, 1.2) with a detection limit of 0.3:
# below it only "less than 0.3".
set.seed(13)
x <- round(rlnorm(120, 0, 1.2), 3)
write_set(data.frame(left = ifelse(x < 0.3, NA, x), right = ifelse(x < 0.3, 0.3, x)),
          "detection.txt", " ", "NA", header = FALSE)

# 300 values of a Gamma(shape 3, rate 2) of all four kinds: exact, right
# censored below the value, left censored above it, intervals about it.
set.seed(14)
x <- rgamma(300, 3, 2)
kind <- rep(1:4, length.out = 300)
u <- runif(300, 0.05, 0.6)
lo <- ifelse(kind == 1, x, ifelse(kind == 2, x * (1 - u), ifelse(kind == 3, NA, x * (1 - u / 2))))
hi <- ifelse(kind == 1, x, ifelse(kind == 2, NA, ifelse(kind == 3, x * (1 + u), x * (1 + u / 2))))
write_set(data.frame(left = round(lo, 4), right = round(hi, 4)), "mixed.csv", ";", "NA")

# 150 proportions of a Beta(2, 5) in bins of 0.05, a third exact.
set.seed(15)
x <- rbeta(150, 2, 5)
lo <- floor(x / 0.05) * 0.05
hi <- lo + 0.05
exact <- seq_along(x) %% 3 == 0
lo[exact] <- hi[exact] <- x[exact]
write_set(data.frame(left = round(lo, 4), right = round(hi, 4)), "proportions.csv", ",", "")

# 200 values of an F(5, 10) and 200 of a t(4), mixed as the Gamma's.
mixed <- function(x, seed, digits) {
  set.seed(seed)
  n <- length(x)
  kind <- rep(1:4, length.out = n)
  w <- runif(n, 0.05, 0.5) * (1 + abs(x))
  lo <- ifelse(kind == 1, x, ifelse(kind == 2, x - w, ifelse(kind == 3, NA, x - w / 2)))
  hi <- ifelse(kind == 1, x, ifelse(kind == 2, NA, ifelse(kind == 3, x + w, x + w / 2)))
  data.frame(left = round(lo, digits), right = round(hi, digits))
}
set.seed(16)
xf <- rf(200, 5, 10)
df_f <- mixed(xf, 17, 4)
df_f$left[!is.na(df_f$left) & df_f$left < 0] <- 0
write_set(df_f, "ratios.csv", ",", "NA")
set.seed(18)
write_set(mixed(rt(200, 4), 19, 4), "scores.csv", ",", "NA")

# 80 times to wear-out of a Weibull of shape 250 and scale 32, whose rate
# 32^-250 lies below the smallest double; the units still running at 32.05
# are right censored.
set.seed(20)
x <- round(rweibull(80, 250, 32), 3)
write_set(data.frame(left = pmin(x, 32.05), right = ifelse(x <= 32.05, x, NA)), "wear.csv", ",", "")

# ---- the fits -----------------------------------------------------------------------

dgumbel <- function(x, a, b, log = FALSE) {
  z <- (x - a) / b
  v <- -log(b) - z - exp(-z)
  if (log) v else exp(v)
}
pgumbel <- function(q, a, b, lower.tail = TRUE, log.p = FALSE) {
  z <- (q - a) / b
  v <- if (lower.tail) -exp(-z) else log(-expm1(-exp(-z)))
  if (log.p) v else exp(v)
}

# The censored log-likelihood with R's logarithms of the tails.
loglik <- function(cd, distr, par) {
  d <- get(paste0("d", distr)); p <- get(paste0("p", distr))
  ex <- !is.na(cd$left) & !is.na(cd$right) & cd$left == cd$right
  lc <- is.na(cd$left)
  rc <- is.na(cd$right)
  iv <- !ex & !lc & !rc
  a <- as.list(par)
  s <- sum(do.call(d, c(list(cd$left[ex]), a, log = TRUE)))
  s <- s + sum(do.call(p, c(list(cd$right[lc]), a, log.p = TRUE)))
  s <- s + sum(do.call(p, c(list(cd$left[rc]), a, lower.tail = FALSE, log.p = TRUE)))
  pl <- do.call(p, c(list(cd$left[iv]), a)); pr <- do.call(p, c(list(cd$right[iv]), a))
  s + sum(log(pr - pl))
}

# The catalogue's p1, p2, p3, their errors and correlations (p1 with p2, p1
# with p3, p2 with p3) from R's parameters `est` (all of them, held ones
# too) and the covariance `vc` of the free ones, through the derivatives of
# the catalogue's parameters by R's.
catalogue <- function(distr, est, vc) {
  names_r <- names(est)
  J <- matrix(0, 3, length(names_r), dimnames = list(NULL, names_r))
  p <- switch(distr,
    weibull = {
      b <- est[["shape"]]; s <- est[["scale"]]; a <- s^-b
      J[1, "shape"] <- -a * log(s); J[1, "scale"] <- -b * a / s
      J[2, "shape"] <- 1; J[3, "scale"] <- 1
      c(a, b, s)
    },
    gamma = { J[1, "rate"] <- 1; J[2, "shape"] <- 1; c(est[["rate"]], est[["shape"]], 0) },
    { for (i in seq_along(names_r)) J[i, i] <- 1; c(unname(est), 0, 0)[1:3] })
  free <- colnames(vc)
  C <- J[, free, drop = FALSE] %*% vc[free, free, drop = FALSE] %*% t(J[, free, drop = FALSE])
  se <- sqrt(pmax(diag(C), 0))
  corr <- function(i, j) if (se[i] > 0 && se[j] > 0) C[i, j] / (se[i] * se[j]) else 0
  list(p = p, se = se, corr = c(corr(1, 2), corr(1, 3), corr(2, 3)))
}

# The Hessian of fn at p by central differences, Richardson-extrapolated
# from steps h and h/2: h is 1e-3 |p| for a pilot, then a twentieth of the
# pilot's standard error where that is shorter (a Weibull scale of 32 known
# to 0.016).
hessian <- function(fn, p, h = 1e-3 * pmax(abs(p), 1e-3 * max(abs(p))), pilot = TRUE) {
  k <- length(p)
  second <- function(i, j, h) {
    e <- function(m, s) { v <- rep(0, k); v[m] <- s; v }
    (fn(p + e(i, h[i]) + e(j, h[j])) - fn(p + e(i, h[i]) - e(j, h[j])) -
     fn(p - e(i, h[i]) + e(j, h[j])) + fn(p - e(i, h[i]) - e(j, h[j]))) / (4 * h[i] * h[j])
  }
  H <- matrix(0, k, k)
  for (i in 1:k) for (j in 1:k) H[i, j] <- (4 * second(i, j, h / 2) - second(i, j, h)) / 3
  if (!pilot) return(H)
  hessian(fn, p, pmin(h, 0.05 * sqrt(diag(solve(H)))), FALSE)
}

codes <- c(norm = "DT_NORMAL", gamma = "DT_GAMMA", f = "DT_F", beta = "DT_BETA", lnorm = "DT_LOGNORMAL",
           exp = "DT_EXPONENTIAL", gumbel = "DT_GUMBEL", chisq = "DT_CHI_SQUARE", logis = "DT_LOGISTIC",
           t = "DT_T", weibull = "DT_WEIBULL")

fit_row <- function(name, sep, distr, start = NULL, fix = NULL, held = "", header = TRUE, ...) {
  df <- read_set(name, sep, header)
  args <- c(list(df, distr), list(...))
  if (!is.null(start)) args$start <- start
  if (!is.null(fix)) args$fix.arg <- fix
  f <- suppressWarnings(do.call(fitdistcens, args))
  est <- f$estimate
  full <- c(est, unlist(fix))
  # The tight maximum of the same likelihood, from fitdistcens's estimates:
  # nlminb over the logarithms of the positive parameters (and a location
  # as it is), run until it stops in place.
  positive <- !(names(est) %in% c("mean", "location", "meanlog", "a"))
  to_par <- function(u) { v <- ifelse(positive, exp(u), u); names(v) <- names(est); v }
  free_ll <- function(v) { names(v) <- names(est); -loglik(df, distr, c(v, unlist(fix))) }
  g <- function(w) free_ll(to_par(w))
  u <- ifelse(positive, log(est), est)
  best <- g(u)
  for (round in 1:20) {
    tries <- list(nlminb(u, g, control = list(rel.tol = 1e-15, x.tol = 1e-15, eval.max = 5000,
                                              iter.max = 5000))$par)
    if (length(u) == 1) {
      tries[[2]] <- optimize(g, c(u - 0.5, u + 0.5), tol = 1e-15)$minimum
    } else {
      tries[[2]] <- optim(u, g, method = "BFGS",
                          control = list(reltol = 1e-16, ndeps = rep(1e-6, length(u)), maxit = 1000))$par
    }
    moved <- 0
    for (w in tries) {
      v <- g(w)
      if (v < best) { moved <- max(moved, abs(w - u)); best <- v; u <- w }
    }
    if (moved < 1e-13) break
  }
  tight <- list(par = to_par(u), objective = best)
  tp <- tight$par; names(tp) <- names(est)
  order_full <- function(v) {
    all <- c(v, unlist(fix))
    nm <- switch(distr, norm = c("mean", "sd"), gamma = c("shape", "rate"), f = c("df1", "df2"),
                 beta = c("shape1", "shape2"), lnorm = c("meanlog", "sdlog"), exp = "rate",
                 gumbel = c("a", "b"), chisq = "df", logis = c("location", "scale"), t = "df",
                 weibull = c("shape", "scale"))
    all[nm]
  }
  vc <- f$vcov
  # The errors again at the tight maximum, from central differences on
  # steps of 1e-3 of each parameter, extrapolated from h and h/2 (optim's
  # Hessian steps by 1e-3 whatever the parameter's size, which is most of a
  # rate of 0.002).
  vt <- solve(hessian(free_ll, tp))
  dimnames(vt) <- list(names(est), names(est))
  cat_r <- catalogue(distr, order_full(est), vc)
  cat_t <- catalogue(distr, order_full(tp), vt)
  # summary()'s errors hold where optim's steps (ndeps, 1e-3 unless given)
  # are short beside them.
  ndeps <- if (is.null(list(...)$control$ndeps)) 1e-3 else list(...)$control$ndeps
  steps_short <- all(ndeps < 0.1 * f$sd)
  vec <- function(v) paste0("{", paste(sapply(v, num), collapse = ", "), "}")
  cat(sprintf("    // fitdistcens(%s, \"%s\"%s%s):\n    // loglik %s, the tight maximum %s\n",
              name, distr, if (is.null(start)) "" else paste0(", start = ", deparse(start)),
              if (is.null(fix)) "" else paste0(", fix.arg = ", deparse(fix)),
              num(f$loglik), num(-tight$objective)))
  cat(sprintf("    {%s, \"%s\", \"%s\",\n     %s,\n     %s,\n     %s, %s,\n     %s,\n     %s,\n     %s, %s},\n",
              codes[[distr]], name, held, vec(cat_t$p), vec(cat_r$p), num(f$loglik),
              num(-tight$objective), vec(cat_r$se), vec(cat_t$se),
              if (steps_short) "true" else "false", vec(cat_t$corr)))
}

cat("    // ---- fits\n")
fit_row("suspensions.tsv", "\t", "weibull")
fit_row("suspensions.tsv", "\t", "weibull", fix = list(shape = 2), held = "b=2")
fit_row("suspensions.tsv", "\t", "lnorm")
fit_row("suspensions.tsv", "\t", "gamma", start = list(shape = 3, rate = 0.003))
fit_row("suspensions.tsv", "\t", "exp", control = list(ndeps = 1e-7))
fit_row("grouped.csv", ",", "norm")
fit_row("grouped.csv", ",", "norm", fix = list(sd = 8), held = "s=8")
fit_row("grouped.csv", ",", "logis")
fit_row("grouped.csv", ",", "gumbel", start = list(a = 45, b = 6))
fit_row("wear.csv", ",", "weibull")
fit_row("detection.txt", "", "lnorm", header = FALSE)
fit_row("detection.txt", "", "weibull", header = FALSE)
fit_row("detection.txt", "", "gamma", header = FALSE)
fit_row("mixed.csv", ";", "gamma")
fit_row("mixed.csv", ";", "weibull")
fit_row("mixed.csv", ";", "lnorm")
fit_row("mixed.csv", ";", "exp")
fit_row("mixed.csv", ";", "chisq", start = list(df = 2))
fit_row("proportions.csv", ",", "beta")
fit_row("ratios.csv", ",", "f", start = list(df1 = 4, df2 = 8))
fit_row("scores.csv", ",", "t", start = list(df = 3))
fit_row("scores.csv", ",", "logis")

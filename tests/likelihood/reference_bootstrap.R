# Bootstrap percentile intervals from R's fitdistrplus 1.1-8 for
# bootstrap_test.cpp: bootdist(fitdist(x, dist, method = "mle"), bootmethod,
# niter = 20000)$CI (the 2.5 %, 50 % and 97.5 % quantiles of the refits, R's
# quantile type 7), over the data sets reference_errors.R wrote.  Run from
# this folder:
#   Rscript reference_bootstrap.R
suppressMessages(library(fitdistrplus))
set.seed(20240612)
niter <- 20000
for (set in list(list("normal", "norm"), list("exponential", "exp"))) {
  x <- scan(file.path("data", "errors", paste0(set[[1]], ".txt")), quiet = TRUE)
  f <- fitdist(x, set[[2]], method = "mle")
  for (method in c("nonparam", "param")) {
    b <- bootdist(f, bootmethod = method, niter = niter)
    cat(sprintf("%s %s, niter %d (converged %d)\n", set[[1]], method, niter,
                sum(b$converg == 0)))
    ci <- b$CI
    if (is.null(dim(ci)))  # one parameter
      ci <- matrix(ci, nrow = 1, dimnames = list(names(f$estimate), names(ci)))
    for (p in rownames(ci))
      cat(sprintf("  %-5s median %.10g  2.5%% %.10g  97.5%% %.10g\n", p, ci[p, "Median"],
                  ci[p, "2.5%"], ci[p, "97.5%"]))
  }
}

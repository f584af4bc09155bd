# Recomputes an experiment's statistics with R's own tests, from the runs' table, and
# compares them with what evofield-sweep collect wrote: the summary's standard errors and
# confidence intervals (t.test of each group), and the comparisons of tests.csv (t.test
# and wilcox.test with their defaults). Prints "checked N values" or stops with the first
# that differs by more than 1e-9 (relative to the value, or absolute below 1).
#
# Usage: Rscript check_with_r.R summary DIR | Rscript check_with_r.R tests DIR SETTING

args <- commandArgs(trailingOnly = TRUE)
what <- args[1]
dir <- args[2]
settings <- c("EnergyFactor", "SafetyFactor", "SurvivorsPercent", "MutationFactor",
              "MaxEnergyDose", "MaxSafetyDose", "PopulationSize", "NeighbourCount")
tidy <- read.csv(file.path(dir, "generations.csv"))
checked <- 0
largest <- 0

agree <- function(mine, theirs, what) {
  if (is.na(theirs)) {
    if (!is.na(mine)) stop(sprintf("%s: %.17g where R has none", what, mine))
    return(invisible())
  }
  if (is.na(mine)) stop(sprintf("%s: none where R has %.17g", what, theirs))
  if (abs(mine - theirs) > 1e-9 * max(1, abs(theirs))) {
    stop(sprintf("%s: %.17g against R's %.17g", what, mine, theirs))
  }
  checked <<- checked + 1
  largest <<- max(largest, abs(mine - theirs) / max(1, abs(theirs)))
}

same_settings <- function(table, row) {
  keep <- rep(TRUE, nrow(table))
  for (s in settings) keep <- keep & table[[s]] == row[[s]]
  keep
}

if (what == "summary") {
  summary <- read.csv(file.path(dir, "summary.csv"))
  columns <- sub("_se$", "", grep("_se$", names(summary), value = TRUE))
  for (i in seq_len(nrow(summary))) {
    row <- summary[i, ]
    keep <- same_settings(tidy, row) & tidy$generation == row$generation
    for (column in columns) {
      v <- tidy[keep, column]
      v <- v[!is.na(v)]
      if (length(v) < 2 || sd(v) == 0) next
      ci <- t.test(v)$conf.int
      where <- sprintf("row %d, %s", i, column)
      agree(row[[paste0(column, "_se")]], sd(v) / sqrt(length(v)), paste(where, "se"))
      agree(row[[paste0(column, "_ci_low")]], ci[1], paste(where, "ci_low"))
      agree(row[[paste0(column, "_ci_high")]], ci[2], paste(where, "ci_high"))
    }
  }
} else if (what == "tests") {
  setting <- args[3]
  tests <- read.csv(file.path(dir, "tests.csv"))
  for (i in seq_len(nrow(tests))) {
    row <- tests[i, ]
    others <- setdiff(settings, setting)
    keep <- rep(TRUE, nrow(tidy))
    for (s in others) keep <- keep & tidy[[s]] == row[[s]]
    keep <- keep & tidy$generation == row$generation
    a <- tidy[keep & tidy[[setting]] == row$value_a, row$measure]
    b <- tidy[keep & tidy[[setting]] == row$value_b, row$measure]
    a <- a[!is.na(a)]
    b <- b[!is.na(b)]
    where <- sprintf("tests row %d (%s)", i, row$measure)
    if (length(a) != row$n_a || length(b) != row$n_b) stop(paste(where, ": counts"))
    agree(row$difference, mean(a) - mean(b), paste(where, "difference"))
    welch <- tryCatch(t.test(a, b), error = function(e) NULL)
    if (!is.null(welch)) {
      agree(row$welch_t, unname(welch$statistic), paste(where, "welch_t"))
      agree(row$welch_df, unname(welch$parameter), paste(where, "welch_df"))
      agree(row$welch_p, welch$p.value, paste(where, "welch_p"))
    }
    wilcox <- suppressWarnings(wilcox.test(a, b))
    agree(row$wilcox_w, unname(wilcox$statistic), paste(where, "wilcox_w"))
    agree(row$wilcox_p, wilcox$p.value, paste(where, "wilcox_p"))
    pooled <- sqrt(((length(a) - 1) * var(a) + (length(b) - 1) * var(b)) /
                   (length(a) + length(b) - 2))
    if (pooled > 0) agree(row$cohens_d, (mean(a) - mean(b)) / pooled, paste(where, "cohens_d"))
  }
}
cat(sprintf("checked %d values, largest difference %.3g\n", checked, largest))

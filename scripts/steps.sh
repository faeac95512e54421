# Sourced by scripts/run and scripts/test: each step prints one line, and
# what its commands say (apt, the compiler, the tests) goes into a log under
# out/logs that is shown only when the step fails.
#
#   step "building the default build" cmake --build --preset default -j "$JOBS"
#
# JOBS limits the parallel jobs of every step (default: all cores).

JOBS=${JOBS:-$(nproc)}
if ! [[ $JOBS =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a positive number (it is '$JOBS')" >&2
  exit 2
fi
export JOBS
steps_logs=out/logs
mkdir -p "$steps_logs"

# The last lines of a failed step's log that are shown; the whole log stays
# in out/logs.
steps_shown_lines=300

step() {
  local label=$1
  shift
  local name
  name=$(printf '%s' "$label" | tr -cs 'A-Za-z0-9' '-' | sed 's/^-*//; s/-*$//')
  local log="$steps_logs/$name.log"
  local started=$SECONDS
  printf '%s ... ' "$label"
  local status=0
  "$@" >"$log" 2>&1 </dev/null || status=$?
  if [ "$status" -eq 0 ]; then
    printf 'ok (%ds)\n' $((SECONDS - started))
    return 0
  fi
  printf 'FAILED (status %d)\n' "$status"
  local lines
  lines=$(wc -l <"$log")
  if [ "$lines" -gt "$steps_shown_lines" ]; then
    echo "--- the last $steps_shown_lines of $lines lines of $log ---"
    tail -n "$steps_shown_lines" "$log"
  else
    echo "--- $log ---"
    cat "$log"
  fi
  echo "---"
  exit 1
}

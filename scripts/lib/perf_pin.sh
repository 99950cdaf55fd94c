# Sourced by the speed scripts: `timed CMD...` runs CMD pinned to core LUMORA_PERF_CPU when that is
# set (taskset), else as it is.
timed() {
  if [ -n "${LUMORA_PERF_CPU:-}" ]; then
    taskset -c "$LUMORA_PERF_CPU" "$@"
  else
    "$@"
  fi
}

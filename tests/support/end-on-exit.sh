# Sourced by the test scripts: every process a script starts ends with it, on every way out (a
# failed command, a signal, its own deadline), so that one failure never leaves a program behind
# on the suite's display to make others fail. One still running at the end is named.
# shellcheck shell=bash

started_processes=()

# Notes a process the script started, by its pid and a name for the log.
#   ends_with_script PID NAME
ends_with_script() {
  started_processes+=("$1:$2")
}

end_started_processes() {
  local entry pid name
  for entry in "${started_processes[@]}"; do
    pid=${entry%%:*} name=${entry#*:}
    if kill -0 "$pid" 2> /dev/null; then
      echo "end-on-exit: $name (pid $pid) was still running; ending it" >&2
      kill "$pid" 2> /dev/null
      for _ in $(seq 30); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
      done
      kill -9 "$pid" 2> /dev/null || true
    fi
  done
}

# Ends the script (and, through its EXIT trap, everything it started) after the given seconds,
# before ctest's own timeout would kill it and leave its children.
#   script_deadline SECONDS
script_deadline() {
  local seconds=$1 script=$$
  (
    sleep "$seconds"
    echo "end-on-exit: the script did not end within $seconds s" >&2
    kill -TERM "$script"
  ) > /dev/null 2>&1 &
  ends_with_script $! "the deadline's timer"
}

trap 'exit 143' TERM
trap 'exit 130' INT

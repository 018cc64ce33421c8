# Sourced by the test scripts that start the simulator as a process of its own.
# shellcheck shell=bash

# Starts the simulator on the development hosts' fixed ports (SIMULATOR ARG... with its output in
# LOG), sets simulator_pid and waits until it answers. The test that held those ports just before
# (ctest's lock on them is let go when that test's script ends) may still be letting them go: a
# start that cannot listen is tried again, for up to five seconds.
#   start_simulator API_PORT LOG SIMULATOR [ARG...]
start_simulator() {
  local port=$1 log=$2
  shift 2
  for _ in $(seq 10); do
    "$@" > "$log" 2>&1 &
    simulator_pid=$!
    ends_with_script "$simulator_pid" "the simulator"
    for _ in $(seq 100); do
      kill -0 "$simulator_pid" 2>/dev/null || break
      # It says where it listens once it does: another program on the port may answer too.
      if grep -q "^api=http://127.0.0.1:$port " "$log" && curl -s --max-time 1 -o /dev/null "http://127.0.0.1:$port/sim/log"; then
        return 0
      fi
      sleep 0.1
    done
    grep -q "cannot listen" "$log" || break
    sleep 0.5
  done
  echo "the simulator did not answer on port $port"
  cat "$log"
  return 1
}

# Waits until a program signed in with its stored token: only a signed-in window asks for its room.
#   wait_for_signed_in API_PORT
wait_for_signed_in() {
  local port=$1
  for _ in $(seq 200); do
    if curl -s --max-time 2 "http://127.0.0.1:$port/sim/log" | grep -q '/api/v1/room/'; then
      return 0
    fi
    sleep 0.1
  done
  echo "the program did not sign in with the stored token"
  return 1
}

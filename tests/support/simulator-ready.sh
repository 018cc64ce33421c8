# Sourced by the test scripts that start the simulator as a process of its own.
# shellcheck shell=bash

# Waits until the simulator answers on its API port (it prints its origins once it listens); fails
# with its log when it exited or did not answer within ten seconds.
#   wait_for_simulator PID API_PORT LOG
wait_for_simulator() {
  local pid=$1 port=$2 log=$3
  for _ in $(seq 100); do
    if curl -s --max-time 1 -o /dev/null "http://127.0.0.1:$port/sim/log"; then
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  echo "the simulator did not answer on port $port (ports in use?)"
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

#!/usr/bin/env bash
# Starts QB24 twice on this machine as two units of one network: each in a network namespace of
# its own (joined by a veth pair, 10.88.0.1 and 10.88.0.2), each with its own data root under
# var/two-units/a and .../b (and so its own "NetworkUuid"), both on one JACK dummy server, with
# the offscreen platform. The units find each other through discovery; their logs are in
# <root>/tmp/qb24.log. Ends both (and the namespaces and the server) on Ctrl-C or after
# QB24_TWO_UNITS_SECONDS seconds when that is set. Needs root (namespaces); a built QB24.
#   BUILD_DIR  the build folder (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
binary=${BUILD_DIR:-build}/bin/QB24
[ -x "$binary" ] || { echo "No $binary: build the QB24 target first" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "Network namespaces need root" >&2; exit 1; }

tag=qb2u$$
pids=()
cleanup() {
  # The programs first, the JACK server last.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  ip netns delete "$tag-a" 2>/dev/null || true
  ip netns delete "$tag-b" 2>/dev/null || true
}
trap cleanup EXIT

ip netns add "$tag-a"
ip netns add "$tag-b"
ip link add "${tag}a" netns "$tag-a" type veth peer name "${tag}b" netns "$tag-b"
for side in a b; do
  address=10.88.0.$([ $side = a ] && echo 1 || echo 2)
  ip -n "$tag-$side" addr add "$address/24" dev "$tag$side"
  ip -n "$tag-$side" link set "$tag$side" up
  ip -n "$tag-$side" link set lo up
done

# One JACK server for both (its sockets are files, so both namespaces reach it).
export JACK_DEFAULT_SERVER=$tag
mkdir -p "$top/var/two-units"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -P 4 -C 2 \
  >"$top/var/two-units/jackd.log" 2>&1 &
pids+=($!)
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null

for side in a b; do
  root=$top/var/two-units/$side
  mkdir -p "$root/tmp"
  QB24_ROOT=$root QB24_INSTANCE_KEY="QB24.two-units.$side" QT_QPA_PLATFORM=offscreen \
    QT_QUICK_BACKEND=software JACK_NO_START_SERVER=1 \
    QT_LOGGING_RULES=$'zul.brellix.info=true\nzul.brellix.network.info=true' \
    ip netns exec "$tag-$side" "$binary" >"$root/tmp/qb24.log" 2>&1 &
  pids+=($!)
  echo "Unit $side: data root $root, namespace $tag-$side"
done

if [ -n "${QB24_TWO_UNITS_SECONDS:-}" ]; then
  sleep "$QB24_TWO_UNITS_SECONDS"
else
  wait
fi

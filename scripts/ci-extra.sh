#!/bin/sh
# The checks CI runs after the README's test command: every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer, each fuzz target for a short time, and the Debian package built,
# installed and tested from /usr/bin. Needs root (it installs the package).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)

echo "== sanitizers"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
HV_RANDOM_KEYS=500 ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan

echo "== fuzzing"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
seconds=${HV_FUZZ_SECONDS:-20}
pids=""
for f in build-fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=$(mktemp -d)
  seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  ( "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$corpus/" \
        "$corpus" >"$corpus.log" 2>&1 && echo "fuzz $name: ok" ) || {
    echo "fuzz $name: FAILED"; tail -40 "$corpus.log"; exit 1; } &
  pids="$pids $!"
done
for p in $pids; do wait "$p"; done

echo "== package"
(cd build-ci && cpack -G DEB >/dev/null)
deb=$(ls build-ci/haldravek_*.deb | head -n 1)
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
haldravek --version
man engcalc | head -n 5
HV_E2E_BIN=/usr/bin ctest --test-dir build-ci -L e2e --output-on-failure

#!/bin/sh
# Builds the suite and starts the master menu in a working folder that holds a copy of the sample
# data. The folder is $HALDRAVEK_HOME, or ~/haldravek; files already there are never overwritten.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" build
cmake --preset default -S "$here" -DHV_BUILD_TESTS=OFF >/dev/null
cmake --build "$here/build" -j "$(nproc)"
work=${HALDRAVEK_HOME:-$HOME/haldravek}
mkdir -p "$work"
# A copy of the sample data; what the user already has (and may have changed) stays as it is.
for f in "$here"/build/share/haldravek/* "$here"/build/share/haldravek/cam/*; do
  [ -f "$f" ] || continue
  [ -e "$work/$(basename "$f")" ] || cp "$f" "$work/"
done
echo "Working folder: $work"
cd "$work"
exec "$here/build/bin/haldravek"

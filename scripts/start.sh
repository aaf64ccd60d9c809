#!/bin/sh
# Builds the suite and starts the master menu in a working folder that holds a copy of the sample
# data. The folder is $HALDRAVEK_HOME, the configuration's home_folder, or ~/haldravek; files already
# there are never overwritten.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" build
# The tests are left out of a first configuration (they need GoogleTest); a build/ that was
# configured with them keeps them, so that `ctest --preset default` still finds them.
tests=""
[ -f "$here/build/CMakeCache.txt" ] || tests=-DHV_BUILD_TESTS=OFF
cmake --preset default -S "$here" $tests -DHV_ONLY= >/dev/null
cmake --build "$here/build" -j "$(nproc)"
# The working folder of the settings (HALDRAVEK_HOME, home_folder in the configuration file).
work=$("$here/build/bin/haldravek" --setting home_folder)
[ -n "$work" ] || work=$HOME/haldravek
mkdir -p "$work"
# A copy of the sample data; what the user already has (and may have changed) stays as it is. The
# camshaft set (table, memo file, two indexes) is copied only as a whole, into a folder that has
# none of its files.
data="$here/build/share/haldravek"
for f in "$data"/*; do
  [ -f "$f" ] || continue
  [ -e "$work/$(basename "$f")" ] || cp "$f" "$work/"
done
if [ -d "$data/cam" ] && ! ls "$work"/CAM.DBF "$work"/CAM.DBT "$work"/HG.NDX "$work"/FAM.NDX >/dev/null 2>&1; then
  have_any=no
  for f in CAM.DBF CAM.DBT HG.NDX FAM.NDX; do [ -e "$work/$f" ] && have_any=yes; done
  [ $have_any = no ] && cp "$data"/cam/* "$work/"
fi
echo "Working folder: $work"
echo "To start the programs by name, run: export PATH=\"$here/build/bin:\$PATH\""
cd "$work"
exec "$here/build/bin/haldravek"

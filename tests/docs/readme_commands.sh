#!/bin/sh
# Runs every command that README.md shows, as a newcomer would, so that a sentence that stops being
# true fails CI. Commands are the lines of fenced blocks:
#   ```sh           run from the source folder, one block after the other, each in a fresh shell
#   ```sh package   run as root in a folder that holds the built package (needs --package)
#   ```text         a screen picture, not run
# Any other fence, or an indented code block, is refused: every command must be one of these. A line
# whose comment ends in "(interactive)" needs a person at a terminal: it is started with no terminal
# and must get as far as asking for one (exit 1, "run it on a terminal"), which shows that what it
# names exists and starts. A line whose comment ends in "(CI runs this)" must be a line of .ci/run.
# Every other line must end with exit status 0. Commands named in the text are checked against the
# programs' --help.
# HOME is a scratch folder, so that ~/haldravek, ~/.local and ~/cams are the test's own.
# Usage: readme_commands.sh [--parse] [--package DEB]
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
readme=$root/README.md
parse_only=no
deb=""
while [ $# -gt 0 ]; do
  case "$1" in
    --parse) parse_only=yes; shift ;;
    --package) deb=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    *) echo "usage: $0 [--parse] [--package DEB]" >&2; exit 2 ;;
  esac
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/blocks" "$scratch/home" "$scratch/pkg"

# Each block becomes blocks/NNN.KIND (KIND tree or package); a refused block ends the run.
awk -v dir="$scratch/blocks" '
  function quote(s) { gsub(/\047/, "\047\\\047\047", s); return "\047" s "\047" }
  BEGIN { n = 0; kind = ""; prev_blank = 1; bad = 0 }
  /^```/ {
    if (kind != "") { close(file); kind = ""; next }
    info = substr($0, 4)
    if (info == "text") { kind = "text"; next }
    if (info == "sh") kind = "tree"
    else if (info == "sh package") kind = "package"
    else { printf "README.md:%d: a code block must be sh, sh package or text: %s\n", NR, $0; bad = 1; next }
    n++; file = sprintf("%s/%03d.%s", dir, n, kind)
    printf "# README.md line %d\n", NR > file
    next
  }
  kind == "text" { next }
  kind != "" {
    line = $0
    if (line ~ /\(interactive\)[ \t]*$/ || line ~ /\(CI runs this\)[ \t]*$/) {
      fn = (line ~ /\(interactive\)[ \t]*$/) ? "hv_interactive" : "hv_ci"
      sub(/[ \t]+#[^#]*$/, "", line)
      print fn " " quote(line) > file
    } else if (line ~ /^[ \t]*(#.*)?$/) {
      print line > file
    } else {
      # Every line is checked as a whole: set -e alone lets a failure inside a && chain pass.
      sub(/[ \t]+#[^#]*$/, "", line)
      printf "%s || hv_failed %d\n", line, NR > file
    }
    next
  }
  /^    / && prev_blank { printf "README.md:%d: an indented code block; use a fenced sh or text block\n", NR; bad = 1 }
  { prev_blank = ($0 ~ /^[ \t]*$/) }
  END { if (kind != "" && kind != "text") { print "README.md: a code block is not closed"; bad = 1 }
        exit bad }
' "$readme" || exit 1

count=$(ls "$scratch/blocks" | wc -l)
if [ "$parse_only" = yes ]; then
  echo "README.md: $count command blocks, every fence known"
  exit 0
fi

prologue='set -e
hv_interactive() {
  echo "+ $1   (interactive: started without a terminal)"
  if sh -c "$1" </dev/null >"$HV_LOG" 2>&1; then
    echo "README: \"$1\" ended well without a terminal; it is not interactive"; exit 1
  fi
  if ! grep -q "run it on a terminal" "$HV_LOG"; then
    echo "README: \"$1\" failed before asking for a terminal:"; tail -n 30 "$HV_LOG"; exit 1
  fi
}
hv_failed() { echo "README: the command of README.md line $1 failed"; exit 1; }
hv_ci() {
  grep -qxF "$1" "$HV_ROOT/.ci/run" || { echo "README: \"$1\" is not a line of .ci/run"; exit 1; }
}
'
fail=0
for block in "$scratch"/blocks/*; do
  kind=${block##*.}
  where=$(head -n 1 "$block" | sed 's/^# //')
  if [ "$kind" = package ]; then
    if [ -z "$deb" ]; then echo "skipped ($where): a package block, and no --package given"; continue; fi
    cp "$deb" "$scratch/pkg/"
    dir=$scratch/pkg
  else
    dir=$root
  fi
  { echo "$prologue"; cat "$block"; } >"$block.run"
  if (cd "$dir" && env -u HALDRAVEK_HOME -u HALDRAVEK_DATA HOME="$scratch/home" \
        HV_LOG="$scratch/log" HV_ROOT="$root" sh -x "$block.run") >"$scratch/out" 2>&1; then
    echo "ok ($where)"
  else
    echo "FAIL ($where):"; sed 's/^/  /' "$scratch/out" | tail -n 40; fail=1
  fi
done
# Commands named in the text (`camreg --sample`, `dbtool pack`) are not run, but what they name must
# exist: the program, dbtool's command, and each option in the --help of that program or command.
programs="haldravek engcalc sprgdes camreg comprat airdata testcell pistpos gohome dbtool"
bin=$root/build/bin
awk '/^```/ { fence = !fence; next } !fence' "$readme" | grep -o '`[^`]*`' | tr -d '`' | sort -u |
  while read -r prog rest; do
    case " $programs " in *" $prog "*) ;; *) continue ;; esac
    if [ ! -x "$bin/$prog" ]; then echo "README: \`$prog $rest\`: no program $bin/$prog"; exit 1; fi
    help=$("$bin/$prog" --help)
    cmd=${rest%% *}
    if [ "$prog" = dbtool ] && [ -n "$cmd" ] && [ "$cmd" = "${cmd#-}" ] && [ "$cmd" != COMMAND ]; then
      help=$("$bin/dbtool" "$cmd" --help 2>&1) ||
        { echo "README: \`$prog $rest\`: dbtool has no command $cmd"; exit 1; }
    fi
    for opt in $(printf '%s\n' "$rest" | grep -o -- '--[a-z][a-z-]*' || true); do
      case "$opt" in --help|--version) continue ;; esac
      case "$help" in *"$opt"*) ;;
        *) echo "README: \`$prog $rest\`: $opt is not in its --help"; exit 1 ;; esac
    done
  done || fail=1
[ $fail -eq 0 ] && echo "README.md: every command of $count blocks holds, and what the text names exists"
exit $fail

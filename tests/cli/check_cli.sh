#!/bin/sh
# Every executable answers --help and --version on stdout with exit code 0 without touching the
# terminal (no escape sequences, stdin not read), and refuses an unknown option with exit code 2 and
# a usage line on stderr. --help is a short usage (at most 40 lines of 80 columns) whose last line
# names the manual page. Usage: check_cli.sh VERSION EXE...
set -u
version=$1
shift
fail=0
esc=$(printf '\033')
for exe in "$@"; do
  name=$(basename "$exe")
  out=$("$exe" --help </dev/null 2>/dev/null); rc=$?
  if [ $rc -ne 0 ] || [ -z "$out" ]; then echo "FAIL $name --help: exit $rc"; fail=1; fi
  case "$out" in *"$esc"*) echo "FAIL $name --help wrote terminal escapes"; fail=1;; esac
  case "$out" in "$name - "*) ;; *) echo "FAIL $name --help does not start with its name"; fail=1;; esac
  # A short usage that fits a terminal and ends by naming the manual page, which has the rest.
  last=$(printf '%s\n' "$out" | sed '/^$/d' | tail -n 1)
  case "$last" in "The manual: man $name"|"The manual: man $name "*) ;;
    *) echo "FAIL $name --help does not end by naming its manual page: $last"; fail=1;; esac
  lines=$(printf '%s\n' "$out" | wc -l)
  [ "$lines" -le 40 ] || { echo "FAIL $name --help has $lines lines"; fail=1; }
  width=$(printf '%s\n' "$out" | LC_ALL=C.UTF-8 wc -L)
  [ "$width" -le 80 ] || { echo "FAIL $name --help has a line of $width columns"; fail=1; }
  out=$("$exe" --version </dev/null 2>/dev/null); rc=$?
  if [ $rc -ne 0 ]; then echo "FAIL $name --version: exit $rc"; fail=1; fi
  case "$out" in *"$version"*) ;; *) echo "FAIL $name --version lacks $version: $out"; fail=1;; esac
  err=$("$exe" --no-such-option </dev/null 2>&1 >/dev/null); rc=$?
  if [ $rc -ne 2 ]; then echo "FAIL $name --no-such-option: exit $rc, expected 2"; fail=1; fi
  case "$err" in *Usage*) ;; *) echo "FAIL $name --no-such-option: no usage on stderr"; fail=1;; esac
done
[ $fail -eq 0 ] && echo "checked $# executables"
exit $fail

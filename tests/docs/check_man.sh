#!/bin/sh
# Renders every manual page as man(1) shows it at 80 columns and fails on a formatter warning, a
# line wider than 80 columns, a missing section, or a SEE ALSO that leaves out a program of the suite
# (or names the page itself), or a program without a page. Usage: check_man.sh VERSION PAGE...
set -u
version=$1
shift
programs="haldravek engcalc sprgdes camreg comprat airdata testcell pistpos gohome dbtool"
fail=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for page in "$@"; do
  name=$(basename "$page")
  section=${name##*.}
  prog=${name%.*}
  if ! LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -E UTF-8 -l "$page" \
      >"$tmp/out" 2>"$tmp/err"; then
    echo "FAIL $name: man exited with an error"; fail=1
  fi
  if [ -s "$tmp/err" ]; then echo "FAIL $name: warnings:"; sed 's/^/  /' "$tmp/err"; fail=1; fi
  width=$(col -bx <"$tmp/out" | LC_ALL=C.UTF-8 wc -L)
  if [ "$width" -gt 80 ]; then
    echo "FAIL $name: a line of $width columns:"
    col -bx <"$tmp/out" | LC_ALL=C.UTF-8 awk 'length > 80' | head -3; fail=1
  fi
  col -bx <"$tmp/out" >"$tmp/text"
  head -n 1 "$tmp/text" | grep -q . || { echo "FAIL $name: empty rendering"; fail=1; }
  # The footer carries the package version and a date.
  tail -n 1 "$tmp/text" | grep -q "haldravek $version  *[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]" ||
    { echo "FAIL $name: footer lacks the version $version and a date: $(tail -n 1 "$tmp/text")"; fail=1; }
  wanted="NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT"
  [ "$section" = 1 ] && wanted="$wanted EXIT_STATUS EXAMPLES"
  for s in $wanted SEE_ALSO; do
    heading=$(echo "$s" | tr _ ' ')
    grep -q "^$heading\$" "$tmp/text" || { echo "FAIL $name: no section $heading"; fail=1; }
  done
  see_also=$(sed -n '/^SEE ALSO$/,/^[A-Z]/p' "$tmp/text" | tr '\n' ' ')
  for p in $programs; do
    if [ "$p($section)" = "$prog($section)" ]; then
      case "$see_also" in *"$p($section)"*)
        echo "FAIL $name: SEE ALSO names the page itself"; fail=1;; esac
    elif [ "$section" = 1 ]; then
      case "$see_also" in *"$p(1)"*) ;; *) echo "FAIL $name: SEE ALSO lacks $p(1)"; fail=1;; esac
    fi
  done
  case "$section$see_also" in 1*"haldravek(7)"*|7*) ;;
    *) echo "FAIL $name: SEE ALSO lacks haldravek(7)"; fail=1;; esac
done
# One page for every program, and the overview of the suite.
for p in $programs haldravek.7; do
  case "$p" in *.7) want=$p ;; *) want=$p.1 ;; esac
  found=no
  for page in "$@"; do [ "$(basename "$page")" = "$want" ] && found=yes; done
  [ $found = yes ] || { echo "FAIL no manual page $want"; fail=1; }
done
[ $fail -eq 0 ] && echo "checked $# manual pages"
exit $fail

#!/usr/bin/env bash
# The program's command line as a Linux user meets it: --help and --version
# answer on standard output without a display; an unknown option or an
# argument gets the usage on standard error and status 2, with a display
# too; without a display the program says so in one line and ends with
# status 1 (never an abort).
# Usage: command_line.sh /path/to/quirebind
set -u
program="$1"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Each case is one run of the program, and all of them run at once: a start
# of the sanitized program costs a second or more (its relocations, the leak
# check at exit), which one after the other made this most of a minute on a
# busy machine. start NAME [VAR=VALUE...] -- ARGUMENTS runs it without a
# display and with a configuration folder of its own, and the variables
# given; its output, errors and status land in $scratch/NAME.
start() {
  local name="$1" vars=()
  shift
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  mkdir -p "$scratch/$name/config"
  (
    timeout 120 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$scratch/$name/config" \
      "${vars[@]}" "$program" "$@" >"$scratch/$name/out" 2>"$scratch/$name/err"
    echo $? >"$scratch/$name/status"
  ) &
}
# Sets out, err and status from case NAME.
result() {
  out="$(<"$scratch/$1/out")"
  err="$(<"$scratch/$1/err")"
  status="$(<"$scratch/$1/status")"
}

start help -- --help
start h -- -h
start version -- --version
# An unknown option or an operand, with and without a display (offscreen
# stands for one): nothing starts, the usage goes to standard error.
unknown=(--bogus -x picture.jpg)
for i in "${!unknown[@]}"; do
  start "unknown$i-unset" -- "${unknown[$i]}"
  start "unknown$i-offscreen" QT_QPA_PLATFORM=offscreen -- "${unknown[$i]}"
done
# No display at all, then a display that does not exist: one line, status 1.
start display-unset-unset --
start display-xcb-unset QT_QPA_PLATFORM=xcb --
start display-xcb-:4095 QT_QPA_PLATFORM=xcb DISPLAY=:4095 --
wait

for option in --help -h; do
  result "${option##*-}"
  [ "$status" -eq 0 ] || fail "$option: status $status"
  grep -q '^Usage: quirebind' <<<"$out" || fail "$option: no usage line in: $out"
  grep -q -- '--version' <<<"$out" || fail "$option: the options are not listed"
done

result version
[ "$status" -eq 0 ] || fail "--version: status $status"
grep -Eq '^quirebind [0-9]+\.[0-9]+' <<<"$out" || fail "--version printed: $out"

for i in "${!unknown[@]}"; do
  arg="${unknown[$i]}"
  for platform in unset offscreen; do
    result "unknown$i-$platform"
    what="$arg, platform $platform"
    [ "$status" -eq 2 ] || fail "$what: status $status (want 2)"
    [ -z "$out" ] || fail "$what: printed on standard output: $out"
    grep -q -- "'$arg'" <<<"$err" || fail "$what: the message does not name the argument: $err"
    grep -q '^Usage: quirebind' <<<"$err" || fail "$what: no usage on standard error: $err"
  done
done

for platform_display in unset-unset xcb-unset xcb-:4095; do
  result "display-$platform_display"
  display="${platform_display#*-}"
  what="platform ${platform_display%%-*}, display $display"
  [ "$status" -eq 1 ] || fail "$what: status $status (want 1)"
  grep -qi 'display' <<<"$err" || fail "$what: the message does not name the display: $err"
  [ "$display" != unset ] || [ "$(wc -l <<<"$err")" -eq 1 ] || fail "$what: more than one line: $err"
done

[ "$failures" -eq 0 ] && echo "command line: all good"
exit $((failures > 0))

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

no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

for option in --help -h; do
  out="$("${no_display[@]}" "$program" "$option" 2>/dev/null)"; status=$?
  [ "$status" -eq 0 ] || fail "$option: status $status"
  grep -q '^Usage: quirebind' <<<"$out" || fail "$option: no usage line in: $out"
  grep -q -- '--version' <<<"$out" || fail "$option: the options are not listed"
done

out="$("${no_display[@]}" "$program" --version 2>/dev/null)"; status=$?
[ "$status" -eq 0 ] || fail "--version: status $status"
grep -Eq '^quirebind [0-9]+\.[0-9]+' <<<"$out" || fail "--version printed: $out"

# An unknown option or an operand, with and without a display (offscreen
# stands for one): nothing starts, the usage goes to standard error.
for arg in --bogus -x picture.jpg; do
  for platform in unset offscreen; do
    cmd=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$(mktemp -d -p "$scratch")")
    [ "$platform" = unset ] || cmd+=(QT_QPA_PLATFORM="$platform")
    # One run, its two outputs apart: each start of the sanitized program
    # costs a second or more on a busy machine.
    timeout 60 "${cmd[@]}" "$program" "$arg" >"$scratch/out" 2>"$scratch/err"; status=$?
    out="$(<"$scratch/out")"
    err="$(<"$scratch/err")"
    what="$arg, platform $platform"
    [ "$status" -eq 2 ] || fail "$what: status $status (want 2)"
    [ -z "$out" ] || fail "$what: printed on standard output: $out"
    grep -q -- "'$arg'" <<<"$err" || fail "$what: the message does not name the argument: $err"
    grep -q '^Usage: quirebind' <<<"$err" || fail "$what: no usage on standard error: $err"
  done
done

# No display at all, then a display that does not exist: one line, status 1.
for platform in unset xcb; do
  for display in unset ":4095"; do
    [ "$display" = unset ] || [ "$platform" = xcb ] || continue
    cmd=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$(mktemp -d -p "$scratch")")
    [ "$platform" = unset ] || cmd+=(QT_QPA_PLATFORM="$platform")
    [ "$display" = unset ] || cmd+=(DISPLAY="$display")
    err="$("${cmd[@]}" "$program" 2>&1 >/dev/null)"; status=$?
    what="platform $platform, display $display"
    [ "$status" -eq 1 ] || fail "$what: status $status (want 1)"
    grep -qi 'display' <<<"$err" || fail "$what: the message does not name the display: $err"
    [ "$display" != unset ] || [ "$(wc -l <<<"$err")" -eq 1 ] || fail "$what: more than one line: $err"
  done
done

[ "$failures" -eq 0 ] && echo "command line: all good"
exit $((failures > 0))

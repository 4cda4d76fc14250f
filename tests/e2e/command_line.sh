#!/usr/bin/env bash
# The program's command line as a Linux user meets it: --help and --version
# answer on standard output without a display, and without a display the
# program says so in one line and ends with status 1 (never an abort).
# Usage: command_line.sh /path/to/quirebind
set -u
program="$1"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

for option in --help -h; do
  out="$("${no_display[@]}" "$program" "$option" 2>/dev/null)"; status=$?
  [ "$status" -eq 0 ] || fail "$option: status $status"
  grep -q '^Usage: quirebind' <<<"$out" || fail "$option: no usage line in: $out"
  grep -q -- '--version' <<<"$out" || fail "$option: the options are not listed"
done

out="$("${no_display[@]}" "$program" --version 2>/dev/null)"; status=$?
[ "$status" -eq 0 ] || fail "--version: status $status"
grep -Eq '^quirebind [0-9]+\.[0-9]+' <<<"$out" || fail "--version printed: $out"

# No display at all, then a display that does not exist: one line, status 1.
for platform in unset xcb; do
  for display in unset ":4095"; do
    [ "$display" = unset ] || [ "$platform" = xcb ] || continue
    cmd=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$(mktemp -d)")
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

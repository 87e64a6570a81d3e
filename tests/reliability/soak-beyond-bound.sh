#!/bin/sh
# The soak fails a run whose largest peak passes its bound: given one far
# below what any program plays, it must stop with status 1 and say why.
out=$("$1" --seconds 1 --bound 0.01 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -eq 1 ] && printf '%s\n' "$out" | grep -q 'FAILED: peak .* beyond the loudest output 0.01 '

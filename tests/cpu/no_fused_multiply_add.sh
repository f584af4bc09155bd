#!/bin/sh
# The simulation's machine code holds no fused multiply-add: a product added without being
# rounded first gives other last bits than x86-64 does, and the run would go another way
# (on aarch64 already in frame 0, in VX = rx*g0 - g0/2). -ffp-contract=off keeps the
# compiler from making them; this reads the objects to be sure.
#
#   no_fused_multiply_add.sh OBJDUMP OBJECT_OR_ARCHIVE...
set -eu
objdump=$1
shift
# AArch64 fmadd fmsub fnmadd fnmsub fmla fmls; 32-bit ARM vfma vfms vfnma vfnms; x86
# vfmadd... vfmsub... vfnmadd... vfnmsub... (FMA3 and FMA4).
fused='^(fn?m(add|sub)|fml[as]2?|vfn?m[as](\.[a-z0-9]+)*|vfn?m(add|sub)[a-z0-9]*)$'
found=$("$objdump" -d --no-show-raw-insn "$@" | awk -F '\t' -v fused="$fused" '
  /^[0-9a-f]+ <.*>:$/ { function_name = $0 }
  NF >= 2 { split($2, words, " "); if (words[1] ~ fused) print function_name " " words[1] }')
if [ -n "$found" ]; then
  echo "fused multiply-add instructions in $*:" >&2
  echo "$found" | sort | uniq -c >&2
  exit 1
fi
echo "no fused multiply-add in $*"

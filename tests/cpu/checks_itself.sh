#!/bin/sh
# The two checks of the simulation's machine code find what they look for: the simulation's
# motion compiled with contraction allowed has fused multiply-adds, with it off none; an
# object that calls exp is refused, one that calls sqrt is not.
#
#   checks_itself.sh CXX OBJDUMP NM SOURCE_DIR WORK_DIR [FLAGS...]
# FLAGS give the processor fused multiply-add where it is an option (-mfma on x86).
set -eu
cxx=$1 objdump=$2 nm=$3 source=$4 work=$5
shift 5
here=$(dirname "$0")
mkdir -p "$work"
failed=0

compile() {
  out=$1
  shift
  "$cxx" -std=c++20 -O2 -I"$source" "$@" -c -o "$work/$out"
}
expect() {
  want=$1
  shift
  if "$@" >"$work/log" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$want" ]; then
    echo "expected '$want' but got '$got' from: $*" >&2
    cat "$work/log" >&2
    failed=1
  fi
}

compile motion-fast.o "$@" -ffp-contract=fast "$source/sim/motion.cpp"
compile motion-off.o "$@" -ffp-contract=off "$source/sim/motion.cpp"
expect fail sh "$here/no_fused_multiply_add.sh" "$objdump" "$work/motion-fast.o"
expect pass sh "$here/no_fused_multiply_add.sh" "$objdump" "$work/motion-off.o"

printf '#include <cmath>\ndouble F(double x) { return std::%s(x); }\n' exp >"$work/exp.cpp"
printf '#include <cmath>\ndouble F(double x) { return std::%s(x); }\n' sqrt >"$work/sqrt.cpp"
compile exp.o "$@" "$work/exp.cpp"
compile sqrt.o "$@" "$work/sqrt.cpp"
expect fail sh "$here/maths_functions.sh" "$cxx" "$nm" "$work/exp.o"
expect pass sh "$here/maths_functions.sh" "$cxx" "$nm" "$work/sqrt.o"
exit $failed

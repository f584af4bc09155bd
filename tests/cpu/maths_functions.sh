#!/bin/sh
# The simulation calls no function of the C maths library but sqrt and fabs: those two are
# correctly rounded in every libm, the others (exp, sin, pow...) differ in their last bits
# from one libm to the next, and a run would then depend on the system it runs on.
#
#   maths_functions.sh CXX NM OBJECT_OR_ARCHIVE...
# (CXX tells where the target's libm is, whose functions are the ones looked for.)
set -eu
cxx=$1
nm=$2
shift 2
libm=$("$cxx" -print-file-name=libm.so.6)
[ -f "$libm" ] || {
  echo "no libm.so.6 for $cxx (it said '$libm')" >&2
  exit 2
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$nm" -D --defined-only "$libm" | awk '{ sub(/@.*/, "", $NF); print $NF }' | sort -u >"$work/libm"
"$nm" -u "$@" | awk 'NF >= 2 { sub(/@.*/, "", $NF); print $NF }' | sort -u >"$work/called"
calls=$(comm -12 "$work/libm" "$work/called" | grep -vxE 'sqrt|fabs' || true)
if [ -n "$calls" ]; then
  echo "maths functions other than sqrt and fabs called in $*:" >&2
  echo "$calls" >&2
  exit 1
fi
echo "of the maths functions only sqrt and fabs are called in $*"

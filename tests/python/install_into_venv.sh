#!/bin/sh
# The package installs as the docs say, without a network: into a virtual environment that
# sees Debian's packages, with Debian's setuptools.
#   install_into_venv.sh PYTHON PACKAGE_DIR
set -eu
python=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$2" "$work/python"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-index --no-build-isolation "$work/python"
cd "$work"
"$work/venv/bin/python" -c "import evofield, sys; sys.exit(evofield.__version__ != '0.1.0')"
echo "installed evofield $("$work/venv/bin/python" -c 'import evofield; print(evofield.__version__)')"

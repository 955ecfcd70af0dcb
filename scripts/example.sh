#!/bin/sh
# Builds kvadrix and converts the bundled example part program.
set -eu
cd "$(dirname "$0")/.."
cmake --workflow --preset example

#!/bin/sh
# Fails when a tracked C or C++ source differs from the project's .clang-format style.
set -eu
cd "$(dirname "$0")/.."
git ls-files -z '*.c' '*.h' '*.cpp' '*.hpp' | xargs -0 -r clang-format --dry-run -Werror

#!/usr/bin/env bash
# Checks C++ files against the tree's .clang-format without changing them.
#   scripts/check-format.sh FILE...     the files given (others than C++ are skipped)
#   scripts/check-format.sh --changed   the C++ files changed against HEAD (and new ones)
#   scripts/check-format.sh --all       every C++ file of the tree, build folders aside
# Prints each file that drifts and their count; exits 1 when any drifts.
# To mend a file: clang-format -i FILE (only files you own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

command -v clang-format >/dev/null || { echo "clang-format is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
[ -f .clang-format ] || { echo "no .clang-format in $root" >&2; exit 2; }

is_cpp() { case "$1" in *.cpp|*.cc|*.c|*.h|*.hpp|*.inl) return 0 ;; esac; return 1; }

files=()
case "${1:-}" in
  --all)
    while IFS= read -r -d '' f; do files+=("${f#./}"); done < <(
      find . -mindepth 1 \( -name '.*' -o -name 'build*' \) -prune -o -type f \
        \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' -o -name '*.inl' \) -print0 | sort -z)
    ;;
  --changed)
    while IFS= read -r f; do
      [ -f "$f" ] && is_cpp "$f" && files+=("$f")
    done < <({ git diff --name-only HEAD; git ls-files --others --exclude-standard; } | sort -u)
    ;;
  ""|-h|--help)
    sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
  *)
    for f in "$@"; do is_cpp "$f" && files+=("$f"); done
    ;;
esac

[ ${#files[@]} -gt 0 ] || { echo "no C++ files to check"; exit 0; }

# Files in batches over every core; clang-format names each drifting file in
# its "file:line:col: error:" lines, reduced to the names inside each batch so
# that batches running at once cannot mix their lines.
jobs=$(nproc 2>/dev/null || echo 2)
mapfile -t drifting < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 40 -P "$jobs" sh -c \
    'clang-format --style=file --dry-run -Werror --ferror-limit=1 "$@" 2>&1 >/dev/null |
       sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p" | sort -u' sh |
  sort -u)
for f in "${drifting[@]}"; do echo "drifts: $f"; done
echo "${#drifting[@]} of ${#files[@]} files drift from .clang-format"
[ "${#drifting[@]}" -eq 0 ]

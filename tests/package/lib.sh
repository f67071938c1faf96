# Shared by the package tests: a fresh copy of the source tree, a make that
# sees none of the outer make's settings, a year written from redirected
# input, and the skip that CTest counts (exit status 77).
set -euo pipefail

source_dir=$1
binary_dir=$2
version=$3
scratch=$(mktemp -d)
chmod 0755 "$scratch"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "skipped: $*"; exit 77; }

# copy_tree DIR: the sources as a fresh clone has them (tracked and new
# files, no build directories).
copy_tree() {
  mkdir -p "$1"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do if [ -e "$file" ]; then printf '%s\0' "$file"; fi; done |
      tar --null -T - -cf -) | tar -xf - -C "$1"
  else
    (cd "$source_dir" && tar --exclude='./build' --exclude='./build-*' -cf - .) | tar -xf - -C "$1"
  fi
}

# fresh_make DIR ARGS...: make in DIR as a user would type it.
fresh_make() {
  local dir=$1
  shift
  (cd "$dir" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u MAKEOVERRIDES JOBS=4 make "$@")
}

# write_year PROGRAM DIR: the 2024 calendar into DIR/YEAR.TXT from redirected
# input; fails unless the program ends with status 0 and the file is whole.
write_year() {
  local status=0
  (cd "$2" && printf '2024\nf\nyear.txt\n' | "$1" >transcript) || status=$?
  [ "$status" -eq 0 ] || fail "$1 ended with status $status: $(tr -d '\r' <"$2/transcript")"
  [ "$(wc -c <"$2/YEAR.TXT")" -eq 24916 ] || fail "$2/YEAR.TXT is not the 24,916 bytes of 2024"
}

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
# A folder every user can reach: some steps run as another user (lintian
# as nobody), and the build folder may be in a private home.
cd "$scratch"

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "skipped: $*"; exit 77; }

# copy_tree DIR: the sources as a fresh clone has them: the files git
# tracks, as the working tree holds them, and nothing else the tree holds (a
# year that make run wrote, a build folder). A release's tree, which has no
# git, lists its files in MANIFEST.
source_files() {
  if [ -f "$source_dir/MANIFEST" ]; then
    tr '\n' '\0' <"$source_dir/MANIFEST"
  else
    # whoever owns the clone (sudo make test in a user's clone)
    git -c safe.directory="$source_dir" -C "$source_dir" ls-files -z --cached
  fi
}
copy_tree() {
  local files
  files=$(source_files | tr '\0' '\n') || fail "$source_dir is neither a git clone nor a release with a MANIFEST"
  [ -n "$files" ] || fail "no files listed in $source_dir"
  mkdir -p "$1"
  (cd "$source_dir" && source_files |
    while IFS= read -r -d '' file; do if [ -e "$file" ]; then printf '%s\0' "$file"; fi; done |
    tar --null --no-recursion -T - -cf -) | tar -xf - -C "$1"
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

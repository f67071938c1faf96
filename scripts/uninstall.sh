#!/usr/bin/env bash
# Removes what the last install from a build put under PREFIX, as CMake's
# install manifest lists it (make install and cmake --install both write
# it; its paths are the installed ones without DESTDIR), each under DESTDIR,
# and the project's own folders that this leaves empty. Says so when nothing
# of the manifest is there to remove.
#   scripts/uninstall.sh MANIFEST DESTDIR PREFIX
set -euo pipefail
manifest=$1 destdir=$2
prefix=$(tr -s / <<<"$3/")  # with one "/" at the end
if [ ! -f "$manifest" ]; then
  echo "nothing to uninstall: zolt was never installed from this tree ($manifest is missing)"
  exit 0
fi

removed=0 elsewhere=0
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  case $(tr -s / <<<"$file") in
    "$prefix"*) ;;
    *) elsewhere=$((elsewhere + 1)) && continue ;;
  esac
  path=$destdir$file
  [ -e "$path" ] || [ -L "$path" ] || continue
  rm -f "$path"
  removed=$((removed + 1))
  # A folder of zolt's own (share/doc/zolt) goes with its last file.
  folder=$(dirname "$path")
  if [ "$(basename "$folder")" = zolt ]; then rmdir "$folder" 2>/dev/null || true; fi
done <"$manifest"

where=$destdir${3:-/}
if [ "$removed" -gt 0 ]; then
  echo "removed zolt from $where"
elif [ "$elsewhere" -gt 0 ]; then
  echo "nothing to uninstall in $where: the last install ($manifest) had another PREFIX"
else
  echo "nothing to uninstall in $where: zolt is not installed there"
fi

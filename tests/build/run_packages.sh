#!/usr/bin/env bash
# scripts/run installs only what the command line links: its package set,
# and what the set depends on, hold no libzbar, libjpeg or ImageMagick
# (libzbar-dev pulls ImageMagick's development files in), the release and test sets still hold the decoder's,
# and the test set holds every package of the others. Then the run preset's
# configure, as scripts/run makes it, never looks for zbar or libjpeg, and
# a build with tests refuses to go without pictures.
# Usage: run_packages.sh SOURCE_DIR [CMAKE]
set -uo pipefail
source_dir=$1
cmake=${2:-cmake}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for set in run release test; do
  "$source_dir/scripts/bootstrap" --print "$set" >"$scratch/$set" 2>"$scratch/err" ||
    { echo "FAIL: scripts/bootstrap --print $set: $(cat "$scratch/err")"; exit 1; }
done
# By name, and with everything they depend on, as apt would install them.
picture_packages='^(libzbar|zbar|libjpeg|imagemagick|libmagick|graphicsmagick)'
unwanted=$(grep -E "$picture_packages" "$scratch/run")
[[ -z "$unwanted" ]] || fail "scripts/run installs $(echo $unwanted)"
# shellcheck disable=SC2046 # one package a word
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances $(cat "$scratch/run") 2>"$scratch/err" |
  grep -E '^[a-z0-9]' | sort -u >"$scratch/closure" ||
  fail "apt-cache depends: $(cat "$scratch/err")"
unwanted=$(grep -E "$picture_packages" "$scratch/closure")
[[ -z "$unwanted" ]] || fail "scripts/run's packages depend on $(echo $unwanted)"
for set in release test; do
  for package in libzbar-dev libjpeg62-turbo-dev; do
    grep -qx "$package" "$scratch/$set" || fail "the $set set lacks $package"
  done
done
for set in run release; do
  missing=$(comm -23 <(sort "$scratch/$set") <(sort "$scratch/test"))
  [[ -z "$missing" ]] || fail "the test set lacks the $set set's $(echo $missing)"
done

if ! (cd "$source_dir" && "$cmake" --preset run -B "$scratch/run-build") >"$scratch/log" 2>&1; then
  fail "the run preset does not configure: $(tail -n 20 "$scratch/log")"
elif grep -Eq '^(ZBAR_|JPEG_)' "$scratch/run-build/CMakeCache.txt"; then
  fail "the run preset looks for $(grep -Eo '^(ZBAR_|JPEG_)[A-Z_]*' "$scratch/run-build/CMakeCache.txt" | tr '\n' ' ')"
fi

if "$cmake" -S "$source_dir" -B "$scratch/tests-build" -G Ninja -DMACHINECODE_PICTURE_READING=OFF \
     -DMACHINECODE_BUILD_TESTS=ON >"$scratch/log" 2>&1; then
  fail "a build with tests configured without picture support"
elif ! grep -q "MACHINECODE_PICTURE_READING=OFF is for scripts/run's build alone" "$scratch/log"; then
  fail "a build with tests without pictures was refused for another reason: $(tail -n 20 "$scratch/log")"
fi

[[ $failures -eq 0 ]] || exit 1
echo "scripts/run installs $(wc -l <"$scratch/run") packages by name: $(echo $(cat "$scratch/run"))"

#!/usr/bin/env bash
# libmachinecode as a vendor gets it: installed into a folder of its own,
# then a C99 program that includes only machinecode.h is built against it
# three ways (the shared library, the static one through pkg-config, and
# CMake's find_package) and each must print the code machinecode prints;
# the shared library must export exactly the functions the header declares.
set -euo pipefail
cmake_command=$1 build=$2 source=$3 machinecode=$4 cc=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
name="张三科技"
fail() { echo "FAIL: $*"; exit 1; }

"$cmake_command" --install "$build" --prefix "$prefix" --component sdk >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libmachinecode.so' | head -n 1)")
expected=$("$machinecode" --yes --name "$name")

flags=(-std=c99 -pedantic -Wall -Wextra -Werror)
"$cc" "${flags[@]}" -I"$prefix/include" "$source/tests/lib/c_api_test.c" -L"$libdir" -lmachinecode \
  -Wl,-rpath,"$libdir" -o "$work/shared"
[[ "$("$work/shared" "$name")" == "$expected" ]] || fail "the shared library's code differs"

export PKG_CONFIG_PATH=$libdir/pkgconfig
read -r -a static_flags <<<"$(pkg-config --cflags machinecode)"
"$cc" "${flags[@]}" "${static_flags[@]}" "$source/tests/lib/c_api_test.c" "$libdir/libmachinecode.a" \
  $(pkg-config --libs-only-l --static machinecode | sed 's/-lmachinecode//') -o "$work/static"
[[ "$("$work/static" "$name")" == "$expected" ]] || fail "the static library's code differs"

mkdir "$work/consumer"
cat >"$work/consumer/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(consumer C)
find_package(machinecode 0 REQUIRED)
add_executable(consumer $source/tests/lib/c_api_test.c)
target_link_libraries(consumer PRIVATE machinecode::machinecode)
CMAKE
"$cmake_command" -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" >/dev/null
"$cmake_command" --build "$work/consumer/build" >/dev/null
[[ "$("$work/consumer/build/consumer" "$name")" == "$expected" ]] || fail "find_package's code differs"

exported=$(nm -D --defined-only "$libdir/libmachinecode.so" | awk '$2 == "T" { print $3 }' | sort)
declared=$(grep -o 'mc_[a-z_]*(' "$prefix/include/machinecode.h" | tr -d '(' | sort -u)
[[ "$exported" == "$declared" ]] ||
  fail "exported and declared differ:"$'\n'"$(diff <(echo "$declared") <(echo "$exported"))"
echo "libmachinecode: shared, static and find_package builds print $expected; exports: $(echo $exported)"

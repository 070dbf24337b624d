#!/usr/bin/env bash
# Usage: scripts/fuzz.sh [SECONDS]
# Builds every libFuzzer target with clang, AddressSanitizer and UBSan into build-fuzz/ (or
# $FUZZ_BUILD_DIR) and runs each for SECONDS (default 60), starting from a copy of its seed
# corpus in tests/fuzz/corpus/<target>/ so that the run adds nothing to the repository.
# Prints executions per second and peak memory of each target. Inputs that crash, leak or
# run out of memory are kept in <build dir>/fuzz-artifacts/; the script then fails. It also
# fails when a target runs fewer than 500 inputs a second, too few to find anything.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
min_rate=500
build_dir="${FUZZ_BUILD_DIR:-build-fuzz}"
case "$seconds" in
'' | *[!0-9]*)
    echo "usage: $0 [SECONDS]" >&2
    exit 2
    ;;
esac

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVANTOR_BUILD_FUZZ=ON -DVANTOR_SANITIZE=ON -DVANTOR_BUILD_BENCH=OFF >/dev/null

# Every program named fuzz_*, wherever its CMakeLists.txt defines it (paths inside the build).
mapfile -t programs < <(ninja -C "$build_dir" -t targets all |
    sed -n 's/^\(\([^: ]*\/\)\{0,1\}fuzz_[A-Za-z0-9_]*\): CXX_EXECUTABLE_LINKER.*/\1/p' | sort -u)
if [ ${#programs[@]} -eq 0 ]; then
    echo "No fuzz targets found in $build_dir" >&2
    exit 1
fi
ninja -C "$build_dir" -j "$(nproc)" "${programs[@]}"

# The runs and the files the targets write (settings files are synced to disk on every write)
# live in a RAM-backed folder where there is one, so that disk waits do not slow the fuzzing.
scratch="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch=/dev/shm
fi
work="$(mktemp -d -p "$scratch" vantor-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT
artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"
failed=()
slow=()
printf '%-28s %10s %12s %10s\n' target runs "runs/s" "peak MB"
for program in "${programs[@]}"; do
    target="$(basename "$program")"
    binary="$build_dir/$program"
    corpus="$work/corpus/$target"
    mkdir -p "$corpus"
    if [ -d "tests/fuzz/corpus/$target" ]; then
        cp -R "tests/fuzz/corpus/$target/." "$corpus/"
    fi
    log="$work/$target.log"
    status=0
    mkdir -p "$work/tmp/$target"
    TMPDIR="$work/tmp/$target" "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
        "$corpus" >"$log" 2>&1 || status=$?
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    rate="$(grep -o 'exec/s: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)"
    peak="$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")"
    printf '%-28s %10s %12s %10s\n' "$target" "${runs:-?}" "${rate:-?}" "${peak:-?}"
    if [ "$status" -ne 0 ]; then
        failed+=("$target")
        tail -n 40 "$log" >&2
    elif [ "${rate:-0}" -lt "$min_rate" ]; then
        slow+=("$target (${rate:-?}/s)")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]} (inputs in $artifacts)" >&2
fi
if [ ${#slow[@]} -gt 0 ]; then
    echo "Too slow to find anything (under $min_rate inputs/s): ${slow[*]}" >&2
fi
if [ ${#failed[@]} -gt 0 ] || [ ${#slow[@]} -gt 0 ]; then
    exit 1
fi

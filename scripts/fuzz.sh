#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for the given seconds (default 30).
# With VARIMESH_FUZZ_RUNS=N (CI) each target instead makes a fixed number of runs from the
# committed seeds with a fixed random seed, so the same commit always fuzzes the same inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
build="${VARIMESH_FUZZ_BUILD:-build-fuzz}"
targets=(search_answer network_config_reply session_reader listing_line short_name chip_ini ftp_reply pasv_reply listing_split server_listing_line)

CC=clang CXX=clang++ cmake -S . -B "$build" -DVARIMESH_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_all

# New inputs go to the build tree; the seeds in fuzz/corpus stay as committed.
runs="${VARIMESH_FUZZ_RUNS:-}"
failed=()
for t in "${targets[@]}"; do
  work="$build/fuzz-corpus/$t"
  artifacts="$build/fuzz-artifacts/$t/"
  mkdir -p "$artifacts"
  if [[ -n "$runs" ]]; then
    # The CHIP.INI target runs the whole load-edit-save cycle: far slower per input.
    n=$runs; [[ $t == chip_ini ]] && n=$((runs / 100))
    # A fresh corpus each time, so the same commit fuzzes the same inputs.
    work="$build/fuzz-runs/$t"
    rm -rf "$work"
    limits=(-runs="$n" -seed=1)
    echo "== fuzz_$t for $n runs"
  else
    limits=(-max_total_time="$seconds")
    echo "== fuzz_$t for ${seconds}s"
  fi
  mkdir -p "$work"
  if ! "$build/fuzz/fuzz_$t" "${limits[@]}" -max_len=4096 -timeout=10 \
       -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "fuzz/corpus/$t" \
       2>"$build/fuzz-$t.log"; then
    failed+=("$t")
    tail -n 40 "$build/fuzz-$t.log"
  else
    grep -E "^stat::number_of_executed_units|^Done" "$build/fuzz-$t.log" || true
  fi
done
if ((${#failed[@]})); then
  echo "fuzz targets failed: ${failed[*]} (inputs in $build/fuzz-artifacts/)"
  exit 1
fi
echo "all fuzz targets ran without a failure"

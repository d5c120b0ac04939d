#!/usr/bin/env bash
# Fuzzes the targets of fuzz/ with libFuzzer, in build-fuzz (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer, LeakSanitizer; only the parsers library and the targets).
#
#   scripts/fuzz.sh [target] [seconds]   one target, or every target, by hand (60 s each)
#   scripts/fuzz.sh --ci                 two targets in depth, FUZZ_DEPTH_SECONDS (120) each, picked
#                                        in turn by the run's date (FUZZ_DATE, YYYY-MM-DD, today in
#                                        UTC) so every target comes round; then every other target,
#                                        two at a time, FUZZ_SECONDS (10) each, shrunk (never below
#                                        5) so the step fits FUZZ_BUDGET (600 s)
#   scripts/fuzz.sh --merge <target>     minimises the target's checked-in seeds together with what
#                                        its last run here grew (-merge=1) into fuzz/corpus
#   scripts/fuzz.sh --self-test          a target that crashes on one seed must fail the run,
#                                        naming itself and the input
#
# A run fuzzes a copy of the seeds and never changes fuzz/corpus; what it grew stays in
# build-fuzz/fuzz-runs/<target>/corpus for --merge. A crash, time-out (an input slower than
# 5 s), out-of-memory or leak fails the run; its input lands in fuzz/artifacts/.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WF_FUZZ_BUILD:-$root/build-fuzz}"
artifacts="$root/fuzz/artifacts"
started=$(date +%s)

log() { echo "[fuzz] $*" >&2; }

targets_all() { (cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//'); }

# name -> "dictionary max_len" from fuzz/targets.conf, defaults otherwise.
options_of() {
    local line
    line=$(awk -v n="$1" '$1 == n { print $2, $3 }' "$root/fuzz/targets.conf")
    echo "${line:-- 65536}"
}

tools() {
    for cc in clang-14 clang; do
        if command -v "$cc" >/dev/null && command -v "${cc/clang/clang++}" >/dev/null; then
            CC_BIN="$cc"
            CXX_BIN="${cc/clang/clang++}"
            return
        fi
    done
    log "clang is missing: scripts/install-deps.sh installs it"
    exit 2
}

configure_and_build() {
    local extra=("$@")
    tools
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DCMAKE_C_COMPILER="$CC_BIN" -DCMAKE_CXX_COMPILER="$CXX_BIN" -DWF_FUZZ=ON >/dev/null
    fi
    cmake -S "$root" -B "$build" "${extra[@]}" >/dev/null
    ninja -C "$build" -j"${WF_FUZZ_JOBS:-$(nproc)}" >&2
}

symbolizer() {
    for s in llvm-symbolizer-14 llvm-symbolizer; do
        if command -v "$s" >/dev/null; then command -v "$s"; return; fi
    done
}

# Runs one target for some seconds; prints one summary line, exit status non-zero on a finding.
run_one() {
    local name="$1" seconds="$2"
    local bin="$build/fuzz/${name}_fuzz"
    local work="$build/fuzz-runs/$name"
    read -r dict max_len < <(options_of "$name")
    rm -rf "$work"
    mkdir -p "$work/corpus" "$artifacts"
    cp "$root/fuzz/corpus/$name/"* "$work/corpus/" 2>/dev/null || true
    if [ -d "$root/fuzz/regressions/$name" ]; then cp "$root/fuzz/regressions/$name/"* "$work/corpus/" 2>/dev/null || true; fi
    if [ -n "${WF_FUZZ_SEEDS:-}" ]; then cp "$WF_FUZZ_SEEDS/"* "$work/corpus/"; fi
    local args=(-max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len="$max_len" ${FUZZ_SEED:+-seed="$FUZZ_SEED"}
        -print_final_stats=1 -artifact_prefix="$artifacts/$name-")
    if [ "$dict" != "-" ]; then args+=(-dict="$root/fuzz/dict/$dict.dict"); fi
    local rc=0
    (cd "$work" &&
        ASAN_OPTIONS="detect_leaks=1:symbolize=1:allocator_may_return_null=1" \
        LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ASAN_SYMBOLIZER_PATH="$(symbolizer)" QT_QPA_PLATFORM=offscreen \
            "$bin" "${args[@]}" corpus >"$work/log.txt" 2>&1) || rc=$?
    local execs rate corpus
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log.txt" | tail -1)
    corpus=$(ls "$work/corpus" | wc -l)
    if [ "$rc" -eq 0 ]; then
        echo "[fuzz] ok   $name: ${execs:-0} runs in ${seconds}s (${rate:-0}/s), corpus $corpus"
        return 0
    fi
    local kind="crash" input
    if grep -q "ERROR: libFuzzer: timeout" "$work/log.txt"; then kind="time-out"
    elif grep -q "out-of-memory" "$work/log.txt"; then kind="out-of-memory"
    elif grep -q "ERROR: LeakSanitizer" "$work/log.txt"; then kind="leak"; fi
    input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$work/log.txt" | tail -1)
    if [ -z "$input" ] && [ "$kind" = "crash" ] && ! grep -qE "ERROR: |runtime error:|deadly signal" "$work/log.txt"; then
        kind="run error (no input ran)"
    fi
    {
        echo "[fuzz] FAIL $name: $kind, input ${input:-(none written)}"
        grep -m1 -A60 -E "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|deadly signal" "$work/log.txt" ||
            tail -60 "$work/log.txt"
        echo "[fuzz] end of $name"
    } >&2
    return 1
}

# Every name given, two at a time; a finding in one does not stop the others.
run_many() {
    local seconds="$1"
    shift
    export -f run_one options_of symbolizer
    export root build artifacts FUZZ_SEED
    printf '%s\n' "$@" | xargs -P "${WF_FUZZ_PARALLEL:-2}" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seconds"
}

mode="${1:-}"
case "$mode" in
--ci)
    # One seed in CI, so a run can be repeated mutation for mutation (FUZZ_SEED=0 draws one).
    export FUZZ_SEED="${FUZZ_SEED:-1}"
    if [ "$FUZZ_SEED" = "0" ]; then unset FUZZ_SEED; fi
    configure_and_build -DWF_FUZZ_SELFTEST=OFF
    built=$(date +%s)
    echo "[phase] fuzz-build $(( built - started )) s"
    mapfile -t names < <(targets_all)
    # Depth: ten seconds a target finds only what lies near the seeds. Each day two targets
    # in turn get a long run of their own, all of them once in (number of targets / 2) days.
    day=$(( $(date -u -d "${FUZZ_DATE:-today}" +%s) / 86400 ))
    first=$(( day * 2 % ${#names[@]} ))
    deep=("${names[$first]}" "${names[$(( (first + 1) % ${#names[@]} ))]}")
    broad=()
    for n in "${names[@]}"; do
        if [ "$n" != "${deep[0]}" ] && [ "$n" != "${deep[1]}" ]; then broad+=("$n"); fi
    done
    depth="${FUZZ_DEPTH_SECONDS:-120}"
    budget="${FUZZ_BUDGET:-600}"
    left=$((budget - ($(date +%s) - started) - 30 - depth))
    per=$((left * ${WF_FUZZ_PARALLEL:-2} / ${#broad[@]}))
    seconds="${FUZZ_SECONDS:-10}"
    if [ "$per" -lt "$seconds" ]; then seconds="$per"; fi
    if [ "$seconds" -lt 5 ]; then seconds=5; fi
    found=0
    log "in depth: ${deep[*]}, ${depth}s each, side by side"
    run_many "$depth" "${deep[@]}" || found=1
    log "their grown corpora: build-fuzz/fuzz-runs/<target>/corpus (scripts/fuzz.sh --merge <target>)"
    log "${#broad[@]} targets, ${seconds}s each, ${WF_FUZZ_PARALLEL:-2} at a time"
    run_many "$seconds" "${broad[@]}" || found=1
    echo "[phase] fuzz-run $(( $(date +%s) - built )) s"
    if [ "$found" -eq 0 ]; then
        log "no findings"
    else
        log "findings above; their inputs are in fuzz/artifacts/"
        exit 1
    fi
    ;;
--merge)
    name="${2:?usage: $0 --merge <target>}"
    configure_and_build -DWF_FUZZ_SELFTEST=OFF
    read -r dict max_len < <(options_of "$name")
    tmp=$(mktemp -d)
    grown=()
    if [ -d "$build/fuzz-runs/$name/corpus" ]; then grown=("$build/fuzz-runs/$name/corpus"); fi
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        "$build/fuzz/${name}_fuzz" -merge=1 -max_len="$max_len" "$tmp" "$root/fuzz/corpus/$name" "${grown[@]}" >&2
    rm -rf "$root/fuzz/corpus/$name"
    mv "$tmp" "$root/fuzz/corpus/$name"
    log "$name: $(ls "$root/fuzz/corpus/$name" | wc -l) seeds kept"
    ;;
--self-test)
    # The crash target is built only here; a normal run never contains it.
    configure_and_build -DWF_FUZZ_SELFTEST=ON
    export WF_FUZZ_SEEDS="$root/fuzz/selftest/corpus"
    out=$(run_many 5 selftest_crash 2>&1) && { echo "$out"; log "self-test: the crash went unnoticed"; exit 1; }
    cmake -S "$root" -B "$build" -DWF_FUZZ_SELFTEST=OFF >/dev/null
    if grep -q "FAIL selftest_crash: crash, input $artifacts/selftest_crash-" <<<"$out"; then
        rm -f "$artifacts"/selftest_crash-*
        log "self-test passed: the run failed with the target's name and input"
    else
        echo "$out"
        log "self-test: the failure did not name the target and its input"
        exit 1
    fi
    ;;
*)
    name="$mode"
    seconds="${2:-60}"
    if [ -n "$name" ] && [ ! -f "$root/fuzz/${name}_fuzz.cpp" ]; then
        echo "usage: $0 [target] [seconds] | --ci | --merge <target> | --self-test; targets:" >&2
        targets_all | sed 's/^/  /' >&2
        exit 2
    fi
    configure_and_build -DWF_FUZZ_SELFTEST=OFF
    if [ -n "$name" ]; then names=("$name"); else mapfile -t names < <(targets_all); fi
    run_many "$seconds" "${names[@]}"
    ;;
esac

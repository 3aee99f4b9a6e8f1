#!/usr/bin/env bash
# Workspace archive benchmark: our export against `zip -r -6 -q` and our import against `unzip -q`,
# side by side in one run, on a generated 10,000-page workspace and on one with a few large images.
# Prints medians over RUNS runs (the two sides alternate inside each run), the ratios and the
# archive sizes.
#
#   bench/run_archive.sh BUILD_DIR [RUNS]     (BUILD_DIR built with FV_BUILD_BENCH=ON)
set -euo pipefail

build=$(cd "${1:?usage: run_archive.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
out="$here/out/archive"
bench="$build/archive_bench"
if [[ ! -x $bench ]]; then
    echo "run_archive.sh: $bench is missing; build with -DFV_BUILD_BENCH=ON" >&2
    exit 1
fi
for tool in zip unzip python3; do
    command -v "$tool" > /dev/null || { echo "run_archive.sh: needs $tool" >&2; exit 1; }
done

mkdir -p "$out"
# Generated once and kept: the generator is deterministic.
if [[ ! -f "$out/pages.done" ]]; then
    rm -rf "$out/pages"
    python3 "$here/gen_workspace.py" pages "$out/pages" 10000
    touch "$out/pages.done"
fi
if [[ ! -f "$out/images.done" ]]; then
    rm -rf "$out/images"
    python3 "$here/gen_workspace.py" images "$out/images" 8
    touch "$out/images.done"
fi

# Milliseconds that a command takes; its output is dropped, a failure stops the benchmark.
elapsed_ms() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
mib() { awk -v n="$(stat -c %s "$1")" 'BEGIN {printf "%.1f MiB", n / 1048576}'; }

zip_reference() { (cd "$1" && zip -r -6 -q "$2" .); }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
printf '%-8s %7s %9s | %-29s | %-29s | %s\n' workspace files size "export ms: zip / ours = ratio" \
    "import ms: unzip / ours = ratio" "archive: zip / ours"
for workspace in pages images; do
    folder="$out/$workspace"
    reference="$out/$workspace-zip.zip"
    ours="$out/$workspace-ours.zip"
    files=$(find "$folder" -type f | wc -l)
    size=$(du -sm --apparent-size "$folder" | cut -f1)

    # One untimed round of each fills the page cache for both alike.
    rm -f "$reference" "$ours"
    zip_reference "$folder" "$reference"
    "$bench" export "$folder" "$ours"

    zip_times=()
    our_times=()
    for ((run = 0; run < runs; run++)); do
        rm -f "$reference" "$ours"
        if ((run % 2 == 0)); then
            zip_times+=("$(elapsed_ms zip_reference "$folder" "$reference")")
            our_times+=("$(elapsed_ms "$bench" export "$folder" "$ours")")
        else
            our_times+=("$(elapsed_ms "$bench" export "$folder" "$ours")")
            zip_times+=("$(elapsed_ms zip_reference "$folder" "$reference")")
        fi
    done
    unzip -tq "$ours" > /dev/null || { echo "run_archive.sh: our archive fails unzip -t" >&2; exit 1; }

    # Both import the archive that the zip tool wrote.
    unzip_times=()
    import_times=()
    for ((run = 0; run < runs; run++)); do
        rm -rf "$out/unzipped" "$out/imported"
        mkdir -p "$out/unzipped" "$out/imported"
        if ((run % 2 == 0)); then
            unzip_times+=("$(elapsed_ms unzip -q -d "$out/unzipped" "$reference")")
            import_times+=("$(elapsed_ms "$bench" import "$reference" "$out/imported")")
        else
            import_times+=("$(elapsed_ms "$bench" import "$reference" "$out/imported")")
            unzip_times+=("$(elapsed_ms unzip -q -d "$out/unzipped" "$reference")")
        fi
    done
    diff -r -q "$out/unzipped" "$out/imported/$workspace-zip" > /dev/null ||
        { echo "run_archive.sh: import differs from unzip" >&2; exit 1; }
    rm -rf "$out/unzipped" "$out/imported"

    zip_ms=$(echo "${zip_times[*]}" | median)
    our_ms=$(echo "${our_times[*]}" | median)
    unzip_ms=$(echo "${unzip_times[*]}" | median)
    import_ms=$(echo "${import_times[*]}" | median)
    printf '%-8s %7s %6s MiB | %6s / %6s = %5sx faster | %6s / %6s = %5sx faster | %s / %s\n' \
        "$workspace" "$files" "$size" "$zip_ms" "$our_ms" "$(ratio "$zip_ms" "$our_ms")" \
        "$unzip_ms" "$import_ms" "$(ratio "$unzip_ms" "$import_ms")" "$(mib "$reference")" "$(mib "$ours")"
done
echo "medians of $runs runs on $(nproc) cores; goals: export at least 1.50x, import at least 1.00x"
# Other work on the machine takes cores from the parallel export first: say how busy it was.
echo "load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Sourced by the scripts that time sondrel-cli against other tools, with
# top and default_runs set and their own arguments [FILE] [RUNS]: sets file
# (the one-hour file when none is given), runs, cli (built, or the script
# stops) and out (a folder removed at exit), and brings in median_us.
file=${1:-$("$top/bench/make-hour-file.sh")}
runs=${2:-$default_runs}
cli=$top/build/src/cli/sondrel-cli
[ -x "$cli" ] || { echo "build first: $cli is missing" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
source "$top/bench/timing.sh"

# Sourced by the comparison scripts. median_us RUNS COMMAND...: the median wall
# time of the command over RUNS runs, in microseconds (output discarded).
median_us() {
  local runs=$1
  shift
  local samples=()
  for ((k = 0; k < runs; k++)); do
    local start=$(date +%s%N)
    "$@" >/dev/null
    samples+=($(( ($(date +%s%N) - start) / 1000 )))
  done
  printf '%s\n' "${samples[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

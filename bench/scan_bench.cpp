// Scan throughput: opening a file builds its whole frame table. Reads the
// file named by SONDREL_BENCH_FILE (bench/make-hour-file.sh makes the one-hour
// file) and reports MB/s and frames/s from the page cache, and the heap the
// frame table takes per frame, read in one slice and in slices side by side
// (slices:0, as many as the machine has cores). bench/run-scan-bench.sh runs
// it on that file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <iostream>
#include <vector>

#include "formats/marker_record.h"
#include "stream/frame_source.h"
#include "formats/stream_scanner.h"

namespace {

const char* bench_file()
{
    const char* path = std::getenv("SONDREL_BENCH_FILE");
    return path ? path : "";
}

void warm_page_cache(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    }
}

void BM_ScanFile(benchmark::State& state)
{
    const char* path = bench_file();
    warm_page_cache(path);
    std::uint64_t bytes = 0;
    std::uint64_t frames = 0;
    std::size_t heap_before = mallinfo2().uordblks;
    std::size_t heap_after_scan = heap_before;
    for (auto _ : state) {
        heap_before = mallinfo2().uordblks;
        sondrel::StreamScanner scanner;
        if (state.range(0) > 0)
            scanner.set_slices(static_cast<std::size_t>(state.range(0)), sondrel::StreamScanner::kSmallestSliceBytes);
        std::vector<sondrel::MarkerRecord> markers;
        if (!scanner.open(path, markers)) {
            state.SkipWithError("cannot open SONDREL_BENCH_FILE");
            return;
        }
        bytes += scanner.file_bits() / 8;
        scanner.scan();
        frames += scanner.source()->frame_count();
        benchmark::DoNotOptimize(scanner.source().get());
        heap_after_scan = mallinfo2().uordblks;
        scanner.release_source();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // Heap held by the scanned source (and the scanner) per frame: an opened
    // document may spend 64 bytes a frame in all.
    const double per_frame = static_cast<double>(heap_after_scan - heap_before) /
                             static_cast<double>(frames / static_cast<std::uint64_t>(state.iterations()));
    state.counters["heap_bytes/frame"] = benchmark::Counter(per_frame);
}
// A shared machine is noisy: the median of several repetitions is the figure.
// In one slice, and in as many as the machine has cores (the header above
// the figures says how many).
BENCHMARK(BM_ScanFile)
    ->ArgName("slices")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

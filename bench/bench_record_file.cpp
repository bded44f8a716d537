// The record-file codec: encode and decode of 1,000 and 100,000 realistic rows in bytes per
// second, and the peak memory of a file's read beside the RecordSet it yields.
//
// Besides the Google Benchmark runs, two modes serve scripts/bench/record_file_vs_md5.sh:
//   bench_record_file --write-sample FILE COUNT   writes COUNT rows to FILE
//   bench_record_file --time FILE RUNS            times reading FILE and writing its rows back

#include "core/record_file.h"
#include "support/realistic_rows.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

using namespace qm;

// Heap bytes in use and their peak, counted by the replaced global operator new and delete.
namespace heap {
std::size_t current = 0;
std::size_t peak = 0;

void* take(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    current += malloc_usable_size(p);
    peak = std::max(peak, current);
    return p;
}
void give(void* p) noexcept {
    if (!p)
        return;
    current -= malloc_usable_size(p);
    std::free(p);
}
void reset_peak() {
    peak = current;
}
} // namespace heap

void* operator new(std::size_t n) {
    return heap::take(n);
}
void* operator new[](std::size_t n) {
    return heap::take(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return heap::take(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    heap::give(p);
}
void operator delete[](void* p) noexcept {
    heap::give(p);
}
void operator delete(void* p, std::size_t) noexcept {
    heap::give(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    heap::give(p);
}

namespace {

const RecordSet& rows_of(std::size_t count) {
    static RecordSet small = test::realistic_rows(1000);
    static RecordSet large = test::realistic_rows(100000);
    return count == 1000 ? small : large;
}

void BM_Encode(benchmark::State& state) {
    const RecordSet& rows = rows_of(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string stream = record_file::encode(rows);
        bytes = stream.size();
        benchmark::DoNotOptimize(stream);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Encode)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The time to yield the RecordSet; freeing it afterwards is not counted.
void BM_Decode(benchmark::State& state) {
    const std::string stream =
        record_file::encode(rows_of(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto result = record_file::decode(stream);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        if (!result.records)
            state.SkipWithError(result.reason.c_str());
        result = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_Decode)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Heap figures of one read, in megabytes.
struct MemoryFigures {
    double peak_mb;
    double records_mb;
};

// One read_file of the file: the peak of heap in use while it ran (the file's content
// included) and the heap the yielded RecordSet keeps.
MemoryFigures read_memory(const std::string& path) {
    const std::size_t before = heap::current;
    heap::reset_peak();
    auto result = record_file::read_file(path);
    const std::size_t peak = heap::peak - before;
    const std::size_t kept = heap::current - before;
    if (!result.records)
        std::fprintf(stderr, "unreadable: %s\n", result.reason.c_str());
    return {static_cast<double>(peak) / 1e6, static_cast<double>(kept) / 1e6};
}

void BM_ReadFileMemory(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "qm-bench-record-file.dat").string();
    std::string error;
    if (!record_file::write_file(path, rows_of(100000), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    MemoryFigures m{};
    for (auto _ : state)
        m = read_memory(path);
    std::filesystem::remove(path);
    state.counters["peak_MB"] = m.peak_mb;
    state.counters["records_MB"] = m.records_mb;
    state.counters["peak_per_records"] = m.peak_mb / m.records_mb;
}
BENCHMARK(BM_ReadFileMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Prints "first_read best_read first_write best_write peak_MB records_MB": milliseconds of
// read_file of FILE and of write_file of its rows to FILE.out, the first run and the best of
// RUNS, then the memory figures of one more read. Each run frees its rows before the next.
int time_file(const std::string& path, int runs) {
    double first_read = 0, best_read = 1e300, first_write = 0, best_write = 1e300;
    const std::string out = path + ".out";
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto result = record_file::read_file(path);
        const double read = ms_since(start);
        if (!result.records) {
            std::fprintf(stderr, "unreadable: %s\n", result.reason.c_str());
            return 1;
        }
        std::string error;
        start = std::chrono::steady_clock::now();
        const bool written = record_file::write_file(out, *result.records, &error);
        const double write = ms_since(start);
        if (!written) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (i == 0) {
            first_read = read;
            first_write = write;
        }
        best_read = std::min(best_read, read);
        best_write = std::min(best_write, write);
    }
    std::filesystem::remove(out);
    const MemoryFigures m = read_memory(path);
    std::printf("%.2f %.2f %.2f %.2f %.1f %.1f\n", first_read, best_read, first_write, best_write,
                m.peak_mb, m.records_mb);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--write-sample") == 0) {
        std::string error;
        if (!record_file::write_file(
                argv[2], test::realistic_rows(std::strtoul(argv[3], nullptr, 10)), &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--time") == 0)
        return time_file(argv[2], std::max(1, std::atoi(argv[3])));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

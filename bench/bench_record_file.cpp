// The record-file codec: encode and decode of 1,000, 100,000 and 1,000,000 realistic rows in
// bytes per second.
//
// Besides the Google Benchmark runs, two modes serve scripts/bench/record_file_vs_md5.sh:
//   bench_record_file --write-sample FILE COUNT   writes COUNT rows to FILE
//   bench_record_file --round FILE                one round of the comparison, in a fresh process

#include "core/record_file.h"
#include "process_memory.h"
#include "support/realistic_rows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

using namespace qm;

namespace {

const RecordSet& rows_of(std::size_t count) {
    static std::map<std::size_t, RecordSet> made;
    auto it = made.find(count);
    if (it == made.end())
        it = made.emplace(count, test::realistic_rows(count)).first;
    return it->second;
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
BENCHMARK(BM_Encode)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The time to yield the records; freeing them afterwards is not counted.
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
BENCHMARK(BM_Decode)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// One round in a fresh process, printed as one line of key=value pairs:
//   decode_first  ms of the process's first read of FILE, the file's records yielded
//   peak_kb       resident memory added from before that read to its peak, records alive
//   encode        ms of encoding those records to memory
//   write         ms of write_file of them to FILE.out, synced to disk
//   decode_warm   ms of a second read, after the first records were freed
int round(const std::string& path) {
    const std::string out = path + ".out";
    const long base_kb = bench::current_rss_kb();
    bench::reset_peak_rss();
    auto start = std::chrono::steady_clock::now();
    auto result = record_file::read_file(path);
    const double decode_first = ms_since(start);
    const long peak_kb = bench::peak_rss_kb() - base_kb;
    if (!result.records) {
        std::fprintf(stderr, "unreadable: %s\n", result.reason.c_str());
        return 1;
    }
    start = std::chrono::steady_clock::now();
    std::string bytes = record_file::encode(*result.records);
    const double encode = ms_since(start);
    benchmark::DoNotOptimize(bytes);
    std::string error;
    start = std::chrono::steady_clock::now();
    if (!record_file::write_file(out, *result.records, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double write = ms_since(start);
    const std::size_t rows = result.records->size();
    result = {};
    bytes = {};
    start = std::chrono::steady_clock::now();
    result = record_file::read_file(path);
    const double decode_warm = ms_since(start);
    std::filesystem::remove(out);
    std::printf("decode_first=%.2f peak_kb=%ld encode=%.2f write=%.2f decode_warm=%.2f rows=%zu\n",
                decode_first, peak_kb, encode, write, decode_warm, rows);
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
    if (argc == 3 && std::strcmp(argv[1], "--round") == 0)
        return round(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

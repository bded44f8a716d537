// The record-file codec: encode and decode of 1,000, 100,000 and 1,000,000 realistic rows in
// bytes per second, as compact rows (what the program reads and writes) and as a RecordSet.
//
// Besides the Google Benchmark runs, two modes serve scripts/bench/record_file_vs_md5.sh:
//   bench_record_file --write-sample FILE COUNT   writes COUNT rows to FILE
//   bench_record_file --round FILE                one round of the comparison, in a fresh process

#include "core/codec/record_file.h"
#include "support/core/record_set_file.h"
#include "support/process_memory.h"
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

const RecordSet& set_of(std::size_t count) {
    static std::map<std::size_t, RecordSet> made;
    auto it = made.find(count);
    if (it == made.end())
        it = made.emplace(count, test::realistic_rows(count)).first;
    return it->second;
}

const RecordRows& rows_of(std::size_t count) {
    static std::map<std::size_t, RecordRows> made;
    auto it = made.find(count);
    if (it == made.end())
        it = made.emplace(count, RecordRows::from_record_set(set_of(count))).first;
    return it->second;
}

template <typename Records, typename Encode>
void encode_bench(benchmark::State& state, const Records& records, Encode encode) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string stream = encode(records);
        bytes = stream.size();
        benchmark::DoNotOptimize(stream);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_EncodeRows(benchmark::State& state) {
    encode_bench(state, rows_of(static_cast<std::size_t>(state.range(0))),
                 [](const RecordRows& rows) { return record_file::encode_rows(rows); });
}
void BM_EncodeRecordSet(benchmark::State& state) {
    encode_bench(state, set_of(static_cast<std::size_t>(state.range(0))),
                 [](const RecordSet& rows) { return record_file::encode(rows); });
}
BENCHMARK(BM_EncodeRows)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeRecordSet)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The time to yield the records; freeing them afterwards is not counted.
template <typename Decode> void decode_bench(benchmark::State& state, Decode decode) {
    const std::string stream =
        record_file::encode(set_of(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto result = decode(stream);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        if (!result.reason.empty())
            state.SkipWithError(result.reason.c_str());
        result = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_DecodeRows(benchmark::State& state) {
    decode_bench(state, [](std::string_view s) { return record_file::decode_rows(s); });
}
void BM_DecodeRecordSet(benchmark::State& state) {
    decode_bench(state, [](std::string_view s) { return record_file::decode(s); });
}
BENCHMARK(BM_DecodeRows)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRecordSet)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// One round in a fresh process, printed as one line of key=value pairs:
//   decode_first  ms of the process's first read of FILE, its rows yielded
//   peak_kb       resident memory added from before that read to its peak, records alive
//   encode        ms of encoding those records to memory
//   write         ms of write_file of them to FILE.out, synced to disk
//   decode_warm   ms of a second read, after the first records were freed
int round(const std::string& path) {
    const std::string out = path + ".out";
    const long base_kb = test::current_rss_kb();
    test::reset_peak_rss();
    auto start = std::chrono::steady_clock::now();
    auto result = record_file::read_rows(path);
    const double decode_first = ms_since(start);
    const long peak_kb = test::peak_rss_kb() - base_kb;
    if (!result.rows) {
        std::fprintf(stderr, "unreadable: %s\n", result.reason.c_str());
        return 1;
    }
    start = std::chrono::steady_clock::now();
    std::string bytes = record_file::encode_rows(*result.rows);
    const double encode = ms_since(start);
    benchmark::DoNotOptimize(bytes);
    std::string error;
    start = std::chrono::steady_clock::now();
    if (!record_file::write_rows(out, *result.rows, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double write = ms_since(start);
    const std::size_t rows = result.rows->size();
    result = {};
    bytes = {};
    start = std::chrono::steady_clock::now();
    result = record_file::read_rows(path);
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

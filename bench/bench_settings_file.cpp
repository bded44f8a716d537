// Reading a settings file of a thousand to 160,000 keys, spread over sections of a hundred
// keys each, with values of realistic length of which about a tenth of the bytes are beyond
// ASCII. The time should grow in proportion to the file's length, which Google Benchmark's
// complexity fit reports; each size is run nine times for the median, min and max.

#include "core/store/settings_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A file as an editor writes one by hand: blanks around "=", CR LF line endings, comments.
std::string settings_text(std::size_t keys) {
    std::string text = "\xEF\xBB\xBF; written by hand\r\n";
    for (std::size_t i = 0; i < keys; ++i) {
        if (i % 100 == 0)
            text += "\r\n[section " + std::to_string(i / 100) + "]\r\n";
        // 24 bytes of value, 3 of them in two letters beyond ASCII.
        text += "key_" + std::to_string(i) +
                " = Z\xC3\xB6"
                "e Ma\xC3\xABl, room " +
                std::to_string(100 + i % 900) + "\r\n";
    }
    return text;
}

void parse(benchmark::State& state) {
    const std::string text = settings_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qm::SettingsFile::parse(text, "bench.ini"));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

double min_of(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double max_of(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

} // namespace

BENCHMARK(parse)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", min_of)
    ->ComputeStatistics("max", max_of)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();

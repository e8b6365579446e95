// Lists two 8192-word ATmega161 images: one where every word is an rcall to
// a distinct address, one of plain instructions without targets. Relabelling
// called routines must keep the first within a small factor of the second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "disassembler.h"
#include "listing_support.h"

namespace {

// An image of 8192 copies of one word.
std::string WriteImage(const char* name, std::uint16_t word) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path) << test_support::HexFile(
        test_support::Bytes(std::vector<std::uint16_t>(8192, word)));
    return path.string();
}

// rcall with offset +1 at every address: 8192 distinct called routines.
constexpr std::uint16_t distinctCall = 0xD000;
// add r1, r2: no destination at all.
constexpr std::uint16_t plainWord = 0x0C12;

void ListImage(benchmark::State& state, const std::string& path) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::setvbuf(sink, nullptr, _IOFBF, listingBufferSize);  // as the program's standard output
    for (auto _ : state) {
        Disassembler disassembler(true, sink);
        benchmark::DoNotOptimize(disassembler.Run(path));
    }
    std::fclose(sink);
}

// Keeps each benchmark's median time per iteration for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string calls = WriteImage("kestrow-bench-calls.hex", distinctCall);
    const std::string plain = WriteImage("kestrow-bench-plain.hex", plainWord);
    for (const auto& [name, path] :
         {std::pair{"ListDistinctCalls", calls}, {"ListPlainWords", plain}})
        benchmark::RegisterBenchmark(name, ListImage, path)
            ->Repetitions(15)
            ->ReportAggregatesOnly();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double a = reporter.medians["ListDistinctCalls"], b = reporter.medians["ListPlainWords"];
    if (a > 0 && b > 0) std::printf("ratio calls/plain: %.2f (goal: at most 1.5)\n", a / b);
    std::filesystem::remove(calls);
    std::filesystem::remove(plain);
    benchmark::Shutdown();
    return 0;
}

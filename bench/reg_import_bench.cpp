// `vavivizodure reg import` of a large settings file into a new hive, the way an
// administrator provisions a kiosk: the file is read from disk, checked whole, and applied
// in one transaction. Prints the best time and whether it meets the goal of one second for
// 10,000 values.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/Hive.h"
#include "core/RegCommand.h"
#include "core/RegFile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kValues = 10000;
constexpr double kGoalSeconds = 1.0;

fs::path BenchFolder() {
    return fs::temp_directory_path() / "vz-bench-reg-import";
}

// regedit's own shape: UTF-16LE with CR LF, keys of 100 values each, strings, numbers and
// binary data mixed as in a real export.
std::string RegFileBytes(int values) {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (int i = 0; i < values; ++i) {
        if (i % 100 == 0) {
            text += "\r\n[HKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer\\Bulk\\Key" +
                    std::to_string(i / 100) + "]\r\n";
        }
        const std::string name = "\"value" + std::to_string(i) + "\"=";
        switch (i % 3) {
            case 0:
                text += name + "\"https://library.example/page/" + std::to_string(i) + "\"\r\n";
                break;
            case 1:
                text += name + "dword:0000" + std::to_string(1000 + i % 9000) + "\r\n";
                break;
            default:
                text += name + "hex:01,02,03,04,05,06,07,08\r\n";
                break;
        }
    }
    return vz::EncodeRegFile(text);
}

void BM_RegImportIntoNewHive(benchmark::State& state) {
    const fs::path folder = BenchFolder();
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "settings.reg";
    std::ofstream(file, std::ios::binary) << RegFileBytes(static_cast<int>(state.range(0)));
    const fs::path hiveFile = folder / "hklm.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(hiveFile);
        fs::remove(vz::LastGoodCopyOf(hiveFile));
        state.ResumeTiming();
        vz::Hive hive(hiveFile);
        std::ostringstream out;
        std::ostringstream err;
        std::istringstream in;
        if (vz::RunRegCommand(hive, {"import", file.string()}, out, err, in) != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    state.counters["values"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RegImportIntoNewHive)
    ->Arg(kValues)
    ->Repetitions(3)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Keeps the best time of the repetitions: other work on the machine only ever adds time.
class BestTimeReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                best =
                    std::min(best, run.real_accumulated_time / static_cast<double>(run.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double best = std::numeric_limits<double>::infinity();
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove_all(BenchFolder());
    if (reporter.best == std::numeric_limits<double>::infinity()) {
        std::printf("\nreg import of %d values: no run completed\n", kValues);
        return 1;
    }
    std::printf("\nreg import of %d values into a new hive: %.3f s (goal: at most %.0f s) %s\n",
                kValues, reporter.best, kGoalSeconds,
                reporter.best <= kGoalSeconds ? "ok" : "MISSED");
    return 0;
}

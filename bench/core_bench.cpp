/*
 * Measures three core operations with Google Benchmark: appending lines to the paged text builder,
 * reading one setting from a settings object backed by a hive file, and importing generated .reg
 * text into a new hive. Both import benchmarks go through ImportIntoNewHive, which gives every
 * iteration an empty folder and reports the argument as N, so the library can fit a complexity
 * curve across the sizes.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/CRegSettings.h"
#include "core/RegFile.h"
#include "core/cFastCat.h"

// Building a long text through the paged builder, as the favorites file and the document
// report do.
static void BM_FastCatAppend(benchmark::State& state) {
    vz::cFastCat cat;
    const std::string line = "Link|https://example.com/some/page.html|Caption of the link\r\n";
    for (auto _ : state) {
        // Clearing at the top of each iteration means every run times 2000 appends onto an empty
        // builder, not onto one that keeps growing.
        cat.Clear();
        for (int i = 0; i < 2000; ++i) {
            cat.Append(line);
        }
        benchmark::DoNotOptimize(cat.Value());
    }
}
BENCHMARK(BM_FastCatAppend);

// One settings read, as start-up and the configuration window do a dozen of them.
static void BM_SettingRead(benchmark::State& state) {
    auto file = std::filesystem::temp_directory_path() / "vz-bench-hklm.sqlite";
    // Removing any file left by an earlier run makes the hive start from an empty file.
    std::filesystem::remove(file);
    vz::CRegSettings reg(std::make_shared<vz::Hive>(file));
    reg.SaveRunSetting("Software\\Kestralwick\\KestralwickTimer", "URL_BLOCK", "1");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            reg.GetRunSetting("Software\\Kestralwick\\KestralwickTimer", "URL_BLOCK", "1"));
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_SettingRead);

// Importing a .reg file into a new hive: the work must grow with the file, not faster.
static std::string RegFileWithValues(std::int64_t count) {
    std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer\\Bulk]\r\n";
    for (std::int64_t i = 0; i < count; ++i) {
        text +=
            "\"value" + std::to_string(i) + "\"=\"data for value " + std::to_string(i) + "\"\r\n";
    }
    return text;
}

static std::string RegFileWithNestedKey(std::int64_t levels) {
    // With levels 3 the key line reads [HKEY_LOCAL_MACHINE\key\key\key], followed by one value
    // line.
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE";
    for (std::int64_t i = 0; i < levels; ++i) {
        text += "\\key";
    }
    return text + "]\r\n\"v\"=\"x\"\r\n";
}

static void ImportIntoNewHive(benchmark::State& state, const std::string& file) {
    const auto folder = std::filesystem::temp_directory_path() / "vz-bench-import";
    for (auto _ : state) {
        // Deleting and recreating the folder is left out of the time; the hive's construction and
        // the import are timed.
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        state.ResumeTiming();
        vz::Hive hive(folder / "hklm.sqlite");
        if (!vz::ImportRegFile(hive, file).ok) {
            state.SkipWithError("import failed");
        }
    }
    std::filesystem::remove_all(folder);
    state.SetComplexityN(state.range(0));
}

static void BM_ImportValues(benchmark::State& state) {
    ImportIntoNewHive(state, RegFileWithValues(state.range(0)));
}
BENCHMARK(BM_ImportValues)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

static void BM_ImportNestedKey(benchmark::State& state) {
    ImportIntoNewHive(state, RegFileWithNestedKey(state.range(0)));
}
BENCHMARK(BM_ImportNestedKey)->Arg(100)->Arg(512)->Complexity()->Unit(benchmark::kMillisecond);

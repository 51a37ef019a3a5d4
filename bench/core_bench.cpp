#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/CRegSettings.h"
#include "core/cFastCat.h"

// Building a long text through the paged builder, as the favorites file and the document
// report do.
static void BM_FastCatAppend(benchmark::State& state) {
    vz::cFastCat cat;
    const std::string line = "Link|https://example.com/some/page.html|Caption of the link\r\n";
    for (auto _ : state) {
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

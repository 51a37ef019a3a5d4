#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/TextFiles.h"
#include "favorites/FavoritesStore.h"

// The favorites file read at start-up and written at every refresh, at sizes from a small
// kiosk's to a very large one. The cost per node must stay the same as the store grows.

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / "vz-bench-favorites";
        fs::remove_all(f);
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// A realistic favorites file of exactly nodeCount lines, in blocks of 100 nodes: a
// category with eight folders of ten links each and one folder that holds a sub-folder
// of nine links. A few links start automatically and a few nodes are quick links.
std::string FavoritesFileOf(long nodeCount) {
    std::string text;
    long written = 0;
    const auto line = [&](int depth, const std::string& caption, int image, int selected, int state,
                          const std::string& value, bool quick) {
        if (written == nodeCount) {
            return;
        }
        text.append(static_cast<std::size_t>(depth), '\t');
        text += caption + "|" + std::to_string(image) + "|" + std::to_string(selected) + "|" +
                std::to_string(state) + "|" + std::to_string(3102 + written) + "|" + value + "|" +
                (quick ? "1" : "") + "\r\n";
        ++written;
    };
    for (long block = 0; written < nodeCount; ++block) {
        const std::string b = std::to_string(block);
        line(0, "Category " + b + " - Things to see", 2, 2, 1, "Places and pages about " + b,
             block % 50 == 0);
        for (int f = 0; f < 9; ++f) {
            const std::string name = b + "." + std::to_string(f);
            line(1, "Folder " + name + " of useful pages", 0, 1, 1, "", false);
            int depth = 2;
            int links = 10;
            if (f == 8) {
                line(2, "Sub-folder " + name, 0, 1, 1, "More pages", false);
                depth = 3;
                links = 9;
            }
            for (int l = 0; l < links; ++l) {
                const std::string id = name + "." + std::to_string(l);
                line(depth, "Page " + id + " - A Title As Browsers Give Them", 3, 3,
                     l == 0 && f == 0 ? 2 : 1,
                     "https://www.example.com/section/" + name + "/page-" + id + ".html?ref=kiosk",
                     l == 1 && f == 1 && block % 10 == 0);
            }
        }
    }
    return text;
}

// The worst case of the folders-first rule: one category holding nothing but folders,
// every one of which goes in front of the others.
std::string SiblingFoldersFileOf(long nodeCount) {
    std::string text = "Category|2|2|1|3102||\r\n";
    for (long i = 1; i < nodeCount; ++i) {
        text += "\tFolder " + std::to_string(i) + "|0|1|1|" + std::to_string(3102 + i) + "||\r\n";
    }
    return text;
}

const std::string& FileOf(const std::string& name, long nodeCount, std::string (*make)(long)) {
    static std::map<std::string, std::string> paths;
    const std::string file = name + std::to_string(nodeCount) + ".txt";
    auto& path = paths[file];
    if (path.empty()) {
        path = (BenchFolder() / file).string();
        vz::WriteTextFile(path, make(nodeCount), false, false);
    }
    return path;
}

const std::string& FavoritesFile(long nodeCount) {
    return FileOf("Fav", nodeCount, FavoritesFileOf);
}

class NullQuickLinkBar : public vz::QuickLinkBar {
  public:
    bool HasButton(int) const override { return false; }
    int ButtonCount() const override { return 0; }
    void AddLinkButton(int, const std::string&) override {}
    void AddContainerButton(int, const std::string&) override {}
    void RemoveButton(int) override {}
    bool QuickLinkVisible() override { return false; }
};

// The program tears the store down once, when it ends; that, and the allocator's tidying
// after it, is left out of the time, so that one run's teardown does not land in the next.
void ReleaseUntimed(benchmark::State& state, std::unique_ptr<vz::FavoritesStore>& store) {
    state.PauseTiming();
    store.reset();
    malloc_trim(0);
    state.ResumeTiming();
}

void LoadMenuSave(benchmark::State& state, const std::string& file) {
    const std::string out = (BenchFolder() / "FavOut.txt").string();
    NullQuickLinkBar bar;
    for (auto _ : state) {
        auto store = std::make_unique<vz::FavoritesStore>();
        store->SetQuickLinkBar(&bar);
        const vz::FavLoadResult result = store->LoadFavFromFile(file);
        if (result.nodesRead != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("the load did not read every line");
        }
        store->SaveFavToFile(out);
        ReleaseUntimed(state, store);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_FavoritesLoadMenuSave(benchmark::State& state) {
    LoadMenuSave(state, FavoritesFile(state.range(0)));
}
BENCHMARK(BM_FavoritesLoadMenuSave)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

void BM_SiblingFoldersLoadMenuSave(benchmark::State& state) {
    LoadMenuSave(state, FileOf("Folders", state.range(0), SiblingFoldersFileOf));
}
BENCHMARK(BM_SiblingFoldersLoadMenuSave)
    ->Arg(10000)
    ->Arg(100000)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

void BM_FavoritesLoadMenu(benchmark::State& state) {
    const std::string& file = FavoritesFile(state.range(0));
    for (auto _ : state) {
        auto store = std::make_unique<vz::FavoritesStore>();
        benchmark::DoNotOptimize(store->LoadFavFromFile(file));
        benchmark::DoNotOptimize(store->Menu().size());
        ReleaseUntimed(state, store);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FavoritesLoadMenu)->Arg(10000)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The least any load must do: read the file and split it into lines and fields.
void BM_ReadAndSplit(benchmark::State& state) {
    const std::string& file = FavoritesFile(state.range(0));
    for (auto _ : state) {
        const std::string text = vz::ReadTextFile(file);
        std::size_t fields = 0;
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::size_t end = rest.find("\r\n");
            std::string_view line = rest.substr(0, end);
            line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
            for (std::size_t bar = 0; (bar = line.find('|')) != std::string_view::npos;) {
                benchmark::DoNotOptimize(line.substr(0, bar));
                line.remove_prefix(bar + 1);
                ++fields;
            }
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(end + 2);
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadAndSplit)->Arg(10000)->Repetitions(5)->Unit(benchmark::kMillisecond);

// Keeps the seconds per iteration of every benchmark, for the ratios printed at the end:
// the best of its repetitions, since other work on the machine only ever adds time.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                const double perIteration =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
                const auto [entry, added] = seconds.emplace(
                    run.run_name.function_name + "/" + run.run_name.args, perIteration);
                if (!added) {
                    entry->second = std::min(entry->second, perIteration);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

void PrintRatio(const RecordingReporter& r, const char* what, const std::string& a,
                const std::string& b, double goal) {
    const auto ia = r.seconds.find(a);
    const auto ib = r.seconds.find(b);
    if (ia == r.seconds.end() || ib == r.seconds.end() || ib->second <= 0) {
        return;
    }
    const double ratio = ia->second / ib->second;
    std::printf("%-58s %6.2fx  (goal: at most %.0fx) %s\n", what, ratio, goal,
                ratio <= goal ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    PrintRatio(reporter, "load + menu + save, 100,000 nodes against 10,000",
               "BM_FavoritesLoadMenuSave/100000", "BM_FavoritesLoadMenuSave/10000", 12);
    PrintRatio(reporter, "load + menu + save, 10,000 nodes against 1,000",
               "BM_FavoritesLoadMenuSave/10000", "BM_FavoritesLoadMenuSave/1000", 12);
    PrintRatio(reporter, "100,000 sibling folders against 10,000",
               "BM_SiblingFoldersLoadMenuSave/100000", "BM_SiblingFoldersLoadMenuSave/10000", 12);
    PrintRatio(reporter, "load + menu of 10,000 nodes against reading and splitting",
               "BM_FavoritesLoadMenu/10000", "BM_ReadAndSplit/10000", 10);
    benchmark::Shutdown();
    fs::remove_all(BenchFolder());
    return 0;
}

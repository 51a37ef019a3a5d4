#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SiteListWalk.h"
#include "core/TextFiles.h"
#include "popups/KeywordMatcher.h"
#include "popups/SiteLists.h"

// The two site-list lookups that run on the user-interface thread: the URL keyword test on
// every navigation, frame and redirect, and the popup site lookup on every new window. Both
// must cost the same for a list of a thousand entries as for a million, where walking the
// entries grows with the list. Also the cost of loading a long list at start-up.

namespace {

namespace fs = std::filesystem;

// A URL of about a hundred characters that no keyword occurs in: a walk then has to look
// for every keyword in all of it.
const std::string kUrl =
    "https://www.public-library.example.org/catalogue/search?q=history+of+the+region&page=2&s=d";
// A site name that no entry equals.
const std::string kAbsentSite = "www.absent-site.example.net";

// Keywords as administrators write them: host names, parts of host names, path parts and
// query words, made of the same letters as the URL so that the automaton meets many
// partial matches.
std::vector<std::string> KeywordsOf(long count) {
    static const char* const kWords[] = {"ads",     "track",  "casino", "bet",    "poker",
                                         "library", "search", "page",   "region", "stream",
                                         "video",   "chat",   "game",   "shop",   "news"};
    static const char* const kEnds[] = {".com", ".net", ".example", "/", ".org/", "-server"};
    std::mt19937 random(static_cast<unsigned>(count));
    std::vector<std::string> keywords;
    keywords.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        std::string keyword;
        switch (random() % 4) {
            case 0:
                keyword = std::string("www.") + kWords[random() % 15] + std::to_string(i);
                break;
            case 1:
                keyword =
                    std::string(kWords[random() % 15]) + std::to_string(i) + kEnds[random() % 6];
                break;
            case 2:
                keyword = std::string("/") + kWords[random() % 15] + "/" + std::to_string(i);
                break;
            default:
                keyword = std::string("q=") + kWords[random() % 15] + "+" + std::to_string(i);
        }
        keywords.push_back(std::move(keyword));
    }
    return keywords;
}

// One list per size, built once and kept for every benchmark of that size.
struct Fixture {
    std::vector<std::string> keywords;
    vz::SiteList list;
};
Fixture& FixtureOf(long count) {
    static std::map<long, std::unique_ptr<Fixture>> fixtures;
    auto& fixture = fixtures[count];
    if (!fixture) {
        fixture = std::make_unique<Fixture>();
        fixture->keywords = KeywordsOf(count);
        fixture->list = vz::SiteList(fixture->keywords);
        fixture->list.WaitForKeywordTest();
    }
    return *fixture;
}

void BM_KeywordTestAutomaton(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.list.ContainsKeyword(kUrl));
    }
}
void BM_KeywordTestWalk(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vz::test::WalkContainsKeyword(kUrl, fixture.keywords));
    }
}
void BM_PopupLookupIndex(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vz::FindSite(fixture.list, kAbsentSite));
    }
}
void BM_PopupLookupWalk(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vz::test::WalkFindSite(fixture.keywords, kAbsentSite));
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Repetitions(5);
}
BENCHMARK(BM_KeywordTestAutomaton)->Apply(Sizes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_KeywordTestWalk)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PopupLookupIndex)->Apply(Sizes)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PopupLookupWalk)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

fs::path BenchFolder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / "vz-bench-site-lists";
        fs::remove_all(f);
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

const std::string& DisallowedFile(long count) {
    static std::map<long, std::string> paths;
    std::string& path = paths[count];
    if (path.empty()) {
        path = (BenchFolder() / ("disallowed" + std::to_string(count) + ".txt")).string();
        std::string text;
        for (const std::string& keyword : KeywordsOf(count)) {
            text += keyword + "\r\n";
        }
        vz::WriteTextFile(path, text, false, false);
    }
    return path;
}

// What the start-up does with "disallowed.txt" for the popup copy: read it into a list and
// index it. The block copy only reads it, and builds its automaton on a worker thread.
void BM_LoadList(benchmark::State& state) {
    const std::string& file = DisallowedFile(state.range(0));
    for (auto _ : state) {
        vz::SiteLists lists = vz::LoadSiteLists({"", file});
        lists.disallowed.PrepareLookup();
        benchmark::DoNotOptimize(lists.disallowed.size());
        state.PauseTiming();
        lists = {};
        malloc_trim(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadList)->Arg(100000)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The block copy also gets its automaton, on a worker thread; this is that build alone.
void BM_BuildAutomaton(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(state.range(0));
    for (auto _ : state) {
        auto matcher = std::make_unique<vz::KeywordMatcher>(fixture.keywords);
        benchmark::DoNotOptimize(matcher->StateCount());
        state.PauseTiming();
        matcher.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildAutomaton)->Arg(100000)->Repetitions(5)->Unit(benchmark::kMillisecond);

// Keeps every repetition's seconds per iteration, for the medians and ratios printed at
// the end.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                const std::string name = run.run_name.function_name + "/" + run.run_name.args;
                const auto iterations = static_cast<double>(run.iterations);
                seconds[name].push_back(run.real_accumulated_time / iterations);
                cpuSeconds[name].push_back(run.cpu_accumulated_time / iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median CPU time: the code runs on one thread, and CPU time is what it costs that
    // thread. On a shared machine the wall time also counts the time spent waiting for a
    // core, which says more about the machine than about the code.
    double Median(const std::string& name) const {
        const auto found = cpuSeconds.find(name);
        if (found == cpuSeconds.end() || found->second.empty()) {
            return -1;
        }
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    std::map<std::string, std::vector<double>> seconds;
    std::map<std::string, std::vector<double>> cpuSeconds;
};

void PrintGoal(const char* what, double value, const char* unit, bool held) {
    std::printf("%-66s %10.3f %-3s %s\n", what, value, unit, held ? "ok" : "MISSED");
}

// Time and the bytes the allocator hands out for each step of loading one list: reading
// it (both copies), indexing it (the popup copy), building its automaton (the block copy,
// on a worker thread).
void PrintLoadSteps() {
    const std::string& file = DisallowedFile(100000);
    malloc_trim(0);
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    const auto mb = [](std::size_t a, std::size_t b) { return static_cast<double>(b - a) / 1e6; };
    const std::size_t m0 = mallinfo2().uordblks;
    const auto t0 = Clock::now();
    vz::SiteLists lists = vz::LoadSiteLists({"", file});
    const auto t1 = Clock::now();
    const std::size_t m1 = mallinfo2().uordblks;
    lists.disallowed.PrepareLookup();
    const auto t2 = Clock::now();
    const std::size_t m2 = mallinfo2().uordblks;
    const vz::KeywordMatcher matcher(lists.disallowed.Entries());
    const auto t3 = Clock::now();
    const std::size_t m3 = mallinfo2().uordblks;
    std::printf("\nLoading disallowed.txt of 100,000 lines, one run (wall time):\n");
    std::printf("  read into a list     %8.1f ms  %6.1f MB\n", ms(t0, t1), mb(m0, m1));
    std::printf("  popup lookup index   %8.1f ms  %6.1f MB\n", ms(t1, t2), mb(m1, m2));
    std::printf("  keyword automaton    %8.1f ms  %6.1f MB  (%zu states, %.1f MB kept)\n",
                ms(t2, t3), mb(m2, m3), matcher.StateCount(),
                static_cast<double>(matcher.MemoryBytes()) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto median = [&](const std::string& name) { return reporter.Median(name); };
    std::printf("\nMedians of the CPU time per call, and the goals:\n");
    const double keyword = median("BM_KeywordTestAutomaton/100000");
    const double keywordWalk = median("BM_KeywordTestWalk/100000");
    const double lookup = median("BM_PopupLookupIndex/100000");
    const double lookupWalk = median("BM_PopupLookupWalk/100000");
    if (keyword > 0 && keywordWalk > 0) {
        PrintGoal("keyword test, 100-char URL, 100,000 keywords (at most 3 us)", keyword * 1e6,
                  "us", keyword <= 3e-6);
        PrintGoal("  walk / automaton at 100,000 (at least 500x)", keywordWalk / keyword, "x",
                  keywordWalk / keyword >= 500);
    }
    if (lookup > 0 && lookupWalk > 0) {
        PrintGoal("popup lookup, site absent, 100,000 entries (at most 1 us)", lookup * 1e6, "us",
                  lookup <= 1e-6);
        PrintGoal("  walk / index at 100,000", lookupWalk / lookup, "x", true);
    }
    const struct {
        const char* fast;
        const char* walk;
    } pairs[] = {{"BM_KeywordTestAutomaton", "BM_KeywordTestWalk"},
                 {"BM_PopupLookupIndex", "BM_PopupLookupWalk"}};
    for (const auto& pair : pairs) {
        const std::string fast = pair.fast;
        const double small = median(fast + "/1000");
        const double large = median(fast + "/1000000");
        if (small > 0 && large > 0) {
            const std::string what = fast + ", 1,000,000 / 1,000 (flat: at most 2x)";
            PrintGoal(what.c_str(), large / small, "x", large / small <= 2);
        }
        for (const char* size : {"1000", "10000", "100000", "1000000"}) {
            const double walk = median(std::string(pair.walk) + "/" + size);
            const double quick = median(fast + "/" + size);
            if (walk > 0 && quick > 0) {
                std::printf("  %-26s at %-8s %9.3f us, walk %10.1f us, walk / new %10.1fx\n",
                            pair.fast, size, quick * 1e6, walk * 1e6, walk / quick);
            }
        }
    }
    if (reporter.cpuSeconds.count("BM_LoadList/100000")) {
        PrintLoadSteps();
    }
    benchmark::Shutdown();
    fs::remove_all(BenchFolder());
    return 0;
}

#include <benchmark/benchmark.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "downloads/HeaderLog.h"
#include "downloads/HeaderLogText.h"

// Appending header entries to the header viewer's text. An append must cost the same
// however long the log has grown, and the text must stay within the log's bound: a
// viewer left open on a kiosk for days keeps appending.

namespace {

// A response entry of the size a real page's resources give (about 700 bytes).
std::string Entry(long n) {
    return vz::ResponseEntry(
        1, "https://www.example.com/assets/scripts/bundle-" + std::to_string(n) + ".js",
        "Content-Type: application/javascript\r\nContent-Length: 48213\r\n"
        "Cache-Control: public, max-age=31536000\r\nETag: \"5f3c-1a2b3c4d\"\r\n"
        "Last-Modified: Tue, 02 Jan 2024 10:00:00 GMT\r\nServer: nginx\r\n"
        "Date: Wed, 03 Jan 2024 12:00:00 GMT\r\nVary: Accept-Encoding\r\n"
        "Access-Control-Allow-Origin: *\r\nX-Content-Type-Options: nosniff\r\n"
        "Strict-Transport-Security: max-age=63072000; includeSubDomains\r\n",
        "", "");
}

// Google Benchmark's view: the cost of one append to a log that already holds
// state.range(0) entries.
void BM_AppendToLogOf(benchmark::State& state) {
    vz::HeaderLogText text;
    for (long i = 0; i < state.range(0); ++i) {
        text.AddHeaders(Entry(i));
    }
    long n = state.range(0);
    for (auto _ : state) {
        text.AddHeaders(Entry(n++));
    }
    state.counters["kept_bytes"] = static_cast<double>(text.Log().Bytes());
}
BENCHMARK(BM_AppendToLogOf)->Arg(1000)->Arg(10000)->Arg(100000);

// The median time of a window of appends around the given count, in nanoseconds.
double MedianAppendAround(vz::HeaderLogText& text, long& appended, long target) {
    constexpr long kWindow = 201;
    while (appended < target - kWindow / 2) {
        text.AddHeaders(Entry(appended++));
    }
    std::vector<double> times;
    for (long i = 0; i < kWindow; ++i) {
        const std::string entry = Entry(appended);
        const auto start = std::chrono::steady_clock::now();
        text.AddHeaders(entry);
        const auto end = std::chrono::steady_clock::now();
        ++appended;
        times.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    std::nth_element(times.begin(), times.begin() + kWindow / 2, times.end());
    return times[kWindow / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The text buffer needs gtkmm's types, not a display.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    vz::HeaderLogText text;
    long appended = 0;
    const double at1000 = MedianAppendAround(text, appended, 1000);
    const double at100000 = MedianAppendAround(text, appended, 100000);
    const std::size_t kept = text.Log().Bytes();
    const std::size_t shown = text.Text().size();
    std::printf("append #1,000: %.0f ns, append #100,000: %.0f ns, ratio %.2f (at most 2)\n",
                at1000, at100000, at100000 / at1000);
    std::printf("kept %zu bytes in %zu entries, text %zu bytes, bound %zu bytes: %s\n", kept,
                text.Log().Entries(), shown, text.Log().Limit(),
                kept <= text.Log().Limit() && shown == kept ? "within" : "EXCEEDED");
    return 0;
}

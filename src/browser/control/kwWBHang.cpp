// Pages that keep their web process busy. The engine reports a process unresponsive only
// when it waits for an answer (to input, a navigation), so a page that hangs while nobody
// touches it would go unnoticed; the control therefore also sends each page a tiny script
// every second. When the engine's report or an unanswered script lasts longer than the
// hang time, the control ends the web process, and the crash handling shows the home page
// in the browser, which stays usable.

#include <algorithm>
#include <atomic>

#include "browser/control/kwWBPrivate.h"

namespace vz {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds; 0 leaves hanging pages alone. Set from the user-interface thread only, but
// atomic so that nobody has to know that.
std::atomic<long long> hangTimeMs{10000};

constexpr guint kProbeIntervalMs = 1000;
constexpr std::chrono::milliseconds kLongestProbeGap{2500};

struct BrowserRef {
    kwWB::Impl* impl;
    BrowserId id;
};

std::chrono::milliseconds HangTime() {
    return std::chrono::milliseconds(hangTimeMs.load());
}

std::chrono::milliseconds ProbeGap() {
    return std::clamp(HangTime() / 4, std::chrono::milliseconds(kProbeIntervalMs / 4),
                      kLongestProbeGap);
}

void EndHungProcess(Browser& b, const char* how) {
    g_printerr("vavivizodure: the page of browser %d %s for %lld ms; its web process is ended\n",
               static_cast<int>(b.id), how, hangTimeMs.load());
    b.probeOutstanding = false;
    b.hangTimer.Stop();
    b.endingHungProcess = true;
    webkit_web_view_terminate_web_process(b.view);
}

gboolean OnHangTimeout(gpointer data) {
    auto* ref = static_cast<BrowserRef*>(data);
    Safely("hang recovery", [&] {
        Browser* b = ref->impl->Find(ref->id);
        if (!b) {
            return;
        }
        // The source is over once this returns; the browser must not remove it again.
        b->hangTimer.id = 0;
        if (!webkit_web_view_get_is_web_process_responsive(b->view)) {
            EndHungProcess(*b, "was reported unresponsive");
        }
    });
    return G_SOURCE_REMOVE;
}

// The answer to a probe. The browser may be gone by now: it is looked up through the view,
// whose control link is cleared when the browser is removed.
void OnProbeAnswer(GObject* source, GAsyncResult* result, gpointer data) {
    const unsigned serial = GPOINTER_TO_UINT(data);
    auto* view = WEBKIT_WEB_VIEW(source);
    // An error (a page without scripts, a process that ended) is an answer too.
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, nullptr);
    if (value) {
        g_object_unref(value);
    }
    auto* impl = static_cast<kwWB::Impl*>(g_object_get_data(G_OBJECT(view), "vz-impl"));
    Browser* b = impl ? impl->FindByView(view) : nullptr;
    if (b && b->probeSerial == serial) {
        b->probeOutstanding = false;
    }
}

gboolean OnProbeTick(gpointer data) {
    auto* ref = static_cast<BrowserRef*>(data);
    Safely("hang probe", [&] {
        Browser* b = ref->impl->Find(ref->id);
        if (!b) {
            return;
        }
        const auto now = Clock::now();
        const bool stalled =
            now - b->lastProbeTick > std::chrono::milliseconds(3 * kProbeIntervalMs);
        b->lastProbeTick = now;
        // A view that never loaded a page has no web process to ask, and asking must not
        // start one.
        const char* uri = webkit_web_view_get_uri(b->view);
        if (HangTime().count() <= 0 || !uri || !*uri) {
            b->probeOutstanding = false;
            return;
        }
        // While a dialog or message box runs its loop the page may be waiting for it (an
        // alert, window.print()), and when this process itself was held up the answer may
        // be waiting in the queue: neither is the page's hang, and the time starts again.
        if (g_main_depth() > 1 || stalled) {
            b->probeSince = now;
            return;
        }
        // A script sent to a page that is still loading can hold up its load for good, so
        // only a page that has finished loading is probed. One that hangs while loading
        // keeps the engine waiting on it, and the engine's own report covers that.
        if (b->readyState != ready::kComplete) {
            b->probeOutstanding = false;
            b->probeSince = now;
            return;
        }
        if (b->probeOutstanding) {
            if (now - b->probeSince >= HangTime()) {
                EndHungProcess(*b, "did not answer");
            }
            return;
        }
        if (now - b->probeSince < ProbeGap()) {
            return;
        }
        b->probeOutstanding = true;
        b->probeSince = now;
        ++b->probeSerial;
        webkit_web_view_evaluate_javascript(b->view, "0", -1, kBridgeWorldName, nullptr, nullptr,
                                            OnProbeAnswer, GUINT_TO_POINTER(b->probeSerial));
    });
    return G_SOURCE_CONTINUE;
}

}  // namespace

void SetHangRecoveryTime(std::chrono::milliseconds time) {
    hangTimeMs = time.count() > 0 ? time.count() : 0;
}

void StartHangProbe(kwWB::Impl& impl, Browser& b) {
    b.lastProbeTick = Clock::now();
    b.probeTimer.id = g_timeout_add_full(G_PRIORITY_DEFAULT, kProbeIntervalMs, OnProbeTick,
                                         new BrowserRef{&impl, b.id},
                                         [](gpointer p) { delete static_cast<BrowserRef*>(p); });
}

void OnWebProcessResponsiveChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* impl = static_cast<kwWB::Impl*>(data);
    Safely("notify::is-web-process-responsive", [&] {
        Browser* b = impl->FindByView(view);
        if (!b) {
            return;
        }
        const long long ms = hangTimeMs.load();
        if (webkit_web_view_get_is_web_process_responsive(view) || ms <= 0) {
            b->hangTimer.Stop();
            return;
        }
        if (b->hangTimer.id != 0) {
            return;
        }
        b->hangTimer.id = g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(ms), OnHangTimeout, new BrowserRef{impl, b->id},
            [](gpointer p) { delete static_cast<BrowserRef*>(p); });
    });
}

}  // namespace vz

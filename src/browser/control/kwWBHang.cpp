// Pages that keep their web process busy: the engine reports the process unresponsive,
// and when that lasts longer than the hang time the control ends the process. The crash
// handling then shows the home page in the browser, which stays usable.

#include <atomic>

#include "browser/control/kwWBPrivate.h"

namespace vz {

namespace {

// Milliseconds; 0 leaves hanging pages alone. Set from the user-interface thread only, but
// atomic so that nobody has to know that.
std::atomic<long long> hangTimeMs{10000};

struct HangCheck {
    kwWB::Impl* impl;
    BrowserId id;
};

gboolean OnHangTimeout(gpointer data) {
    auto* check = static_cast<HangCheck*>(data);
    Safely("hang recovery", [&] {
        Browser* b = check->impl->Find(check->id);
        if (!b) {
            return;
        }
        // The source is over once this returns; the browser must not remove it again.
        b->hangTimer.id = 0;
        if (webkit_web_view_get_is_web_process_responsive(b->view)) {
            return;
        }
        g_printerr(
            "vavivizodure: the page of browser %d did not respond for %lld ms; its web "
            "process is ended\n",
            static_cast<int>(b->id), hangTimeMs.load());
        webkit_web_view_terminate_web_process(b->view);
    });
    return G_SOURCE_REMOVE;
}

}  // namespace

void SetHangRecoveryTime(std::chrono::milliseconds time) {
    hangTimeMs = time.count() > 0 ? time.count() : 0;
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
        b->hangTimer.id = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(ms),
                                             OnHangTimeout, new HangCheck{impl, b->id},
                                             [](gpointer p) { delete static_cast<HangCheck*>(p); });
    });
}

}  // namespace vz

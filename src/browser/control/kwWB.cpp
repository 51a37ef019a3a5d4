/*
 * Implements the browser control: each control keeps a GTK stack of WebKit views keyed by
 * BrowserId, and all controls in the process share one web context, the registered page schemes
 * and the compiled frame filter, held in process-wide globals. ConfigureEngine should run before
 * the first browser is created, because SharedWebContext reads the options only once, when it
 * builds the context. CreateBrowser gives each view a user content manager that injects the bridge
 * scripts into an isolated world. Their messages come back through OnScriptMessage, may be
 * rerouted to a related popup view, and end in Impl::OnBridgeMessage, which calls back into kwWB.
 * WaitUntil and RunScriptSync turn asynchronous engine calls into blocking ones by running the
 * main loop while they wait, so other handlers can run in the meantime.
 */
#include "browser/control/kwWB.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "browser/AddressParser.h"
#include "browser/control/EngineEnvironment.h"
#include "browser/control/kwWBPrivate.h"
#include "core/modMain.h"

namespace vz {

namespace {

// Every live control, so that a route to another control is only followed while it
// exists.
std::set<kwWB::Impl*>& LiveControls() {
    // Holds raw Impl pointers: the Impl constructor inserts and the destructor erases. Another
    // control's Impl is dereferenced only after a lookup here.
    static std::set<kwWB::Impl*> live;
    return live;
}

// Process-wide state shared by every control: the engine options, the scheme handlers keyed by
// scheme name, the single web context created on first use, and the frame-blocking filter.
struct EngineGlobals {
    EngineOptions options;
    std::map<std::string, std::function<std::string(const std::string&)>> schemes;
    GObjectPtr<WebKitWebContext> context;
    // A boxed type with its own reference count, not a GObject.
    struct FilterUnref {
        void operator()(WebKitUserContentFilter* f) const { webkit_user_content_filter_unref(f); }
    };
    std::unique_ptr<WebKitUserContentFilter, FilterUnref> noFramesFilter;
    // Set on the first compile attempt, so a failed compile is not retried for every browser;
    // NoFramesFilter then keeps returning null.
    bool noFramesFilterTried = false;
};

EngineGlobals& Globals() {
    static EngineGlobals globals;
    return globals;
}

// Serves a registered page scheme: the handler for the request's scheme gets the full URI and
// returns HTML. A null scheme or URI is treated as an empty string.
void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
    const char* scheme = webkit_uri_scheme_request_get_scheme(request);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto& schemes = Globals().schemes;
    auto it = schemes.find(scheme ? scheme : "");
    std::string html;
    if (it != schemes.end()) {
        try {
            html = it->second(uri ? uri : "");
        } catch (...) {
            // A throwing handler is reported and leaves html empty, so the request then fails as
            // not found.
            ReportCurrentException("OnSchemeRequest", OwnerKind::Module, "kwWB");
        }
    }
    // An empty result always means not found, so a handler cannot serve an empty page.
    if (html.empty()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // g_bytes_new copies the string, so the stream does not depend on html after this function
    // returns; both local references are dropped once the request is finished.
    GBytes* bytes = g_bytes_new(html.data(), html.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(html.size()),
                                     "text/html");
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Added as user-level style sheets with !important, which page styles cannot override in the
// cascade.
const char* kNoSelectionCss = "*{user-select:none!important;-webkit-user-select:none!important}";
const char* kNoScrollBarsCss =
    "html{scrollbar-width:none!important}"
    "::-webkit-scrollbar{display:none!important;width:0!important;height:0!important}";

}  // namespace

// ---- Engine set-up ---------------------------------------------------------------------

void ConfigureEngine(const EngineOptions& options) {
    // Only the fields read later take effect: the data folder and sandbox are read once, when
    // SharedWebContext first builds the context. softwareRendering is read each time
    // FillWebSettings runs. Printing is confined here, so GTK must already be initialised.
    Globals().options = options;
    ConfineUiProcessPrinting();
}

const EngineOptions& GetEngineOptions() {
    return Globals().options;
}

// The handler replaces any earlier one for the same scheme. Before the context exists it is only
// stored, and SharedWebContext registers every stored scheme when it creates the context.
void RegisterPageScheme(const std::string& scheme,
                        std::function<std::string(const std::string& uri)> handler) {
    Globals().schemes[scheme] = std::move(handler);
    if (Globals().context) {
        webkit_web_context_register_uri_scheme(Globals().context.get(), scheme.c_str(),
                                               OnSchemeRequest, nullptr, nullptr);
    }
}

// Created lazily and once; later calls return the same context, whatever the options are by then.
WebKitWebContext* SharedWebContext() {
    EngineGlobals& g = Globals();
    if (g.context) {
        return g.context.get();
    }
    WebKitWebsiteDataManager* manager = nullptr;
    // Without a data folder the website data is kept in memory only, and cookies get no file
    // either.
    if (g.options.dataFolder.empty()) {
        manager = webkit_website_data_manager_new_ephemeral();
    } else {
        // For example, the data folder /srv/kiosk gives /srv/kiosk/web-data and
        // /srv/kiosk/web-cache.
        const std::string data = (g.options.dataFolder / "web-data").string();
        const std::string cache = (g.options.dataFolder / "web-cache").string();
        manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                  "base-cache-directory", cache.c_str(), nullptr);
    }
    g.context = GObjectPtr<WebKitWebContext>::Adopt(
        webkit_web_context_new_with_website_data_manager(manager));
    // Drops the reference returned by the data manager constructor; the context keeps the manager
    // it was built with.
    g_object_unref(manager);
    WebKitWebContext* context = g.context.get();
    // A false option leaves the engine's own sandbox default in place.
    if (g.options.sandbox) {
        webkit_web_context_set_sandbox_enabled(context, TRUE);
    }
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    // Cookies persist with the rest of the website data, as a browser's do.
    if (!g.options.dataFolder.empty()) {
        WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(
            webkit_web_context_get_website_data_manager(context));
        // The cookie file sits inside the data directory, for example
        // /srv/kiosk/web-data/cookies.sqlite.
        const std::string file = (g.options.dataFolder / "web-data" / "cookies.sqlite").string();
        webkit_cookie_manager_set_persistent_storage(cookies, file.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    // Registers the schemes that were stored before the context existed.
    for (const auto& [scheme, handler] : g.schemes) {
        webkit_web_context_register_uri_scheme(context, scheme.c_str(), OnSchemeRequest, nullptr,
                                               nullptr);
    }
    return context;
}

namespace {

// The content rule that blocks every child-frame document, compiled once.
WebKitUserContentFilter* NoFramesFilter() {
    // Compiles the rule list through a filter store in a fresh temporary directory. Saving is
    // asynchronous, so the main loop runs for up to 10 seconds, and handlers of other controls may
    // run during that time.
    EngineGlobals& g = Globals();
    if (g.noFramesFilter || g.noFramesFilterTried) {
        return g.noFramesFilter.get();
    }
    g.noFramesFilterTried = true;
    // Makes a uniquely named directory under the system temporary folder; if that fails, no filter
    // is ever compiled.
    gchar* folder = g_dir_make_tmp("vz-filters-XXXXXX", nullptr);
    if (!folder) {
        return nullptr;
    }
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder);
    // Blocks every document loaded into a child frame (frames and iframes) whatever its address;
    // top-level pages are not matched.
    static const char kRules[] = R"([{"trigger":{"url-filter":".*","resource-type":["document"],)"
                                 R"("load-context":["child-frame"]},"action":{"type":"block"}}])";
    // sizeof minus one leaves out the terminating NUL. The static variant fits because kRules
    // lives for the whole program.
    GBytes* bytes = g_bytes_new_static(kRules, sizeof kRules - 1);
    struct Result {
        bool done = false;
        WebKitUserContentFilter* filter = nullptr;
    } result;
    webkit_user_content_filter_store_save(
        store, "no-frames", bytes, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* r = static_cast<Result*>(data);
            r->filter = webkit_user_content_filter_store_save_finish(
                WEBKIT_USER_CONTENT_FILTER_STORE(source), res, nullptr);
            r->done = true;
        },
        &result);
    // The save callback sets done; WaitUntil returns false after 10000 ms, and filter then stays
    // null.
    WaitUntil([&] { return result.done; }, 10000);
    g_bytes_unref(bytes);
    g_object_unref(store);
    g_free(folder);
    // If the save failed or timed out, the global stays empty and the tried flag keeps it empty.
    if (result.filter) {
        g.noFramesFilter.reset(result.filter);
    }
    return g.noFramesFilter.get();
}

}  // namespace

// ---- Synchronous helpers ---------------------------------------------------------------

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    // The deadline is in microseconds: timeoutMs 250 gives now plus 250000.
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
    // done is checked before the deadline, so a condition already met returns true even with a
    // timeout of 0.
    while (!done()) {
        if (g_get_monotonic_time() > end) {
            return false;
        }
        // Dispatches at most one pending event without blocking; when nothing was pending it
        // sleeps 0.5 ms so the loop does not spin hot.
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(500);
        }
    }
    return true;
}

// Returns the JSON text of the script's value, or nullopt when the view is null, on timeout, or
// when evaluation gives no string. For example, the script document.title on a page titled Home
// returns "\"Home\"", with the quotes. A script that throws, or whose value is undefined, also
// gives nullopt, because no string comes back.
std::optional<std::string> RunScriptSync(WebKitWebView* view, const std::string& script,
                                         bool isolated, int timeoutMs) {
    if (!view) {
        return std::nullopt;
    }
    struct State {
        bool done = false;
        std::optional<std::string> json;
    };
    // The state is shared because a late callback may run after this function has returned on
    // timeout; the heap holder is deleted only inside the callback.
    auto state = std::make_shared<State>();
    // The callback may come after a timeout; it holds its own reference to the state.
    auto* holder = new std::shared_ptr<State>(state);
    // The script is placed inside return (...), so it must be a single expression; statements fail
    // to parse and give nullopt.
    const std::string wrapped = "JSON.stringify((function(){ return (" + script + "); })())";
    webkit_web_view_evaluate_javascript(
        view, wrapped.c_str(), static_cast<gssize>(wrapped.size()),
        isolated ? kBridgeWorldName : nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* h = static_cast<std::shared_ptr<State>*>(data);
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
            if (value) {
                if (jsc_value_is_string(value)) {
                    gchar* text = jsc_value_to_string(value);
                    (*h)->json = text ? text : "";
                    g_free(text);
                }
                g_object_unref(value);
            }
            (*h)->done = true;
            delete h;
        },
        holder);
    // On timeout the evaluation is not cancelled; its callback still runs later and frees the
    // holder.
    if (!WaitUntil([&] { return state->done; }, timeoutMs)) {
        return std::nullopt;
    }
    return state->json;
}

// ---- Bridge messages -------------------------------------------------------------------

std::string BridgeMessage::String(const char* member) const {
    // Returns an empty string when the message is not an object or the member is missing,
    // undefined or null. Other values go through JavaScript string conversion, so the number 3
    // gives "3".
    if (!value_ || !jsc_value_is_object(value_)) {
        return {};
    }
    JSCValue* v = jsc_value_object_get_property(value_, member);
    std::string out;
    if (v && !jsc_value_is_undefined(v) && !jsc_value_is_null(v)) {
        gchar* s = jsc_value_to_string(v);
        out = s ? s : "";
        g_free(s);
    }
    if (v) {
        g_object_unref(v);
    }
    return out;
}

// Non-numbers and non-finite values give 0; other numbers are truncated toward zero, so 12.9 gives
// 12 and -1.5 gives -1.
long BridgeMessage::Number(const char* member) const {
    if (!value_ || !jsc_value_is_object(value_)) {
        return 0;
    }
    JSCValue* v = jsc_value_object_get_property(value_, member);
    long out = 0;
    if (v && jsc_value_is_number(v)) {
        double d = jsc_value_to_double(v);
        out = std::isfinite(d) ? static_cast<long>(d) : 0;
    }
    if (v) {
        g_object_unref(v);
    }
    return out;
}

// Uses JavaScript truthiness: a missing member, 0 or "" gives false.
bool BridgeMessage::Bool(const char* member) const {
    if (!value_ || !jsc_value_is_object(value_)) {
        return false;
    }
    JSCValue* v = jsc_value_object_get_property(value_, member);
    bool out = v && jsc_value_to_boolean(v);
    if (v) {
        g_object_unref(v);
    }
    return out;
}

// The program's own page script: reports script errors of the page, the element under a
// right click (the engine's hit test has no alt text and no parent), and which frame has
// the focus. It runs in an isolated world, so the page can neither see nor disturb it.
const char* BridgeCoreScript() {
    // The script installs itself once per window, using a flag on window. It posts four message
    // types, each tagged with the frame address: scriptError for uncaught errors and rejections,
    // skipping failed loads of element resources; contextElement for the right-clicked element and
    // its parent; blockedNavigation for file: links and form targets, which it cancels; and
    // frameFocus. Its listeners run in the capture phase, before the page's own handlers.
    return R"JS(
(function () {
  if (window.__vzBridgeCore) { return; }
  window.__vzBridgeCore = true;
  var post = function (message) {
    if (!message.frame) { message.frame = String(location.href); }
    try { window.webkit.messageHandlers.vzbridge.postMessage(message); } catch (e) {}
  };
  window.addEventListener('error', function (e) {
    if (!e || e.target !== window && e.target && e.target.nodeType === 1) { return; }
    post({ type: 'scriptError', line: e.lineno || 0, column: e.colno || 0,
           message: String(e.message || 'Script error'), url: String(e.filename || location.href) });
  }, true);
  window.addEventListener('unhandledrejection', function (e) {
    var reason = e && e.reason;
    post({ type: 'scriptError', line: 0, column: 0,
           message: 'Uncaught (in promise) ' + String(reason && reason.message || reason),
           url: String(location.href) });
  }, true);
  var text = function (el) {
    if (!el) { return ''; }
    var t = el.outerText !== undefined ? el.outerText : el.innerText;
    return String(t || el.textContent || '');
  };
  window.addEventListener('contextmenu', function (e) {
    var el = e.target && e.target.nodeType === 1 ? e.target : (e.target && e.target.parentElement);
    if (!el) { return; }
    var parent = el.parentElement;
    post({ type: 'contextElement', frame: String(location.href),
           tagName: String(el.tagName || '').toLowerCase(),
           href: String(el.href || ''), src: String(el.src || el.currentSrc || ''),
           alt: String(el.alt || ''), outerText: text(el), id: String(el.id || ''),
           hasParent: !!parent,
           parentTagName: parent ? String(parent.tagName || '').toLowerCase() : '',
           parentHref: parent ? String(parent.href || '') : '',
           parentOuterText: parent ? text(parent) : '' });
  }, true);
  // The engine refuses links from web pages to local files inside the page, before the
  // program is asked; such a click is reported so that the program's check sees it too.
  var local = function (url) { return /^file:/i.test(String(url || '')); };
  document.addEventListener('click', function (e) {
    var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    if (a && local(a.href)) {
      e.preventDefault();
      post({ type: 'blockedNavigation', url: String(a.href) });
    }
  }, true);
  document.addEventListener('submit', function (e) {
    var f = e.target;
    if (f && local(f.action)) {
      e.preventDefault();
      post({ type: 'blockedNavigation', url: String(f.action) });
    }
  }, true);
  window.addEventListener('focus', function () {
    post({ type: 'frameFocus', frame: String(location.href), top: window === window.top });
  }, true);
})();
)JS";
}

// ---- Impl ------------------------------------------------------------------------------

kwWB::Impl::Impl(kwWB* owner) : self(owner) {
    // Joins the live set first, so routes can reach this control from the start. The stack is
    // sunk, so the Impl owns a reference of its own whatever container it is placed in.
    LiveControls().insert(this);
    stack = GTK_WIDGET(g_object_ref_sink(gtk_stack_new()));
    // With no transition, switching the front browser shows the new view at once.
    gtk_stack_set_transition_type(GTK_STACK(stack), GTK_STACK_TRANSITION_TYPE_NONE);
    gtk_widget_set_hexpand(stack, TRUE);
    gtk_widget_set_vexpand(stack, TRUE);
    gtk_widget_show(stack);
    // One settings object shared by all views of this control, so updating it changes them all;
    // only a view whose scripts were stopped gets a separate object.
    webSettings = GObjectPtr<WebKitSettings>::Adopt(webkit_settings_new());
    ConnectControlSignals(this);
    // No browsers exist yet, so this only fills the shared settings from the default
    // BrowserSettings.
    ApplySettingsToEngine();
}

// Teardown order matters: leaving the live set first stops other controls from routing messages
// here. Handlers that pass this as data are disconnected before the browsers and the stack go
// away.
kwWB::Impl::~Impl() {
    LiveControls().erase(this);
    g_signal_handlers_disconnect_by_data(SharedWebContext(), this);
    if (hookedToplevel && toplevelKeyHandler) {
        g_signal_handler_disconnect(hookedToplevel, toplevelKeyHandler);
        g_object_remove_weak_pointer(G_OBJECT(hookedToplevel),
                                     reinterpret_cast<gpointer*>(&hookedToplevel));
    }
    g_signal_handlers_disconnect_by_data(stack, this);
    for (auto& [id, record] : downloads) {
        for (gulong h : record->handlers) {
            g_signal_handler_disconnect(record->download.get(), h);
        }
        record->handlers.clear();
    }
    // Ids are copied out first because DestroyBrowser erases entries from browsers, which would
    // invalidate a loop over the map.
    std::vector<BrowserId> ids;
    for (const auto& [id, b] : browsers) {
        ids.push_back(id);
    }
    for (BrowserId id : ids) {
        DestroyBrowser(id);
    }
    // Destroys the widget tree, then drops the reference taken by the sink in the constructor.
    gtk_widget_destroy(stack);
    g_object_unref(stack);
}

// Returns null for unknown ids; every public method checks this, so a stale id is a no-op.
Browser* kwWB::Impl::Find(BrowserId id) const {
    auto it = browsers.find(id);
    return it == browsers.end() ? nullptr : it->second.get();
}

// Linear search over the browsers, matching on the view pointer.
Browser* kwWB::Impl::FindByView(WebKitWebView* view) const {
    for (const auto& [id, b] : browsers) {
        if (b->view == view) {
            return b.get();
        }
    }
    return nullptr;
}

namespace {

// The engine settings of a control's browsers, from the control's settings.
void FillWebSettings(WebKitSettings* s, const BrowserSettings& settings) {
    // Maps download flags to engine settings. For example, kImages plus kVideos gives images,
    // media and media source on, with web audio off. kNoScripts turns off only page scripts:
    // enable-javascript stays on, so the bridge scripts and RunScriptSync keep working.
    const std::uint32_t dl = settings.downloadFlags;
    const bool images = (dl & dlflag::kImages) != 0;
    const bool videos = (dl & dlflag::kVideos) != 0;
    const bool sounds = (dl & dlflag::kBackgroundSounds) != 0;
    g_object_set(
        s,
        // Page scripts follow the option; the program's own scripts always run.
        "enable-javascript", TRUE, "enable-javascript-markup",
        (dl & dlflag::kNoScripts) ? FALSE : TRUE, "auto-load-images", images ? TRUE : FALSE,
        "enable-media", (videos || sounds) ? TRUE : FALSE, "enable-webaudio", sounds ? TRUE : FALSE,
        "enable-mediasource", videos ? TRUE : FALSE, "enable-media-stream", FALSE, "enable-webrtc",
        FALSE, "enable-developer-extras", FALSE, "enable-write-console-messages-to-stdout", FALSE,
        "javascript-can-open-windows-automatically", TRUE, "javascript-can-access-clipboard", FALSE,
        "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
        "enable-fullscreen", TRUE, nullptr);
    // When the option is set, GPU compositing is turned off for these views.
    if (GetEngineOptions().softwareRendering) {
        webkit_settings_set_hardware_acceleration_policy(s,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

}  // namespace

// The shared settings object is updated in place for every view. Style sheets and filters belong
// to each view's user content manager, so they are reapplied to each browser.
void kwWB::Impl::ApplySettingsToEngine() {
    FillWebSettings(webSettings.get(), settings);
    for (auto& [id, b] : browsers) {
        ApplyContentRules(*b);
    }
}

// Removes all sheets and filters before adding any, so clearing a flag removes its rule and
// repeated calls do not stack duplicates.
void kwWB::Impl::ApplyContentRules(Browser& b) {
    WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(b.view);
    webkit_user_content_manager_remove_all_style_sheets(ucm);
    auto addSheet = [&](const char* css) {
        WebKitUserStyleSheet* sheet =
            webkit_user_style_sheet_new(css, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(ucm, sheet);
        webkit_user_style_sheet_unref(sheet);
    };
    if (settings.uiFlags & uiflag::kNoTextSelection) {
        addSheet(kNoSelectionCss);
    }
    if (settings.uiFlags & uiflag::kNoScrollBars) {
        addSheet(kNoScrollBarsCss);
    }
    webkit_user_content_manager_remove_all_filters(ucm);
    if (settings.downloadFlags & dlflag::kNoFrames) {
        // The first call may run the main loop while the filter compiles. If compiling failed,
        // frames are not blocked.
        if (WebKitUserContentFilter* filter = NoFramesFilter()) {
            webkit_user_content_manager_add_filter(ucm, filter);
        }
    }
}

namespace {

// A page opened as a new window runs with the user content of the page that opened it
// (the engine shares it between related views), so its messages arrive at the opener's
// browser. The frame address tells them apart: a message from a frame showing what one of
// the opener's new windows shows belongs to that window.
void RouteToRelatedView(kwWB::Impl*& impl, Browser*& b, const std::string& frameUrl) {
    // Rewrites impl and b in place; they stay unchanged when the frame address is empty, equals
    // this view's address, or the browser has no related views. For example, if the opener shows
    // a.html and its popup shows b.html, a message from frame b.html goes to the popup. Entries of
    // destroyed controls are skipped, and a candidate must still have been created with this view
    // as its opener.
    if (frameUrl.empty()) {
        return;
    }
    const char* own = webkit_web_view_get_uri(b->view);
    if (own && frameUrl == own) {
        return;
    }
    auto it = impl->relatedViews.find(b->id);
    if (it == impl->relatedViews.end()) {
        return;
    }
    for (const auto& r : it->second) {
        if (!LiveControls().count(r.impl)) {
            continue;
        }
        Browser* other = r.impl->Find(r.id);
        const char* uri = other ? webkit_web_view_get_uri(other->view) : nullptr;
        if (uri && frameUrl == uri && other->relatedTo == b->view) {
            impl = r.impl;
            b = other;
            return;
        }
    }
}

// Heap-allocated for each browser's message handler and freed by the destroy notify when that
// handler is disconnected.
struct MessageTarget {
    kwWB::Impl* impl;
    BrowserId id;
};

// The browser is looked up again by id, so a message arriving after its browser was destroyed or
// replaced is dropped.
void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* target = static_cast<MessageTarget*>(data);
    Safely("script-message-received", [&] {
        Browser* b = target->impl->Find(target->id);
        if (!b) {
            return;
        }
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        GObjectPtr<JSCValue> parsed;
        // A message posted as a JSON string is parsed into an object. Anything that is still not
        // an object, including JSON that does not parse, is ignored.
        if (jsc_value_is_string(value)) {
            gchar* text = jsc_value_to_string(value);
            parsed = GObjectPtr<JSCValue>::Adopt(
                jsc_value_new_from_json(jsc_value_get_context(value), text));
            g_free(text);
            value = parsed.get();
        }
        if (!value || !jsc_value_is_object(value)) {
            return;
        }
        BridgeMessage message(value);
        kwWB::Impl* impl = target->impl;
        RouteToRelatedView(impl, b, message.String("frame"));
        impl->OnBridgeMessage(*b, message.String("type"), message);
    });
}

}  // namespace

void kwWB::Impl::OnBridgeMessage(Browser& b, const std::string& type,
                                 const BridgeMessage& message) {
    if (type == "scriptError") {
        // Silent browsing shows no script errors, as it shows no other dialog.
        if (settings.silent) {
            return;
        }
        // Stays true unless the OnShowScriptError handler sets it to false, which asks for the
        // page's scripts to stop.
        bool continueRunning = true;
        self->OnShowScriptError(b.id, message.Number("line"), message.Number("column"), 0,
                                message.String("message"), message.String("url"), continueRunning);
        // Happens once per page: scriptsStopped prevents a reload loop if the reloaded page
        // reports errors again. The address is recorded together with the flag.
        if (!continueRunning && !b.scriptsStopped) {
            // The engine cannot halt a running page's scripts, so the page is shown again
            // without them; the program's own scripts keep running. The next page gets the
            // control's settings back.
            GObjectPtr<WebKitSettings> own =
                GObjectPtr<WebKitSettings>::Adopt(webkit_settings_new());
            FillWebSettings(own.get(), settings);
            webkit_settings_set_enable_javascript_markup(own.get(), FALSE);
            const char* uri = webkit_web_view_get_uri(b.view);
            b.scriptsStopped = true;
            b.scriptsStoppedUrl = uri ? uri : "";
            webkit_web_view_set_settings(b.view, own.get());
            webkit_web_view_reload(b.view);
        }
    } else if (type == "contextElement") {
        // Overwritten on every right click, so it always describes the latest contextmenu event.
        ContextElement& e = b.lastContextElement;
        e.tagName = message.String("tagName");
        e.href = message.String("href");
        e.src = message.String("src");
        e.alt = message.String("alt");
        e.outerText = message.String("outerText");
        e.id = message.String("id");
        e.hasParent = message.Bool("hasParent");
        e.parentTagName = message.String("parentTagName");
        e.parentHref = message.String("parentHref");
        e.parentOuterText = message.String("parentOuterText");
    } else if (type == "blockedNavigation") {
        // The engine would not load it anyway; the check decides what happens instead.
        bool cancel = false;
        // The value of cancel is not read, because the page script has already prevented the
        // navigation.
        self->BeforeNavigate2(b.id, message.String("url"), true, cancel);
    } else if (type == "frameFocus") {
        // Focus in the top window stores an empty string, so an empty activeFrameUrl means the
        // main frame.
        b.activeFrameUrl = message.Bool("top") ? std::string() : message.String("frame");
    }
}

// Destroys any browser with this id first. The message handler and both scripts are registered in
// the bridge world and injected into every frame at document start, before page scripts run.
Browser* kwWB::Impl::CreateBrowser(BrowserId id, WebKitWebView* relatedTo) {
    // A new window directed into an existing browser replaces its view under the same id.
    const bool wasFront = front == id;
    DestroyBrowser(id);
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_in_world(ucm, kBridgeHandlerName,
                                                                         kBridgeWorldName);
    for (const char* source : {BridgeCoreScript(), FindScript()}) {
        WebKitUserScript* script = webkit_user_script_new_for_world(
            source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorldName, nullptr, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }
    // Freed by the destroy notify below when the signal is disconnected.
    auto* target = new MessageTarget{this, id};
    g_signal_connect_data(
        ucm, std::string("script-message-received::").append(kBridgeHandlerName).c_str(),
        G_CALLBACK(OnScriptMessage), target,
        [](gpointer p, GClosure*) { delete static_cast<MessageTarget*>(p); }, GConnectFlags(0));

    GtkWidget* widget = nullptr;
    // A view related to another one gets its web context from that view, so the shared context is
    // passed only to views without one.
    if (relatedTo) {
        widget =
            GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relatedTo, "settings",
                                    webSettings.get(), "user-content-manager", ucm, nullptr));
    } else {
        widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedWebContext(),
                                         "settings", webSettings.get(), "user-content-manager", ucm,
                                         nullptr));
    }
    g_object_unref(ucm);  // the view holds it
    auto browser = std::make_unique<Browser>();
    browser->id = id;
    browser->view = WEBKIT_WEB_VIEW(widget);
    // The new view is a floating widget; sinking it here gives the Browser a reference of its own,
    // separate from the one the stack takes when the view is added.
    browser->viewRef = GObjectPtr<WebKitWebView>::RefSink(browser->view);
    Browser* b = browser.get();
    // Stored in the map before ConnectView, so Find already returns it for any handler that runs
    // during set-up.
    browsers[id] = std::move(browser);
    ConnectView(*b);
    gtk_widget_show(widget);
    gtk_stack_add_named(GTK_STACK(stack), widget, std::to_string(id).c_str());
    // The first browser becomes the front one, and a replacement keeps the front position of the
    // browser it replaced.
    if (front == 0 || wasFront) {
        front = id;
        gtk_stack_set_visible_child(GTK_STACK(stack), widget);
    }
    // The shared engine settings are already in place; the new view needs its rules.
    ApplyContentRules(*b);
    return b;
}

// The entry is moved out of the map before teardown, so Find no longer returns it while views are
// stopped and removed. An unknown id does nothing.
void kwWB::Impl::DestroyBrowser(BrowserId id) {
    auto it = browsers.find(id);
    if (it == browsers.end()) {
        return;
    }
    std::unique_ptr<Browser> b = std::move(it->second);
    browsers.erase(it);
    // The window holding the control may have destroyed the view already, which drops
    // its handlers.
    for (gulong h : b->handlers) {
        // Checks each handler first, because disconnecting one that is no longer connected would
        // raise a GLib warning.
        if (g_signal_handler_is_connected(b->view, h)) {
            g_signal_handler_disconnect(b->view, h);
        }
    }
    // Clears the view's "vz-impl" data pointer before the view can outlive this browser.
    g_object_set_data(G_OBJECT(b->view), "vz-impl", nullptr);
    webkit_web_view_stop_loading(b->view);
    gtk_container_remove(GTK_CONTAINER(stack), GTK_WIDGET(b->view));
    if (front == id) {
        // The new front is the first remaining entry, or 0 when none are left.
        front = browsers.empty() ? 0 : browsers.begin()->first;
        if (Browser* f = Find(front)) {
            gtk_stack_set_visible_child(GTK_STACK(stack), GTK_WIDGET(f->view));
        }
    }
    // viewRef drops the last reference here.
}

// ---- kwWB ------------------------------------------------------------------------------

kwWB::kwWB() : impl_(std::make_unique<Impl>(this)) {}

// Destroying impl_ runs Impl's destructor, which destroys every browser.
kwWB::~kwWB() = default;

// The stack that holds all views; the Impl keeps its own reference to it until it is destroyed.
GtkWidget* kwWB::Widget() const {
    return impl_->stack;
}

// Ids run from 1 to 32767. For example, lastId 5 tries 6, then 7 if 6 is taken, and lastId 32767
// wraps to 1. lastId advances even past taken ids, and 0 is returned only after all 32767
// candidates are found in use.
BrowserId kwWB::AddBrowser() {
    // Ids count up and are reused only after the whole 16-bit range has been handed out,
    // so a stale id never names a newer browser by accident.
    BrowserId id = 0;
    for (int attempt = 0; attempt < 32767; ++attempt) {
        BrowserId candidate = static_cast<BrowserId>(impl_->lastId % 32767 + 1);
        impl_->lastId = candidate;
        if (!impl_->Find(candidate)) {
            id = candidate;
            break;
        }
    }
    if (id <= 0) {
        return 0;
    }
    Browser* b = impl_->CreateBrowser(id, nullptr);
    if (!b) {
        return 0;
    }
    // Without a start address the new view stays empty.
    if (!impl_->settings.startAddress.empty()) {
        Navigate(id, impl_->settings.startAddress);
    }
    return id;
}

// Returns false only for an unknown id.
bool kwWB::RemoveBrowser(BrowserId id) {
    if (!impl_->Find(id)) {
        return false;
    }
    impl_->DestroyBrowser(id);
    return true;
}

int kwWB::BrowserCount() const {
    return static_cast<int>(impl_->browsers.size());
}

std::vector<BrowserId> kwWB::BrowserIds() const {
    std::vector<BrowserId> ids;
    for (const auto& [id, b] : impl_->browsers) {
        ids.push_back(id);
    }
    return ids;
}

void kwWB::BringToFront(BrowserId id) {
    if (Browser* b = impl_->Find(id)) {
        impl_->front = id;
        gtk_stack_set_visible_child(GTK_STACK(impl_->stack), GTK_WIDGET(b->view));
    }
}

BrowserId kwWB::FrontBrowser() const {
    return impl_->front;
}

void kwWB::SetFocus(BrowserId id) {
    if (Browser* b = impl_->Find(id)) {
        gtk_widget_grab_focus(GTK_WIDGET(b->view));
    }
}

void kwWB::ApplySettings(const BrowserSettings& settings) {
    impl_->settings = settings;
    impl_->ApplySettingsToEngine();
}

const BrowserSettings& kwWB::Settings() const {
    return impl_->settings;
}

// Inside engine callbacks the load goes through LoadLater instead of starting a new load from
// within the callback. An unknown id is ignored.
void kwWB::Navigate(BrowserId id, const std::string& address) {
    if (Browser* b = impl_->Find(id)) {
        if (impl_->callbackDepth > 0) {
            LoadLater(b->view, address);
        } else {
            webkit_web_view_load_uri(b->view, address.c_str());
        }
    }
}

// Typed text goes through FixUpTypedAddress before the normal Navigate path.
void kwWB::NavigateTyped(BrowserId id, const std::string& address) {
    Navigate(id, FixUpTypedAddress(address));
}

void kwWB::Stop(BrowserId id) {
    // Inside the engine's navigation callbacks the request being decided is refused by
    // the decision itself; stopping there would cut into the engine's own handling.
    if (impl_->callbackDepth > 0) {
        return;
    }
    if (Browser* b = impl_->Find(id)) {
        webkit_web_view_stop_loading(b->view);
    }
}

void kwWB::Refresh(BrowserId id) {
    if (Browser* b = impl_->Find(id)) {
        webkit_web_view_reload(b->view);
    }
}

// Only level 3 bypasses the cache; every other level, including 0, does a normal reload.
void kwWB::Refresh2(BrowserId id, int level) {
    if (Browser* b = impl_->Find(id)) {
        if (level == 3) {
            webkit_web_view_reload_bypass_cache(b->view);
        } else {
            webkit_web_view_reload(b->view);
        }
    }
}

void kwWB::GoBack(BrowserId id) {
    if (Browser* b = impl_->Find(id)) {
        webkit_web_view_go_back(b->view);
    }
}

void kwWB::GoForward(BrowserId id) {
    if (Browser* b = impl_->Find(id)) {
        webkit_web_view_go_forward(b->view);
    }
}

// Falls back in order: the control's start address, then the engine's home address, then
// about:blank when both are empty.
void kwWB::GoHome(BrowserId id) {
    const std::string& start = impl_->settings.startAddress;
    const std::string& home = GetEngineOptions().homeAddress;
    Navigate(id, !start.empty() ? start : (!home.empty() ? home : "about:blank"));
}

// An empty base URL passes null, so relative links in the HTML have no base address.
void kwWB::LoadHtml(BrowserId id, const std::string& html, const std::string& baseUrl) {
    if (Browser* b = impl_->Find(id)) {
        webkit_web_view_load_html(b->view, html.c_str(),
                                  baseUrl.empty() ? nullptr : baseUrl.c_str());
    }
}

// Returns an empty string for an unknown id or a view that has not loaded anything yet.
std::string kwWB::LocationURL(BrowserId id) const {
    Browser* b = impl_->Find(id);
    const char* uri = b ? webkit_web_view_get_uri(b->view) : nullptr;
    return uri ? uri : "";
}

// Uses the page title, and falls back to the address when the title is null or empty.
std::string kwWB::LocationName(BrowserId id) const {
    Browser* b = impl_->Find(id);
    if (!b) {
        return {};
    }
    const char* title = webkit_web_view_get_title(b->view);
    if (title && *title) {
        return title;
    }
    return LocationURL(id);
}

std::string kwWB::DocumentTitle(BrowserId id) const {
    Browser* b = impl_->Find(id);
    const char* title = b ? webkit_web_view_get_title(b->view) : nullptr;
    return title ? title : "";
}

// An unknown id reports kUninitialized.
int kwWB::ReadyState(BrowserId id) const {
    Browser* b = impl_->Find(id);
    return b ? b->readyState : ready::kUninitialized;
}

// This and the following editing commands act on the view's current selection or focused field; an
// unknown id does nothing.
void kwWB::SelectAll(BrowserId id) {
    if (Browser* b = impl_->Find(id)) {
        webkit_web_view_execute_editing_command(b->view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
    }
}

void kwWB::Paste(BrowserId id) {
    if (Browser* b = impl_->Find(id)) {
        webkit_web_view_execute_editing_command(b->view, WEBKIT_EDITING_COMMAND_PASTE);
    }
}

void kwWB::Copy(BrowserId id) {
    if (Browser* b = impl_->Find(id)) {
        webkit_web_view_execute_editing_command(b->view, WEBKIT_EDITING_COMMAND_COPY);
    }
}

void kwWB::Cut(BrowserId id) {
    if (Browser* b = impl_->Find(id)) {
        webkit_web_view_execute_editing_command(b->view, WEBKIT_EDITING_COMMAND_CUT);
    }
}

void kwWB::EnableHeaderEvents(bool on) {
    impl_->headerEvents = on;
}

}  // namespace vz

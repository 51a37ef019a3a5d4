#include "browser/control/kwWB.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "browser/AddressParser.h"
#include "browser/control/kwWBPrivate.h"
#include "core/modMain.h"
#include "downloads/StatusTexts.h"

namespace vz {

namespace {


// Every live control, so that a route to another control is only followed while it
// exists.
std::set<kwWB::Impl*>& LiveControls() {
    static std::set<kwWB::Impl*> live;
    return live;
}

struct EngineGlobals {
    EngineOptions options;
    std::map<std::string, std::function<std::string(const std::string&)>> schemes;
    GObjectPtr<WebKitWebContext> context;
    // A boxed type with its own reference count, not a GObject.
    struct FilterUnref {
        void operator()(WebKitUserContentFilter* f) const { webkit_user_content_filter_unref(f); }
    };
    std::unique_ptr<WebKitUserContentFilter, FilterUnref> noFramesFilter;
    bool noFramesFilterTried = false;
};

EngineGlobals& Globals() {
    static EngineGlobals globals;
    return globals;
}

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
            ReportCurrentException("OnSchemeRequest", OwnerKind::Module, "kwWB");
        }
    }
    if (html.empty()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GBytes* bytes = g_bytes_new(html.data(), html.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(html.size()),
                                     "text/html");
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Windows virtual-key code of a GDK key value, 0 for keys without one.
long VirtualKeyOf(guint keyval) {
    guint upper = gdk_keyval_to_upper(keyval);
    if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) {
        return static_cast<long>(upper - GDK_KEY_A + 'A');
    }
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
        return static_cast<long>(keyval - GDK_KEY_0 + '0');
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) {
        return static_cast<long>(keyval - GDK_KEY_F1 + 0x70);
    }
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) {
        return static_cast<long>(keyval - GDK_KEY_KP_0 + 0x60);
    }
    switch (keyval) {
        case GDK_KEY_BackSpace: return 0x08;
        case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return 0x09;
        case GDK_KEY_Return: case GDK_KEY_KP_Enter: return 0x0D;
        case GDK_KEY_Escape: return 0x1B;
        case GDK_KEY_space: return 0x20;
        case GDK_KEY_Page_Up: return 0x21;
        case GDK_KEY_Page_Down: return 0x22;
        case GDK_KEY_End: return 0x23;
        case GDK_KEY_Home: return 0x24;
        case GDK_KEY_Left: return 0x25;
        case GDK_KEY_Up: return 0x26;
        case GDK_KEY_Right: return 0x27;
        case GDK_KEY_Down: return 0x28;
        case GDK_KEY_Insert: return 0x2D;
        case GDK_KEY_Delete: return 0x2E;
        case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return 0x10;
        case GDK_KEY_Control_L: case GDK_KEY_Control_R: return 0x11;
        case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: return 0x12;
        case GDK_KEY_plus: case GDK_KEY_equal: return 0xBB;
        case GDK_KEY_minus: return 0xBD;
        default: return 0;
    }
}

std::string HeadersText(SoupMessageHeaders* headers) {
    std::string text;
    if (!headers) {
        return text;
    }
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
        text += name;
        text += ": ";
        text += value;
        text += "\r\n";
    }
    return text;
}

// The HRESULT a failed load reports when it has no HTTP status.
long FailureCode(const GError* error) {
    constexpr long kCannotConnect = static_cast<std::int32_t>(0x800C0004);
    constexpr long kNotFound = static_cast<std::int32_t>(0x800C0005);
    constexpr long kTimeout = static_cast<std::int32_t>(0x800C000B);
    constexpr long kUnknownProtocol = static_cast<std::int32_t>(0x800C000D);
    constexpr long kSecurity = static_cast<std::int32_t>(0x800C000E);
    constexpr long kDownloadFailure = static_cast<std::int32_t>(0x800C0008);
    if (!error) {
        return kDownloadFailure;
    }
    if (error->domain == G_RESOLVER_ERROR) {
        return kNotFound;
    }
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE:
                return kCannotConnect;
            case G_IO_ERROR_TIMED_OUT:
                return kTimeout;
            default:
                break;
        }
    }
    if (error->domain == G_TLS_ERROR) {
        return kSecurity;
    }
    if (error->domain == WEBKIT_NETWORK_ERROR &&
        error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) {
        return kUnknownProtocol;
    }
    if (error->domain == WEBKIT_POLICY_ERROR &&
        error->code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) {
        return kUnknownProtocol;
    }
    // libsoup reports refused connections through its own domain in some versions.
    if (error->message && strstr(error->message, "refused")) {
        return kCannotConnect;
    }
    return kDownloadFailure;
}

// The WinINet code of the worst TLS problem, for the HTTPS-problem event.
long TlsProblemCode(GTlsCertificateFlags flags) {
    if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) {
        return 12038;  // common name incorrect
    }
    if (flags & (G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_NOT_ACTIVATED)) {
        return 12037;  // date invalid
    }
    if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) {
        return 12045;  // invalid certificate authority
    }
    if (flags & G_TLS_CERTIFICATE_REVOKED) {
        return 12170;  // revoked
    }
    return 12055;  // the certificate contains errors
}

std::string ErrorPageHtml(const std::string& url, long code) {
    auto escape = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            switch (c) {
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '&': out += "&amp;"; break;
                case '"': out += "&quot;"; break;
                default: out += c;
            }
        }
        return out;
    };
    return "<html><head><title>This page cannot be displayed</title></head><body>"
           "<h1>This page cannot be displayed</h1><p>" +
           escape(url) + "</p><p>" + escape(StatusCodeText(code)) + "</p></body></html>";
}

const char* kNoSelectionCss =
    "*{user-select:none!important;-webkit-user-select:none!important}";
const char* kNoScrollBarsCss =
    "html{scrollbar-width:none!important}"
    "::-webkit-scrollbar{display:none!important;width:0!important;height:0!important}";

}  // namespace

// ---- Engine set-up ---------------------------------------------------------------------

void ConfigureEngine(const EngineOptions& options) { Globals().options = options; }

const EngineOptions& GetEngineOptions() { return Globals().options; }

void RegisterPageScheme(const std::string& scheme,
                        std::function<std::string(const std::string& uri)> handler) {
    Globals().schemes[scheme] = std::move(handler);
    if (Globals().context) {
        webkit_web_context_register_uri_scheme(Globals().context.get(), scheme.c_str(),
                                               OnSchemeRequest, nullptr, nullptr);
    }
}

WebKitWebContext* SharedWebContext() {
    EngineGlobals& g = Globals();
    if (g.context) {
        return g.context.get();
    }
    WebKitWebsiteDataManager* manager = nullptr;
    if (g.options.dataFolder.empty()) {
        manager = webkit_website_data_manager_new_ephemeral();
    } else {
        const std::string data = (g.options.dataFolder / "web-data").string();
        const std::string cache = (g.options.dataFolder / "web-cache").string();
        manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                  "base-cache-directory", cache.c_str(),
                                                  nullptr);
    }
    g.context = GObjectPtr<WebKitWebContext>::Adopt(
        webkit_web_context_new_with_website_data_manager(manager));
    g_object_unref(manager);
    WebKitWebContext* context = g.context.get();
    if (g.options.sandbox) {
        webkit_web_context_set_sandbox_enabled(context, TRUE);
    }
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    // Cookies persist with the rest of the website data, as a browser's do.
    if (!g.options.dataFolder.empty()) {
        WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(
            webkit_web_context_get_website_data_manager(context));
        const std::string file = (g.options.dataFolder / "web-data" / "cookies.sqlite").string();
        webkit_cookie_manager_set_persistent_storage(cookies, file.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    for (const auto& [scheme, handler] : g.schemes) {
        webkit_web_context_register_uri_scheme(context, scheme.c_str(), OnSchemeRequest, nullptr,
                                               nullptr);
    }
    return context;
}

namespace {

// The content rule that blocks every child-frame document, compiled once.
WebKitUserContentFilter* NoFramesFilter() {
    EngineGlobals& g = Globals();
    if (g.noFramesFilter || g.noFramesFilterTried) {
        return g.noFramesFilter.get();
    }
    g.noFramesFilterTried = true;
    gchar* folder = g_dir_make_tmp("vz-filters-XXXXXX", nullptr);
    if (!folder) {
        return nullptr;
    }
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder);
    static const char kRules[] =
        R"([{"trigger":{"url-filter":".*","resource-type":["document"],)"
        R"("load-context":["child-frame"]},"action":{"type":"block"}}])";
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
    WaitUntil([&] { return result.done; }, 10000);
    g_bytes_unref(bytes);
    g_object_unref(store);
    g_free(folder);
    if (result.filter) {
        g.noFramesFilter.reset(result.filter);
    }
    return g.noFramesFilter.get();
}

}  // namespace

// ---- Synchronous helpers ---------------------------------------------------------------

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
    while (!done()) {
        if (g_get_monotonic_time() > end) {
            return false;
        }
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(500);
        }
    }
    return true;
}

std::optional<std::string> RunScriptSync(WebKitWebView* view, const std::string& script,
                                         bool isolated, int timeoutMs) {
    if (!view) {
        return std::nullopt;
    }
    struct State {
        bool done = false;
        std::optional<std::string> json;
    };
    auto state = std::make_shared<State>();
    // The callback may come after a timeout; it holds its own reference to the state.
    auto* holder = new std::shared_ptr<State>(state);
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
    if (!WaitUntil([&] { return state->done; }, timeoutMs)) {
        return std::nullopt;
    }
    return state->json;
}

// ---- Bridge messages -------------------------------------------------------------------

std::string BridgeMessage::String(const char* member) const {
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

namespace {

// Everything a C callback needs to find its way back.
kwWB::Impl* ImplOf(gpointer data) { return static_cast<kwWB::Impl*>(data); }

Browser* BrowserOf(kwWB::Impl* impl, WebKitWebView* view) { return impl->FindByView(view); }

void OnDownloadStartedCb(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    Safely("download-started", [&] { OnDownloadStarted(*ImplOf(data), download); });
}

gboolean OnToplevelKeyPress(GtkWidget* toplevel, GdkEventKey* event, gpointer data);

void OnHierarchyChanged(GtkWidget* widget, GtkWidget*, gpointer data) {
    auto* impl = ImplOf(data);
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    if (!gtk_widget_is_toplevel(toplevel)) {
        toplevel = nullptr;
    }
    if (toplevel == impl->hookedToplevel) {
        return;
    }
    if (impl->hookedToplevel && impl->toplevelKeyHandler) {
        g_signal_handler_disconnect(impl->hookedToplevel, impl->toplevelKeyHandler);
        g_object_remove_weak_pointer(G_OBJECT(impl->hookedToplevel),
                                     reinterpret_cast<gpointer*>(&impl->hookedToplevel));
    }
    impl->hookedToplevel = toplevel;
    impl->toplevelKeyHandler = 0;
    if (toplevel) {
        g_object_add_weak_pointer(G_OBJECT(toplevel),
                                  reinterpret_cast<gpointer*>(&impl->hookedToplevel));
        impl->toplevelKeyHandler =
            g_signal_connect(toplevel, "key-press-event", G_CALLBACK(OnToplevelKeyPress), impl);
    }
}

}  // namespace

kwWB::Impl::Impl(kwWB* owner) : self(owner) {
    LiveControls().insert(this);
    stack = GTK_WIDGET(g_object_ref_sink(gtk_stack_new()));
    gtk_stack_set_transition_type(GTK_STACK(stack), GTK_STACK_TRANSITION_TYPE_NONE);
    gtk_widget_set_hexpand(stack, TRUE);
    gtk_widget_set_vexpand(stack, TRUE);
    gtk_widget_show(stack);
    webSettings = GObjectPtr<WebKitSettings>::Adopt(webkit_settings_new());
    g_signal_connect(SharedWebContext(), "download-started", G_CALLBACK(OnDownloadStartedCb),
                     this);
    // Keys reach the top-level window before the page sees them; the control listens there
    // for its key event.
    g_signal_connect(stack, "hierarchy-changed", G_CALLBACK(OnHierarchyChanged), this);
    ApplySettingsToEngine();
}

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
    std::vector<BrowserId> ids;
    for (const auto& [id, b] : browsers) {
        ids.push_back(id);
    }
    for (BrowserId id : ids) {
        DestroyBrowser(id);
    }
    gtk_widget_destroy(stack);
    g_object_unref(stack);
}

Browser* kwWB::Impl::Find(BrowserId id) const {
    auto it = browsers.find(id);
    return it == browsers.end() ? nullptr : it->second.get();
}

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
    const std::uint32_t dl = settings.downloadFlags;
    const bool images = (dl & dlflag::kImages) != 0;
    const bool videos = (dl & dlflag::kVideos) != 0;
    const bool sounds = (dl & dlflag::kBackgroundSounds) != 0;
    g_object_set(s,
                 // Page scripts follow the option; the program's own scripts always run.
                 "enable-javascript", TRUE,
                 "enable-javascript-markup", (dl & dlflag::kNoScripts) ? FALSE : TRUE,
                 "auto-load-images", images ? TRUE : FALSE,
                 "enable-media", (videos || sounds) ? TRUE : FALSE,
                 "enable-webaudio", sounds ? TRUE : FALSE,
                 "enable-mediasource", videos ? TRUE : FALSE,
                 "enable-media-stream", FALSE,
                 "enable-webrtc", FALSE,
                 "enable-developer-extras", FALSE,
                 "enable-write-console-messages-to-stdout", FALSE,
                 "javascript-can-open-windows-automatically", TRUE,
                 "javascript-can-access-clipboard", FALSE,
                 "allow-file-access-from-file-urls", FALSE,
                 "allow-universal-access-from-file-urls", FALSE,
                 "enable-fullscreen", TRUE,
                 nullptr);
    if (GetEngineOptions().softwareRendering) {
        webkit_settings_set_hardware_acceleration_policy(s,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

}  // namespace

void kwWB::Impl::ApplySettingsToEngine() {
    FillWebSettings(webSettings.get(), settings);
    const std::uint32_t dl = settings.downloadFlags;
    for (auto& [id, b] : browsers) {
        WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(b->view);
        webkit_user_content_manager_remove_all_style_sheets(ucm);
        auto addSheet = [&](const char* css) {
            WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
                css, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr,
                nullptr);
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
        if (dl & dlflag::kNoFrames) {
            if (WebKitUserContentFilter* filter = NoFramesFilter()) {
                webkit_user_content_manager_add_filter(ucm, filter);
            }
        }
    }
}

// ---- View signal handlers --------------------------------------------------------------

namespace {

// Marks the time the engine is inside one of its callbacks: loads asked for then are
// started from the main loop instead.
struct InCallback {
    explicit InCallback(kwWB::Impl* impl) : impl_(impl) { ++impl_->callbackDepth; }
    ~InCallback() { --impl_->callbackDepth; }
    InCallback(const InCallback&) = delete;
    InCallback& operator=(const InCallback&) = delete;

private:
    kwWB::Impl* impl_;
};

void RefuseNavigation(WebKitPolicyDecision* decision) { webkit_policy_decision_ignore(decision); }

// Starts a load from the main loop. Loads started inside some engine callbacks (a failed
// load, a new-window request) would run into the engine's own handling of that event.
void LoadLater(WebKitWebView* view, const std::string& uri) {
    struct Pending {
        GObjectPtr<WebKitWebView> view;
        std::string uri;
    };
    auto* pending = new Pending{GObjectPtr<WebKitWebView>::Ref(view), uri};
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer p) -> gboolean {
            auto* r = static_cast<Pending*>(p);
            webkit_web_view_load_uri(r->view.get(), r->uri.c_str());
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer p) { delete static_cast<Pending*>(p); });
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
    auto* impl = ImplOf(data);
    InCallback inCallback(impl);
    gboolean handled = FALSE;
    Safely("decide-policy", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            WebKitURIResponse* r = webkit_response_policy_decision_get_response(response);
            const bool mainResource =
                webkit_response_policy_decision_is_main_frame_main_resource(response);
            const guint status = webkit_uri_response_get_status_code(r);
            if (mainResource && status >= 400) {
                bool cancel = false;
                impl->self->NavigateError(b->id, webkit_uri_response_get_uri(r),
                                          static_cast<long>(status), cancel);
                if (cancel) {
                    // No error page: the server's page is not shown either.
                    b->mainResourceFailed = true;
                    RefuseNavigation(decision);
                    handled = TRUE;
                    return;
                }
            }
            if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                webkit_policy_decision_download(decision);
                handled = TRUE;
            }
            return;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // A link with a target goes on to the engine's "create", where the new-window
            // events decide; the page then loads in the browser that receives it, whose
            // own navigation check runs there.
            return;
        }
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(nav);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const std::string uri = webkit_uri_request_get_uri(request);
        // The engine does not tell frame navigations from page navigations; every one of
        // them, redirects included, is put to the same check.
        bool cancel = false;
        impl->self->BeforeNavigate2(b->id, uri, true, cancel);
        if (cancel) {
            RefuseNavigation(decision);
            handled = TRUE;
            return;
        }
        if (b->scriptsStopped && uri != b->scriptsStoppedUrl) {
            // Scripts were stopped for one page only.
            webkit_web_view_set_settings(view, impl->webSettings.get());
            b->scriptsStopped = false;
        }
    });
    return handled;
}

void EmitCommandState(kwWB::Impl* impl, Browser* b) {
    impl->self->CommandStateChange(b->id, 1, webkit_web_view_can_go_forward(b->view) != FALSE);
    impl->self->CommandStateChange(b->id, 2, webkit_web_view_can_go_back(b->view) != FALSE);
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* impl = ImplOf(data);
    Safely("load-changed", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        kwWB& c = *impl->self;
        switch (event) {
            case WEBKIT_LOAD_STARTED:
                b->readyState = ready::kLoading;
                b->mainResourceFailed = false;
                c.DownloadBegin(b->id);
                break;
            case WEBKIT_LOAD_REDIRECTED:
                break;
            case WEBKIT_LOAD_COMMITTED: {
                b->readyState = ready::kInteractive;
                GTlsCertificate* cert = nullptr;
                GTlsCertificateFlags errors{};
                const bool secure = webkit_web_view_get_tls_info(view, &cert, &errors);
                const char* uri = webkit_web_view_get_uri(view);
                const bool https = uri && g_str_has_prefix(uri, "https:");
                c.SetSecureLockIcon(b->id, secure && https && errors == 0 ? 6 : 0);
                EmitCommandState(impl, b);
                break;
            }
            case WEBKIT_LOAD_FINISHED: {
                b->readyState = ready::kComplete;
                c.ProgressChange(b->id, -1, 100);
                c.DownloadComplete(b->id);
                const char* uri = webkit_web_view_get_uri(view);
                if (!b->mainResourceFailed) {
                    c.DocumentComplete(b->id, uri ? uri : "", true);
                }
                EmitCommandState(impl, b);
                break;
            }
        }
    });
}

gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failingUri, GError* error,
                      gpointer data) {
    auto* impl = ImplOf(data);
    InCallback inCallback(impl);
    gboolean handled = FALSE;
    Safely("load-failed", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        // A navigation that was stopped, refused by policy or turned into a download is not
        // an error the visitor needs to see.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
            g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
            b->mainResourceFailed = true;
            handled = TRUE;
            return;
        }
        b->mainResourceFailed = true;
        const std::string url = failingUri ? failingUri : "";
        const long code = FailureCode(error);
        bool cancel = false;
        impl->self->NavigateError(b->id, url, code, cancel);
        handled = TRUE;
        if (!cancel) {
            webkit_web_view_load_alternate_html(view, ErrorPageHtml(url, code).c_str(),
                                                url.c_str(), nullptr);
        }
    });
    return handled;
}

gboolean OnLoadFailedWithTlsErrors(WebKitWebView* view, gchar* failingUri,
                                   GTlsCertificate* certificate, GTlsCertificateFlags errors,
                                   gpointer data) {
    auto* impl = ImplOf(data);
    gboolean handled = FALSE;
    Safely("load-failed-with-tls-errors", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        long result = 1;  // anything but 0 refuses
        impl->self->OnHTTPSecurityProblem(b->id, TlsProblemCode(errors), result);
        handled = TRUE;
        GUri* uri = g_uri_parse(failingUri, G_URI_FLAGS_NONE, nullptr);
        const char* host = uri ? g_uri_get_host(uri) : nullptr;
        // The failed load still finishes; it must not count as a completed document.
        b->mainResourceFailed = true;
        if (result == 0 && host) {
            webkit_web_context_allow_tls_certificate_for_host(
                webkit_web_view_get_context(view), certificate, host);
            // Load again once the engine is done with the failed load.
            LoadLater(view, failingUri);
        } else {
            bool cancel = false;
            const long code = static_cast<std::int32_t>(0x800C000E);
            impl->self->NavigateError(b->id, failingUri, code, cancel);
            if (!cancel) {
                webkit_web_view_load_alternate_html(
                    view, ErrorPageHtml(failingUri, code).c_str(), failingUri, nullptr);
            }
        }
        if (uri) {
            g_uri_unref(uri);
        }
    });
    return handled;
}

void OnTitleChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* impl = ImplOf(data);
    Safely("notify::title", [&] {
        if (Browser* b = BrowserOf(impl, view)) {
            const char* title = webkit_web_view_get_title(view);
            impl->self->TitleChange(b->id, title ? title : "");
        }
    });
}

void OnProgressChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* impl = ImplOf(data);
    Safely("notify::estimated-load-progress", [&] {
        if (Browser* b = BrowserOf(impl, view)) {
            const double p = webkit_web_view_get_estimated_load_progress(view);
            impl->self->ProgressChange(b->id, std::lround(p * 100.0), 100);
        }
    });
}

void OnMouseTargetChanged(WebKitWebView* view, WebKitHitTestResult* hit, guint, gpointer data) {
    auto* impl = ImplOf(data);
    Safely("mouse-target-changed", [&] {
        if (Browser* b = BrowserOf(impl, view)) {
            const char* link = webkit_hit_test_result_context_is_link(hit)
                                   ? webkit_hit_test_result_get_link_uri(hit)
                                   : nullptr;
            impl->self->StatusTextChange(b->id, link ? link : "");
        }
    });
}

void OnBackForwardChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                          gpointer data) {
    auto* browserView = static_cast<WebKitWebView*>(data);
    auto* impl = static_cast<kwWB::Impl*>(g_object_get_data(G_OBJECT(browserView), "vz-impl"));
    if (!impl) {
        return;
    }
    Safely("back-forward-list changed", [&] {
        if (Browser* b = BrowserOf(impl, browserView)) {
            EmitCommandState(impl, b);
        }
    });
}

GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
    auto* impl = ImplOf(data);
    InCallback inCallback(impl);
    GtkWidget* created = nullptr;
    Safely("create", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        kwWB& c = *impl->self;
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const std::string url = request ? webkit_uri_request_get_uri(request) : "";
        const char* name = webkit_navigation_action_get_frame_name(action);
        const char* opener = webkit_web_view_get_uri(view);
        c.WBEvaluateNewWindow(b->id, url, name ? name : "", "", opener ? opener : "");
        NewWindowTarget target;
        bool cancel = false;
        // The newer event carries the addresses; the older one is raised only for a
        // window that listens to it alone, so a request is never decided twice.
        if (!c.NewWindow3.empty()) {
            c.NewWindow3(b->id, target, cancel, 0, opener ? opener : "", url);
        } else {
            c.NewWindow2(b->id, target, cancel);
        }
        if (cancel) {
            return;
        }
        if (auto* targetControl = dynamic_cast<kwWB*>(target.control)) {
            Browser* nb = targetControl->Internals().CreateBrowser(target.id, view);
            if (nb) {
                nb->relatedTo = view;
                impl->relatedViews[b->id].push_back({&targetControl->Internals(), target.id});
                // The engine takes over one reference of what "create" returns; the
                // control keeps its own.
                created = GTK_WIDGET(g_object_ref(nb->view));
            }
            return;
        }
        // Nobody took the window: a kiosk opens no window of its own, so the page goes
        // to the browser that asked for it.
        if (!url.empty()) {
            LoadLater(view, url);
        }
    });
    return created;
}

void OnClose(WebKitWebView* view, gpointer data) {
    auto* impl = ImplOf(data);
    Safely("close", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        bool cancel = false;
        const BrowserId id = b->id;
        impl->self->WindowClosing(id, cancel);
        if (!cancel) {
            impl->self->RemoveBrowser(id);
        }
    });
}

void OnGeometryChanged(WebKitWindowProperties* properties, GParamSpec*, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    auto* impl = static_cast<kwWB::Impl*>(g_object_get_data(G_OBJECT(view), "vz-impl"));
    if (!impl) {
        return;
    }
    Safely("notify::geometry", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        GdkRectangle geometry{};
        webkit_window_properties_get_geometry(properties, &geometry);
        if (geometry.width > 0) {
            impl->self->WindowSetWidth(b->id, geometry.width);
        }
        if (geometry.height > 0) {
            impl->self->WindowSetHeight(b->id, geometry.height);
        }
    });
}

gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
    auto* impl = ImplOf(data);
    gboolean handled = FALSE;
    Safely("script-dialog", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        const auto type = webkit_script_dialog_get_dialog_type(dialog);
        long boxType = 48;  // alert: exclamation icon, OK
        if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM ||
            type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
            boxType = 33;  // question icon, OK and Cancel
        } else if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
            boxType = 1;
        }
        long result = -1;  // -1: show it; 0: not shown
        const char* message = webkit_script_dialog_get_message(dialog);
        const char* uri = webkit_web_view_get_uri(view);
        impl->self->DocHostShowMessage(b->id, message ? message : "", uri ? uri : "", boxType,
                                       result);
        if (result == 0 || impl->settings.silent) {
            // Not shown: alerts just return, questions are answered "no", and a page that
            // is left is left.
            if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
                webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
            } else if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
                webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            }
            handled = TRUE;
        }
    });
    return handled;
}

gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // Camera, microphone, location, notifications, pointer lock, storage access: a public
    // machine grants none of them.
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean OnRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
    // The visitor may not browse the kiosk's file system through a page's upload field.
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean OnLeaveFullscreen(WebKitWebView*, gpointer) {
    // The page leaves its full-screen mode, but the kiosk window stays full screen.
    return TRUE;
}

gboolean OnEnterFullscreen(WebKitWebView*, gpointer) {
    // The kiosk window already covers the screen; nothing needs to change on our side.
    return TRUE;
}

gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    auto* impl = ImplOf(data);
    if (impl->settings.silent) {
        webkit_authentication_request_cancel(request);
        return TRUE;
    }
    return FALSE;
}

gboolean OnShowNotification(WebKitWebView*, WebKitNotification*, gpointer) { return TRUE; }

gboolean OnPrintRequested(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
    // window.print() in silent mode prints nothing and shows nothing.
    return ImplOf(data)->settings.silent ? TRUE : FALSE;
}

gboolean OnContextMenuCb(WebKitWebView* view, WebKitContextMenu*, GdkEvent* event,
                       WebKitHitTestResult* hit, gpointer data) {
    auto* impl = ImplOf(data);
    gboolean suppress = TRUE;
    Safely("context-menu", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        long type = ctx::kDefault;
        if (webkit_hit_test_result_context_is_scrollbar(hit)) {
            type = ctx::kVScroll;
        } else if (webkit_hit_test_result_context_is_editable(hit)) {
            type = ctx::kControl;
        } else if (webkit_hit_test_result_context_is_image(hit)) {
            type = ctx::kImage;
        } else if (webkit_hit_test_result_context_is_link(hit)) {
            type = ctx::kAnchor;
        } else if (webkit_hit_test_result_context_is_selection(hit)) {
            type = ctx::kTextSelect;
        }
        ContextElement element = b->lastContextElement;
        // The bridge's report can be missing (scripts of the frame not yet run); the hit
        // test still knows the addresses.
        if (element.tagName.empty()) {
            if (webkit_hit_test_result_context_is_image(hit)) {
                element.tagName = "img";
                const char* src = webkit_hit_test_result_get_image_uri(hit);
                element.src = src ? src : "";
                if (webkit_hit_test_result_context_is_link(hit)) {
                    element.hasParent = true;
                    element.parentTagName = "a";
                    const char* href = webkit_hit_test_result_get_link_uri(hit);
                    element.parentHref = href ? href : "";
                }
            } else if (webkit_hit_test_result_context_is_link(hit)) {
                element.tagName = "a";
                const char* href = webkit_hit_test_result_get_link_uri(hit);
                const char* label = webkit_hit_test_result_get_link_label(hit);
                element.href = href ? href : "";
                element.outerText = label ? label : "";
            }
        }
        gdouble x = 0;
        gdouble y = 0;
        if (event) {
            gdk_event_get_root_coords(event, &x, &y);
        }
        bool useDefault = false;
        impl->self->OnContextMenu(b->id, type, std::lround(x), std::lround(y), element,
                                  useDefault);
        b->lastContextElement = ContextElement{};
        suppress = useDefault ? FALSE : TRUE;
    });
    return suppress;
}

gboolean OnToplevelKeyPress(GtkWidget* toplevel, GdkEventKey* event, gpointer data) {
    auto* impl = ImplOf(data);
    gboolean block = FALSE;
    Safely("key-press-event", [&] {
        // Only keys meant for one of this control's pages.
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel));
        Browser* b = nullptr;
        for (auto& [id, browser] : impl->browsers) {
            if (focus && (focus == GTK_WIDGET(browser->view) ||
                          gtk_widget_is_ancestor(focus, GTK_WIDGET(browser->view)))) {
                b = browser.get();
            }
        }
        if (!b) {
            return;
        }
        const long key = VirtualKeyOf(event->keyval);
        if (key == 0) {
            return;
        }
        long modifier = 0;
        if (event->state & GDK_CONTROL_MASK) {
            modifier = 17;
        } else if (event->state & GDK_MOD1_MASK) {
            modifier = 18;
        }
        bool cancel = false;
        impl->self->OnWBKeyDown(b->id, key, modifier, cancel);
        block = cancel ? TRUE : FALSE;
    });
    return block;
}

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                    gpointer) {
    // Ask for the data; the decision is made when it arrives.
    GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
    if (target == GDK_NONE) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    g_object_set_data(G_OBJECT(widget), "vz-drop-pending", GINT_TO_POINTER(1));
    gtk_drag_get_data(widget, context, target, time);
    return TRUE;
}

void OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint,
                        GtkSelectionData* selection, guint, guint time, gpointer data) {
    if (!g_object_get_data(G_OBJECT(widget), "vz-drop-pending")) {
        return;  // data asked for while hovering: the engine's own business
    }
    g_object_set_data(G_OBJECT(widget), "vz-drop-pending", nullptr);
    auto* impl = ImplOf(data);
    // The engine would navigate to whatever is dropped; the program decides instead.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    gtk_drag_finish(context, FALSE, FALSE, time);
    Safely("drag-data-received", [&] {
        Browser* b = BrowserOf(impl, WEBKIT_WEB_VIEW(widget));
        if (!b) {
            return;
        }
        std::string text;
        gchar** uris = gtk_selection_data_get_uris(selection);
        if (uris && uris[0]) {
            text = uris[0];
        } else {
            guchar* t = gtk_selection_data_get_text(selection);
            text = t ? reinterpret_cast<char*>(t) : "";
            g_free(t);
        }
        g_strfreev(uris);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (!text.empty()) {
            impl->self->OnWBDrop(b->id, text, 2);
        }
    });
}

void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                            gpointer data) {
    auto* impl = ImplOf(data);
    Safely("web-process-terminated", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        // A crashing page must not take the kiosk into a reload loop: back to the home
        // address, but at most three times a minute.
        const auto now = std::chrono::steady_clock::now();
        while (!b->crashes.empty() && now - b->crashes.front() > std::chrono::minutes(1)) {
            b->crashes.pop_front();
        }
        b->readyState = ready::kUninitialized;
        if (b->crashes.size() >= 3) {
            return;
        }
        b->crashes.push_back(now);
        const std::string& home = GetEngineOptions().homeAddress;
        webkit_web_view_load_uri(view, home.empty() ? "about:blank" : home.c_str());
    });
}

// Header events: every resource of the page, redirects included.
void OnResourceSentRequest(WebKitWebResource* resource, WebKitURIRequest* request,
                           WebKitURIResponse* redirected, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    auto* impl = static_cast<kwWB::Impl*>(g_object_get_data(G_OBJECT(view), "vz-impl"));
    if (!impl || !impl->headerEvents) {
        return;
    }
    Safely("sent-request", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        // The first request was reported when the resource started; here only the hops
        // of a redirect are new.
        if (!redirected) {
            return;
        }
        const char* uri = webkit_uri_request_get_uri(request);
        impl->self->ProtocolHandlerOnResponse(
            b->id, webkit_uri_response_get_uri(redirected),
            HeadersText(webkit_uri_response_get_http_headers(redirected)), uri ? uri : "",
            HeadersText(webkit_uri_request_get_http_headers(request)));
        impl->self->ProtocolHandlerOnBeginTransaction(
            b->id, uri ? uri : "", HeadersText(webkit_uri_request_get_http_headers(request)));
    });
    (void)resource;
}

void OnResourceResponse(WebKitWebResource* resource, GParamSpec*, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    auto* impl = static_cast<kwWB::Impl*>(g_object_get_data(G_OBJECT(view), "vz-impl"));
    if (!impl || !impl->headerEvents) {
        return;
    }
    Safely("notify::response", [&] {
        Browser* b = BrowserOf(impl, view);
        WebKitURIResponse* response = webkit_web_resource_get_response(resource);
        if (!b || !response) {
            return;
        }
        impl->self->ProtocolHandlerOnResponse(
            b->id, webkit_uri_response_get_uri(response),
            HeadersText(webkit_uri_response_get_http_headers(response)), "", "");
    });
}

void OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource,
                           WebKitURIRequest* request, gpointer data) {
    auto* impl = ImplOf(data);
    if (!impl->headerEvents) {
        return;
    }
    Safely("resource-load-started", [&] {
        Browser* b = BrowserOf(impl, view);
        if (!b) {
            return;
        }
        const char* uri = webkit_uri_request_get_uri(request);
        impl->self->ProtocolHandlerOnBeginTransaction(
            b->id, uri ? uri : "", HeadersText(webkit_uri_request_get_http_headers(request)));
        g_signal_connect_object(resource, "sent-request", G_CALLBACK(OnResourceSentRequest),
                                view, GConnectFlags(0));
        g_signal_connect_object(resource, "notify::response", G_CALLBACK(OnResourceResponse),
                                view, GConnectFlags(0));
    });
}

// A page opened as a new window runs with the user content of the page that opened it
// (the engine shares it between related views), so its messages arrive at the opener's
// browser. The frame address tells them apart: a message from a frame showing what one of
// the opener's new windows shows belongs to that window.
void RouteToRelatedView(kwWB::Impl*& impl, Browser*& b, const std::string& frameUrl) {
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

struct MessageTarget {
    kwWB::Impl* impl;
    BrowserId id;
};

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* target = static_cast<MessageTarget*>(data);
    Safely("script-message-received", [&] {
        Browser* b = target->impl->Find(target->id);
        if (!b) {
            return;
        }
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        GObjectPtr<JSCValue> parsed;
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
        bool continueRunning = true;
        self->OnShowScriptError(b.id, message.Number("line"), message.Number("column"), 0,
                                message.String("message"), message.String("url"),
                                continueRunning);
        if (!continueRunning && !b.scriptsStopped) {
            // The engine cannot halt a running page's scripts, so the page is shown again
            // without them; the program's own scripts keep running. The next page gets the
            // control's settings back.
            GObjectPtr<WebKitSettings> own = GObjectPtr<WebKitSettings>::Adopt(webkit_settings_new());
            FillWebSettings(own.get(), settings);
            webkit_settings_set_enable_javascript_markup(own.get(), FALSE);
            const char* uri = webkit_web_view_get_uri(b.view);
            b.scriptsStopped = true;
            b.scriptsStoppedUrl = uri ? uri : "";
            webkit_web_view_set_settings(b.view, own.get());
            webkit_web_view_reload(b.view);
        }
    } else if (type == "contextElement") {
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
        self->BeforeNavigate2(b.id, message.String("url"), true, cancel);
    } else if (type == "frameFocus") {
        b.activeFrameUrl = message.Bool("top") ? std::string() : message.String("frame");
    }
}

Browser* kwWB::Impl::CreateBrowser(BrowserId id, WebKitWebView* relatedTo) {
    // A new window directed into an existing browser replaces its view under the same id.
    const bool wasFront = front == id;
    DestroyBrowser(id);
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_in_world(ucm, kBridgeHandlerName,
                                                                         kBridgeWorldName);
    for (const char* source : {BridgeCoreScript(), FindScript()}) {
        WebKitUserScript* script = webkit_user_script_new_for_world(
            source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
            kBridgeWorldName, nullptr, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }
    auto* target = new MessageTarget{this, id};
    g_signal_connect_data(ucm, std::string("script-message-received::").append(kBridgeHandlerName).c_str(),
                          G_CALLBACK(OnScriptMessage), target,
                          [](gpointer p, GClosure*) { delete static_cast<MessageTarget*>(p); },
                          GConnectFlags(0));

    GtkWidget* widget = nullptr;
    if (relatedTo) {
        widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relatedTo,
                                         "settings", webSettings.get(), "user-content-manager",
                                         ucm, nullptr));
    } else {
        widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedWebContext(),
                                         "settings", webSettings.get(), "user-content-manager",
                                         ucm, nullptr));
    }
    g_object_unref(ucm);  // the view holds it
    auto browser = std::make_unique<Browser>();
    browser->id = id;
    browser->view = WEBKIT_WEB_VIEW(widget);
    browser->viewRef = GObjectPtr<WebKitWebView>::RefSink(browser->view);
    Browser* b = browser.get();
    browsers[id] = std::move(browser);
    ConnectView(*b);
    gtk_widget_show(widget);
    gtk_stack_add_named(GTK_STACK(stack), widget, std::to_string(id).c_str());
    if (front == 0 || wasFront) {
        front = id;
        gtk_stack_set_visible_child(GTK_STACK(stack), widget);
    }
    ApplySettingsToEngine();
    return b;
}

void kwWB::Impl::ConnectView(Browser& b) {
    GObject* v = G_OBJECT(b.view);
    g_object_set_data(v, "vz-impl", this);
    auto on = [&](const char* signal, GCallback cb) {
        b.handlers.push_back(g_signal_connect(v, signal, cb, this));
    };
    on("decide-policy", G_CALLBACK(OnDecidePolicy));
    on("load-changed", G_CALLBACK(OnLoadChanged));
    on("load-failed", G_CALLBACK(OnLoadFailed));
    on("load-failed-with-tls-errors", G_CALLBACK(OnLoadFailedWithTlsErrors));
    on("notify::title", G_CALLBACK(OnTitleChanged));
    on("notify::estimated-load-progress", G_CALLBACK(OnProgressChanged));
    on("mouse-target-changed", G_CALLBACK(OnMouseTargetChanged));
    on("create", G_CALLBACK(OnCreate));
    on("close", G_CALLBACK(OnClose));
    on("script-dialog", G_CALLBACK(OnScriptDialog));
    on("permission-request", G_CALLBACK(OnPermissionRequest));
    on("run-file-chooser", G_CALLBACK(OnRunFileChooser));
    on("enter-fullscreen", G_CALLBACK(OnEnterFullscreen));
    on("leave-fullscreen", G_CALLBACK(OnLeaveFullscreen));
    on("authenticate", G_CALLBACK(OnAuthenticate));
    on("show-notification", G_CALLBACK(OnShowNotification));
    on("print", G_CALLBACK(OnPrintRequested));
    on("context-menu", G_CALLBACK(OnContextMenuCb));
    on("web-process-terminated", G_CALLBACK(OnWebProcessTerminated));
    on("resource-load-started", G_CALLBACK(OnResourceLoadStarted));
    on("drag-drop", G_CALLBACK(OnDragDrop));
    on("drag-data-received", G_CALLBACK(OnDragDataReceived));
    g_signal_connect_object(webkit_web_view_get_back_forward_list(b.view), "changed",
                            G_CALLBACK(OnBackForwardChanged), b.view, GConnectFlags(0));
    g_signal_connect_object(webkit_web_view_get_window_properties(b.view), "notify::geometry",
                            G_CALLBACK(OnGeometryChanged), b.view, GConnectFlags(0));
}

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
        if (g_signal_handler_is_connected(b->view, h)) {
            g_signal_handler_disconnect(b->view, h);
        }
    }
    g_object_set_data(G_OBJECT(b->view), "vz-impl", nullptr);
    webkit_web_view_stop_loading(b->view);
    gtk_container_remove(GTK_CONTAINER(stack), GTK_WIDGET(b->view));
    if (front == id) {
        front = browsers.empty() ? 0 : browsers.begin()->first;
        if (Browser* f = Find(front)) {
            gtk_stack_set_visible_child(GTK_STACK(stack), GTK_WIDGET(f->view));
        }
    }
    // viewRef drops the last reference here.
}

// ---- kwWB ------------------------------------------------------------------------------

kwWB::kwWB() : impl_(std::make_unique<Impl>(this)) {}

kwWB::~kwWB() = default;

GtkWidget* kwWB::Widget() const { return impl_->stack; }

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
    if (!impl_->settings.startAddress.empty()) {
        Navigate(id, impl_->settings.startAddress);
    }
    return id;
}

bool kwWB::RemoveBrowser(BrowserId id) {
    if (!impl_->Find(id)) {
        return false;
    }
    impl_->DestroyBrowser(id);
    return true;
}

int kwWB::BrowserCount() const { return static_cast<int>(impl_->browsers.size()); }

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

BrowserId kwWB::FrontBrowser() const { return impl_->front; }

void kwWB::SetFocus(BrowserId id) {
    if (Browser* b = impl_->Find(id)) {
        gtk_widget_grab_focus(GTK_WIDGET(b->view));
    }
}

void kwWB::ApplySettings(const BrowserSettings& settings) {
    impl_->settings = settings;
    impl_->ApplySettingsToEngine();
}

const BrowserSettings& kwWB::Settings() const { return impl_->settings; }

void kwWB::Navigate(BrowserId id, const std::string& address) {
    if (Browser* b = impl_->Find(id)) {
        if (impl_->callbackDepth > 0) {
            LoadLater(b->view, address);
        } else {
            webkit_web_view_load_uri(b->view, address.c_str());
        }
    }
}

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

void kwWB::GoHome(BrowserId id) {
    const std::string& start = impl_->settings.startAddress;
    const std::string& home = GetEngineOptions().homeAddress;
    Navigate(id, !start.empty() ? start : (!home.empty() ? home : "about:blank"));
}

void kwWB::LoadHtml(BrowserId id, const std::string& html, const std::string& baseUrl) {
    if (Browser* b = impl_->Find(id)) {
        webkit_web_view_load_html(b->view, html.c_str(),
                                  baseUrl.empty() ? nullptr : baseUrl.c_str());
    }
}

std::string kwWB::LocationURL(BrowserId id) const {
    Browser* b = impl_->Find(id);
    const char* uri = b ? webkit_web_view_get_uri(b->view) : nullptr;
    return uri ? uri : "";
}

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

int kwWB::ReadyState(BrowserId id) const {
    Browser* b = impl_->Find(id);
    return b ? b->readyState : ready::kUninitialized;
}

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

void kwWB::EnableHeaderEvents(bool on) { impl_->headerEvents = on; }

}  // namespace vz

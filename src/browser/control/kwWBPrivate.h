#pragma once

// Shared by the files that make up kwWB (navigation, find, downloads, documents,
// printing). Nothing outside src/browser/control includes this header.

#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/control/GObjectPtr.h"
#include "browser/control/kwWB.h"
#include "core/modMain.h"

namespace vz {

// Exceptions must never unwind into WebKit or GTK. Handlers of the program's windows
// guard themselves; this is the last line for the control's own code.
template <class F>
void Safely(const char* procedure, F&& body) {
    try {
        body();
    } catch (...) {
        ReportCurrentException(procedure, OwnerKind::Module, "kwWB");
    }
}

// A JSON object posted by the bridge script, with typed accessors that give empty values
// for missing members.
class BridgeMessage {
  public:
    explicit BridgeMessage(JSCValue* value) : value_(value) {}
    std::string String(const char* member) const;
    long Number(const char* member) const;
    bool Bool(const char* member) const;
    JSCValue* Raw() const { return value_; }

  private:
    JSCValue* value_;
};

// A GLib timeout source that goes away with its owner.
struct TimeoutSource {
    guint id = 0;
    TimeoutSource() = default;
    TimeoutSource(const TimeoutSource&) = delete;
    TimeoutSource& operator=(const TimeoutSource&) = delete;
    ~TimeoutSource() { Stop(); }
    void Stop() {
        if (id != 0) {
            g_source_remove(id);
            id = 0;
        }
    }
};

// One browser: a web view and what the control remembers about it.
struct Browser {
    BrowserId id = 0;
    WebKitWebView* view = nullptr;  // owned by the stack; a reference is held in viewRef
    GObjectPtr<WebKitWebView> viewRef;
    std::vector<gulong> handlers;  // signal handlers on view, disconnected on removal
    int readyState = ready::kUninitialized;
    bool mainResourceFailed = false;
    std::deque<std::chrono::steady_clock::time_point> crashes;  // recent web-process crashes
    // The element under the last right click, as the bridge reported it.
    ContextElement lastContextElement;
    std::string activeFrameUrl;   // the frame that last had the focus, as the bridge saw it
    bool scriptsStopped = false;  // the visitor stopped the scripts of this page
    WebKitWebView* relatedTo =
        nullptr;  // the opener's view, for a new window's view (compared only)
    std::string scriptsStoppedUrl;
    // Runs while the engine reports the web process unresponsive; when it fires, the
    // process is ended.
    TimeoutSource hangTimer;
    // The control's own liveness probe of the page (kwWBHang.cpp): a tiny script sent
    // every quarter of the hang time, whose answer must come within the hang time.
    TimeoutSource probeTimer;
    bool probeOutstanding = false;
    // Set while the control ends the web process of a hanging page.
    bool endingHungProcess = false;
    // The page shows itself full screen (the kiosk window stays as it is).
    bool pageFullscreen = false;
    unsigned probeSerial = 0;
    std::chrono::steady_clock::time_point probeSince;
    std::chrono::steady_clock::time_point lastProbeTick;
};

// Downloads (kwWBDownloads.cpp).
struct DownloadRecord {
    // Disconnects what is still connected and cancels a download that has not ended, so a
    // control that goes away leaves no transfer writing a file nobody reports on.
    ~DownloadRecord();

    long id = 0;
    BrowserId browser = 0;  // 0: started with StartDownload
    GObjectPtr<WebKitDownload> download;
    std::string url;
    std::string folder;       // StartDownload's folder; empty for page downloads
    std::string destination;  // the file the engine writes, once decided
    bool cancelRequested = false;
    bool failed = false;
    bool finished = false;
    std::vector<gulong> handlers;
    kwWB::Impl* owner = nullptr;  // the control whose events this download raises
    bool responseRaised = false;  // OnFileDLResponse is raised once
    std::string errorText;        // the engine's text of a failure that was no cancel
};

struct kwWB::Impl {
    explicit Impl(kwWB* owner);
    ~Impl();

    kwWB* self;
    GtkWidget* stack = nullptr;  // a reference is held for the control's lifetime
    BrowserSettings settings;
    GObjectPtr<WebKitSettings> webSettings;
    GObjectPtr<WebKitUserContentManager> contentManager;
    std::map<BrowserId, std::unique_ptr<Browser>> browsers;
    BrowserId front = 0;
    BrowserId lastId = 0;
    bool headerEvents = false;
    std::map<long, std::unique_ptr<DownloadRecord>> downloads;
    long lastDownloadId = 0;
    DownloadRecord* pendingStart = nullptr;
    GObjectPtr<GtkPageSetup> pageSetup;  // kept between Page Setup and Print
    GObjectPtr<GtkPrintSettings> printSettings;
    guint32 lastKeyTime = 0;
    int callbackDepth = 0;  // > 0 while inside an engine callback
    // The new windows each browser opened into related views, possibly in other controls.
    struct RelatedView {
        Impl* impl;
        BrowserId id;
    };
    std::map<BrowserId, std::vector<RelatedView>> relatedViews;
    GtkWidget* hookedToplevel = nullptr;
    gulong toplevelKeyHandler = 0;

    Browser* Find(BrowserId id) const;
    Browser* FindByView(WebKitWebView* view) const;

    // Makes a view for id (a new one, or one related to an opener for a new window) and
    // connects every handler. Returns the browser, which is in the stack.
    Browser* CreateBrowser(BrowserId id, WebKitWebView* relatedTo);
    void DestroyBrowser(BrowserId id);
    void ConnectView(Browser& b);
    void ApplySettingsToEngine();
    // The style sheets and content filter the settings ask for, on one browser's view.
    void ApplyContentRules(Browser& b);

    // Handlers for messages of the in-page bridge, by message type.
    void OnBridgeMessage(Browser& b, const std::string& type, const BridgeMessage& message);
};

// The script world of the program's own page scripts, invisible to the page's scripts.
inline constexpr const char* kBridgeWorldName = "vaviv-izodure";
inline constexpr const char* kBridgeHandlerName = "vzbridge";

// The one web context of the process.
WebKitWebContext* SharedWebContext();

// Runs script in the page of view (in the bridge world when isolated is set) and waits,
// in a nested main loop, for its result as JSON text. nullopt on error or timeout.
std::optional<std::string> RunScriptSync(WebKitWebView* view, const std::string& script,
                                         bool isolated, int timeoutMs = 5000);
// Waits in a nested main loop until done() is true or the time runs out.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// Starts a load from the main loop. Loads started inside some engine callbacks (a failed
// load, a new-window request) would run into the engine's own handling of that event.
void LoadLater(WebKitWebView* view, const std::string& uri);

// Connects the control's signals on the web context and on its own widget
// (kwWBEvents.cpp).
void ConnectControlSignals(kwWB::Impl* impl);

// kwWBContextMenu.cpp: the engine's standard menu keeps only the items that leave the
// visitor inside the kiosk; true for the stock actions it keeps.
void TrimStandardContextMenu(WebKitContextMenu* menu);
bool KeepsVisitorInside(WebKitContextMenuAction action);

// The page scripts of each feature, injected into every frame in the bridge world.
const char* BridgeCoreScript();  // kwWB.cpp: script errors, context-menu elements, focus
const char* FindScript();        // kwWBFind.cpp: highlight and whole-word counting

// Documents (kwWBDocuments.cpp): the display name of an address's scheme, as the
// document's "Protocol" and the page properties show it.
std::string ProtocolDisplayName(const std::string& url);

// The kiosk's own history of visited pages (kwWBCache.cpp): every top-level page a
// browser commits is recorded.
void RecordVisitedPage(const std::string& uri);

// Download plumbing (kwWBDownloads.cpp). kwWB.cpp calls this for every download the
// shared web context starts (page downloads of any control, and StartDownload's); it
// takes the ones that belong to this control: those of its views, and the one that
// StartDownload announced in pendingStart before asking the engine.
void OnDownloadStarted(kwWB::Impl& impl, WebKitDownload* download);

// Hangs (kwWBHang.cpp): the web process stopped or started responding.
void OnWebProcessResponsiveChanged(WebKitWebView* view, GParamSpec*, gpointer data);
// Starts the liveness probe of a new browser's page.
void StartHangProbe(kwWB::Impl& impl, Browser& b);

// Codes (kwWBCodes.cpp): the Windows virtual-key code of a GDK key value (0 for keys
// without one), the HRESULT of a failed load that has no HTTP status, and the WinINet code
// of the worst TLS problem.
long VirtualKeyOf(guint keyval);
long FailureCode(const GError* error);
long TlsProblemCode(GTlsCertificateFlags flags);

}  // namespace vz

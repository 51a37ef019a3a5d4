#pragma once

#include <sigc++/sigc++.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "browser/control/DocumentObject.h"

namespace vz {

// A browser inside a browser control: 16 bits, greater than 0; 0 means none.
using BrowserId = std::int16_t;

class BrowserControl;

// What a new-window handler hands back: the browser that is to receive the new page.
// Empty (no control) leaves the request to the control's own handling.
struct NewWindowTarget {
    BrowserControl* control = nullptr;
    BrowserId id = 0;
};

// Browser UI flags (the host flags the windows compute from the options).
namespace uiflag {
inline constexpr std::uint32_t kNoTextSelection = 0x1;
inline constexpr std::uint32_t kNo3DBorder = 0x4;
inline constexpr std::uint32_t kNoScrollBars = 0x8;
inline constexpr std::uint32_t kFlatScrollBar = 0x80;
inline constexpr std::uint32_t kTheme = 0x40000;
}  // namespace uiflag

// Download-control flags.
namespace dlflag {
inline constexpr std::uint32_t kImages = 0x10;
inline constexpr std::uint32_t kVideos = 0x20;
inline constexpr std::uint32_t kBackgroundSounds = 0x40;
inline constexpr std::uint32_t kNoScripts = 0x80;
inline constexpr std::uint32_t kNoJava = 0x100;
inline constexpr std::uint32_t kNoRunActiveX = 0x200;
inline constexpr std::uint32_t kNoDownloadActiveX = 0x400;
inline constexpr std::uint32_t kNoFrames = 0x1000;
inline constexpr std::uint32_t kNoBehaviors = 0x8000;
inline constexpr std::uint32_t kSilent = 0x40000000;
}  // namespace dlflag

// The settings a control is given at load and whenever the options change. They apply
// to every browser of the control, present and future.
struct BrowserSettings {
    bool silent = true;
    std::uint32_t uiFlags = 0x40084;
    std::uint32_t downloadFlags = 0x70;
    long contextMenuMode = 0;
    std::string startAddress;  // what a new browser shows first
};

// Kinds of page elements for the context-menu event (the document-host context codes).
namespace ctx {
inline constexpr long kDefault = 0;
inline constexpr long kImage = 1;
inline constexpr long kControl = 2;
inline constexpr long kTable = 3;
inline constexpr long kTextSelect = 4;
inline constexpr long kAnchor = 5;
inline constexpr long kUnknown = 6;
inline constexpr long kVScroll = 9;
}  // namespace ctx

// The element under a right click.
struct ContextElement {
    std::string tagName;  // lower case: "a", "img", "input", …
    std::string href;
    std::string src;
    std::string alt;
    std::string outerText;
    std::string id;
    bool hasParent = false;
    std::string parentTagName;
    std::string parentHref;
    std::string parentOuterText;
};

// The file event of a download, decided by the handler: it may cancel the download or
// give the path where the file goes.
struct FileDownloadExArgs {
    std::string url;
    std::string fileName;         // suggested by the server or taken from the address
    std::string extension;        // with its dot; "" when none
    std::string responseHeaders;  // "Name: value" lines, CR LF separated
    std::string redirectUrl;      // the final address when the request was redirected
    bool sendProgress = false;
    bool cancel = false;
    std::string path;  // where the file is written; empty: nowhere (cancelled)
};

// A picture of a page, 32-bit premultiplied ARGB in native byte order (Cairo's ARGB32).
struct Picture {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> pixels;
};

// A cookie the engine keeps, without its value.
struct StoredCookie {
    std::string domain;  // as the engine keeps it: a leading dot for a domain cookie
    std::string path;
    std::string name;
};

// Website data the engine keeps for one domain other than cookies (cached files, storage).
struct StoredSiteData {
    std::string domain;
    std::string kinds;  // what is kept, in words: "disk cache, local storage"
};

// Ready states of a browser.
namespace ready {
inline constexpr int kUninitialized = 0;
inline constexpr int kLoading = 1;
inline constexpr int kLoaded = 2;
inline constexpr int kInteractive = 3;
inline constexpr int kComplete = 4;
}  // namespace ready

// The browser control: any number of browsers addressed by id, one of them in front.
// The program's windows talk to it only through this interface, so that window tests can
// use a fake in its place. Every event carries the id of the browser that raised it;
// values passed by reference are read back after the handlers ran.
class BrowserControl {
  public:
    virtual ~BrowserControl() = default;

    // ---- Browsers ------------------------------------------------------------------
    // Creates a browser showing the start address; returns its id, or ≤ 0 on failure.
    virtual BrowserId AddBrowser() = 0;
    virtual bool RemoveBrowser(BrowserId id) = 0;
    virtual int BrowserCount() const = 0;
    virtual std::vector<BrowserId> BrowserIds() const = 0;
    virtual void BringToFront(BrowserId id) = 0;
    virtual BrowserId FrontBrowser() const = 0;
    virtual void SetFocus(BrowserId id) = 0;
    // The object a new-window handler hands back to direct a new window into this browser.
    NewWindowTarget BrowserObject(BrowserId id) { return {this, id}; }

    virtual void ApplySettings(const BrowserSettings& settings) = 0;
    virtual const BrowserSettings& Settings() const = 0;

    // ---- Navigation ------------------------------------------------------------------
    virtual void Navigate(BrowserId id, const std::string& address) = 0;
    // An address as a visitor typed it: one without a scheme gets "http://".
    virtual void NavigateTyped(BrowserId id, const std::string& address) = 0;
    virtual void Stop(BrowserId id) = 0;
    virtual void Refresh(BrowserId id) = 0;
    // Level 3 reloads completely, bypassing the cache.
    virtual void Refresh2(BrowserId id, int level) = 0;
    virtual void GoBack(BrowserId id) = 0;
    virtual void GoForward(BrowserId id) = 0;
    virtual void GoHome(BrowserId id) = 0;
    virtual void LoadHtml(BrowserId id, const std::string& html, const std::string& baseUrl) = 0;

    virtual std::string LocationURL(BrowserId id) const = 0;
    virtual std::string LocationName(BrowserId id) const = 0;
    // The title of the page's document as the engine knows it now ("" when it has none),
    // without asking the page: safe inside the control's own events.
    virtual std::string DocumentTitle(BrowserId id) const = 0;
    virtual int ReadyState(BrowserId id) const = 0;

    // ---- Page commands ---------------------------------------------------------------
    virtual void SelectAll(BrowserId id) = 0;
    virtual void Paste(BrowserId id) = 0;
    virtual void Copy(BrowserId id) = 0;
    virtual void Cut(BrowserId id) = 0;
    virtual void ShowPageProperties(BrowserId id) = 0;
    // Writes the page as a web archive (MHTML) to the file at path, replacing what is
    // there; the window has chosen the path and asked about replacing. False when the page
    // could not be written.
    virtual bool SavePage(BrowserId id, const std::string& path) = 0;
    virtual void Print(BrowserId id) = 0;
    virtual void PrintPreview(BrowserId id) = 0;
    virtual void PageSetup(BrowserId id) = 0;
    virtual void ShowCertificate(BrowserId id) = 0;
    // Writes a picture of the visible page as a BMP file. False when it could not.
    virtual bool SaveAsBitmap(BrowserId id, const std::string& path) = 0;
    // The visible page scaled into width × height.
    virtual std::optional<Picture> DrawPage(BrowserId id, int width, int height) = 0;

    // ---- Documents (read synchronously, with a timeout) ------------------------------
    virtual std::optional<DocumentObject> Document(BrowserId id) = 0;
    virtual std::optional<DocumentObject> ActiveFrameDocument(BrowserId id) = 0;
    virtual bool IsFrameset(BrowserId id) = 0;

    // ---- Find ------------------------------------------------------------------------
    virtual bool FindNext(BrowserId id, const std::string& text, bool down, bool wholeWord,
                          bool matchCase) = 0;
    // Highlights every match in the colour (a CSS colour name) and returns their number;
    // with allFrames the frames of the page are searched too.
    virtual long HighlightAll(BrowserId id, const std::string& text, bool wholeWord, bool matchCase,
                              const std::string& color, bool allFrames) = 0;
    virtual void ClearHighlights(BrowserId id) = 0;

    // ---- Downloads -------------------------------------------------------------------
    // Starts fetching the address into the folder; returns the download id (> 0), or 0.
    virtual long StartDownload(const std::string& address, const std::string& folder) = 0;
    virtual bool CancelDownload(long downloadId) = 0;

    // Header events (ProtocolHandler…) are raised only while switched on.
    virtual void EnableHeaderEvents(bool on) = 0;

    // ---- What the engine keeps for the visitor (shared by every control) --------------
    // Read and removed synchronously, with a timeout; a removal is in force for the next
    // request when the call returns.
    virtual std::vector<StoredCookie> StoredCookies() = 0;
    // Removes every cookie with that domain, path and name; false when none was removed.
    virtual bool DeleteStoredCookie(const StoredCookie& cookie) = 0;
    virtual std::vector<StoredSiteData> StoredSiteDataList() = 0;
    // Removes everything but cookies that the engine keeps for the domain.
    virtual bool RemoveStoredSiteData(const std::string& domain) = 0;
    // The top-level pages the kiosk has shown, newest first, and the removal of one.
    virtual std::vector<std::string> VisitedPages() = 0;
    virtual bool DeleteVisitedPage(const std::string& url) = 0;
    // The end of a visitor's session: everything the engine keeps for websites (cookies,
    // storage, databases, service workers, the disk and memory caches) goes, and so do the
    // visited pages. False when the engine did not confirm the removal in time.
    virtual bool ClearWebsiteData() = 0;
    virtual void ClearVisitedPages() = 0;

    // ---- Events ----------------------------------------------------------------------
    // (id, url, topLevel, cancel): cancel = true refuses the navigation; the page does
    // not load.
    sigc::signal<void, BrowserId, const std::string&, bool, bool&> BeforeNavigate2;
    // (id, url, topLevel)
    sigc::signal<void, BrowserId, const std::string&, bool> DocumentComplete;
    // (id, url, status, cancel): the HTTP status, or a URL-moniker code for failures
    // without one; cancel = true shows no error page.
    sigc::signal<void, BrowserId, const std::string&, long, bool&> NavigateError;
    // (id, title)
    sigc::signal<void, BrowserId, const std::string&> TitleChange;
    // (id, cancel) on window.close(): cancel = true keeps the browser.
    sigc::signal<void, BrowserId, bool&> WindowClosing;
    // (id, text)
    sigc::signal<void, BrowserId, const std::string&> StatusTextChange;
    // (id, progress, maximum); progress -1 when the page is complete.
    sigc::signal<void, BrowserId, long, long> ProgressChange;
    // (id, command, enable): command 1 Forward, 2 Back.
    sigc::signal<void, BrowserId, long, bool> CommandStateChange;
    sigc::signal<void, BrowserId> DownloadBegin;
    sigc::signal<void, BrowserId> DownloadComplete;
    // (id, level): 0 not secure … 6 128-bit.
    sigc::signal<void, BrowserId, long> SetSecureLockIcon;
    // (id, text, caption, type, result) for alert, confirm and prompt; type holds the
    // message-box flags; result 0 = not shown.
    sigc::signal<void, BrowserId, const std::string&, const std::string&, long, long&>
        DocHostShowMessage;
    // (id, line, column, code, message, url, continueRunning): false stops the page's
    // scripts.
    sigc::signal<void, BrowserId, long, long, long, const std::string&, const std::string&, bool&>
        OnShowScriptError;
    // (id, problem, result): TLS problems as WinINet codes; result 0 = go on.
    sigc::signal<void, BrowserId, long, long&> OnHTTPSecurityProblem;

    // New windows. A handler directs the window by setting target; cancel drops it.
    // (id, target, cancel)
    sigc::signal<void, BrowserId, NewWindowTarget&, bool&> NewWindow2;
    // (id, target, cancel, flags, openerUrl, url)
    sigc::signal<void, BrowserId, NewWindowTarget&, bool&, std::uint32_t, const std::string&,
                 const std::string&>
        NewWindow3;
    // (id, url, name, features, openerUrl), before either new-window event.
    sigc::signal<void, BrowserId, const std::string&, const std::string&, const std::string&,
                 const std::string&>
        WBEvaluateNewWindow;
    // (id, pixels) when a page script resizes its window.
    sigc::signal<void, BrowserId, long> WindowSetWidth;
    sigc::signal<void, BrowserId, long> WindowSetHeight;

    // Downloads. Browser id 0 for downloads started with StartDownload.
    // (id, activeDocument, cancel)
    sigc::signal<void, BrowserId, bool, bool&> FileDownload;
    // (id, downloadId, args): the handler writes cancel, sendProgress and path in args.
    sigc::signal<void, BrowserId, long, FileDownloadExArgs&> FileDownloadEx;
    // (id, downloadId, url, requestHeaders, cancel)
    sigc::signal<void, BrowserId, long, const std::string&, const std::string&, bool&>
        OnFileDLBeginningTransaction;
    // (id, downloadId, url, received, expected, cancel); expected 0 when unknown.
    sigc::signal<void, BrowserId, long, const std::string&, long long, long long, bool&>
        OnFileDLProgress;
    // (id, downloadId, url)
    sigc::signal<void, BrowserId, long, const std::string&> OnFileDLEndDownload;
    // (id, downloadId, url, error)
    sigc::signal<void, BrowserId, long, const std::string&, const std::string&>
        OnFileDLDownloadError;
    // (id, downloadId, url, code)
    sigc::signal<void, BrowserId, long, const std::string&, long> OnFileDLCancelDownload;
    // (id, downloadId, url, status, responseHeaders, cancel)
    sigc::signal<void, BrowserId, long, const std::string&, long, const std::string&, bool&>
        OnFileDLResponse;

    // (id, contextType, x, y, element, useDefault): x, y on the screen; useDefault =
    // true shows the engine's own menu instead of none.
    sigc::signal<void, BrowserId, long, long, long, const ContextElement&, bool&> OnContextMenu;
    // (id, keyCode, modifier, cancel): Windows virtual-key codes; modifier 17 Ctrl,
    // 18 Alt, 0 none; cancel = true keeps the key from the page.
    sigc::signal<void, BrowserId, long, long, bool&> OnWBKeyDown;
    // (id, text, kind): kind 2 is a link or a text naming an address.
    sigc::signal<void, BrowserId, const std::string&, long> OnWBDrop;

    // Headers of every transaction, while switched on: (id, url, requestHeaders) and
    // (id, url, responseHeaders, redirectUrl, redirectHeaders).
    sigc::signal<void, BrowserId, const std::string&, const std::string&>
        ProtocolHandlerOnBeginTransaction;
    sigc::signal<void, BrowserId, const std::string&, const std::string&, const std::string&,
                 const std::string&>
        ProtocolHandlerOnResponse;
};

}  // namespace vz

#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "browser/control/BrowserControl.h"

typedef struct _GtkWidget GtkWidget;

namespace vz {

// Process-wide engine set-up, given before the first control is made.
struct EngineOptions {
    // Where cookies, local storage and the cache live. Empty: nothing is kept on disk
    // (each run starts clean), which the tests use.
    std::filesystem::path dataFolder;
    // Where a crashed page goes back to, and what Home shows without a start address.
    std::string homeAddress;
    // Pages are drawn without GPU compositing: on machines whose GL runs in software, where
    // compositing through it would cost more than it saves, and in tests (deterministic and
    // cheap on small machines).
    bool softwareRendering = false;
    // The web-process sandbox, where the kernel allows it.
    bool sandbox = true;
};
void ConfigureEngine(const EngineOptions& options);
const EngineOptions& GetEngineOptions();

// Serves the pages of a URI scheme of the program's own (the kiosk home page). The
// handler gets the full address and returns HTML; an empty result is "not found".
// Register before the first control is made.
void RegisterPageScheme(const std::string& scheme,
                        std::function<std::string(const std::string& uri)> handler);

// How long a page may keep its web process unresponsive before the process is ended and
// the browser shows the home address; zero or less leaves hanging pages alone. Applies to
// every control of the process, at once. The engine itself takes a few seconds to notice
// that a process does not respond; the time counts from then.
void SetHangRecoveryTime(std::chrono::milliseconds time);

// The browser control on WebKitGTK: one WebKitWebView per browser id in a GtkStack.
class kwWB : public BrowserControl {
  public:
    kwWB();
    ~kwWB() override;
    kwWB(const kwWB&) = delete;
    kwWB& operator=(const kwWB&) = delete;

    // The widget to put into a window (a GtkStack; the control keeps a reference).
    GtkWidget* Widget() const;

    BrowserId AddBrowser() override;
    bool RemoveBrowser(BrowserId id) override;
    int BrowserCount() const override;
    std::vector<BrowserId> BrowserIds() const override;
    void BringToFront(BrowserId id) override;
    BrowserId FrontBrowser() const override;
    void SetFocus(BrowserId id) override;
    void ApplySettings(const BrowserSettings& settings) override;
    const BrowserSettings& Settings() const override;

    void Navigate(BrowserId id, const std::string& address) override;
    void NavigateTyped(BrowserId id, const std::string& address) override;
    void Stop(BrowserId id) override;
    void Refresh(BrowserId id) override;
    void Refresh2(BrowserId id, int level) override;
    void GoBack(BrowserId id) override;
    void GoForward(BrowserId id) override;
    void GoHome(BrowserId id) override;
    void LoadHtml(BrowserId id, const std::string& html, const std::string& baseUrl) override;
    std::string LocationURL(BrowserId id) const override;
    std::string LocationName(BrowserId id) const override;
    std::string DocumentTitle(BrowserId id) const override;
    int ReadyState(BrowserId id) const override;

    void SelectAll(BrowserId id) override;
    void Paste(BrowserId id) override;
    void Copy(BrowserId id) override;
    void Cut(BrowserId id) override;
    void ShowPageProperties(BrowserId id) override;
    bool SavePage(BrowserId id, const std::string& path) override;
    void Print(BrowserId id) override;
    void PrintPreview(BrowserId id) override;
    void PageSetup(BrowserId id) override;
    void ShowCertificate(BrowserId id) override;
    bool SaveAsBitmap(BrowserId id, const std::string& path) override;
    std::optional<Picture> DrawPage(BrowserId id, int width, int height) override;

    std::optional<DocumentObject> Document(BrowserId id) override;
    std::optional<DocumentObject> ActiveFrameDocument(BrowserId id) override;
    bool IsFrameset(BrowserId id) override;

    bool FindNext(BrowserId id, const std::string& text, bool down, bool wholeWord,
                  bool matchCase) override;
    long HighlightAll(BrowserId id, const std::string& text, bool wholeWord, bool matchCase,
                      const std::string& color, bool allFrames) override;
    void ClearHighlights(BrowserId id) override;

    long StartDownload(const std::string& address, const std::string& folder) override;
    bool CancelDownload(long downloadId) override;
    void EnableHeaderEvents(bool on) override;

    std::vector<StoredCookie> StoredCookies() override;
    bool DeleteStoredCookie(const StoredCookie& cookie) override;
    std::vector<StoredSiteData> StoredSiteDataList() override;
    bool RemoveStoredSiteData(const std::string& domain) override;
    std::vector<std::string> VisitedPages() override;
    bool DeleteVisitedPage(const std::string& url) override;
    bool ClearWebsiteData() override;
    void ClearVisitedPages() override;

    // For the control's own implementation files only.
    struct Impl;
    Impl& Internals() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vz

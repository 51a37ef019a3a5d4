/*
 * Implements the browser-control interface for window tests without a real engine. Each browser is
 * a FakeBrowser record in a map keyed by id. Action calls append one text line to calls, mostly
 * built by Record from the name, the id and an optional argument. Queries that only read state log
 * nothing. Public fields set beforehand decide answers, such as failAdd, findResult,
 * highlightCount and saveFails. The cookie, site-data and visited-page lists are what the cache
 * methods return and erase from. front follows the browser in front: the first added browser takes
 * it, and removing it passes it to the lowest remaining id.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "browser/control/BrowserControl.h"

namespace vz::test {

// A browser control for window tests: it keeps browsers as plain records, writes every
// call it receives into calls as one line ("Navigate 1 http://x/"), and lets the test
// raise any event through the public signals and read back what the handlers wrote.
class FakeBrowserControl : public BrowserControl {
  public:
    // One browser's state. An unset document makes Document return nothing. An empty title makes
    // LocationName fall back to url.
    struct FakeBrowser {
        std::string url;
        std::string title;
        int readyState = ready::kComplete;
        std::optional<DocumentObject> document;
        bool frameset = false;
    };

    // The call log, one line per logged call. It is read with LastCall and emptied with Clear,
    // which leaves browsers and front as they are.
    std::vector<std::string> calls;
    std::map<BrowserId, FakeBrowser> browsers;
    // 0 means no browser is in front; AddBrowser never hands out 0 as an id.
    BrowserId front = 0;
    BrowserSettings settings;
    bool failAdd = false;     // AddBrowser answers 0
    long highlightCount = 0;  // what HighlightAll answers
    bool findResult = false;  // what FindNext answers
    // StartDownload returns this value, then increments it, so the downloads get ids 1, 2, 3 and
    // so on.
    long nextDownloadId = 1;
    bool headerEvents = false;
    bool saveFails = false;  // SavePage answers false
    // What the engine keeps, as the cache window sees it.
    std::vector<StoredCookie> cookies;
    std::vector<StoredSiteData> siteData;
    std::vector<std::string> visited;  // newest first

    // Returns an empty string when nothing has been logged yet.
    std::string LastCall() const { return calls.empty() ? std::string() : calls.back(); }
    void Clear() { calls.clear(); }

    // Takes the lowest id from 1 upward not in use, so freed ids come back: with 1 and 3 present
    // the next is 2. The new browser starts at settings.startAddress, so ApplySettings must come
    // first to change it. A failed add logs a line but creates nothing.
    BrowserId AddBrowser() override {
        if (failAdd) {
            calls.push_back("AddBrowser failed");
            return 0;
        }
        BrowserId id = 1;
        while (browsers.count(id)) {
            ++id;
        }
        browsers[id].url = settings.startAddress;
        if (front == 0) {
            front = id;
        }
        calls.push_back("AddBrowser " + std::to_string(id));
        return id;
    }
    // Logs the call even for an unknown id, then answers false. Because the map is ordered, a
    // removed front browser hands front to the smallest remaining id, or to 0 if none remain.
    bool RemoveBrowser(BrowserId id) override {
        calls.push_back("RemoveBrowser " + std::to_string(id));
        if (!browsers.erase(id)) {
            return false;
        }
        if (front == id) {
            front = browsers.empty() ? 0 : browsers.begin()->first;
        }
        return true;
    }
    int BrowserCount() const override { return static_cast<int>(browsers.size()); }
    std::vector<BrowserId> BrowserIds() const override {
        std::vector<BrowserId> ids;
        for (const auto& [id, b] : browsers) {
            ids.push_back(id);
        }
        return ids;
    }
    // The call is always logged, but front moves only to an id that exists.
    void BringToFront(BrowserId id) override {
        calls.push_back("BringToFront " + std::to_string(id));
        if (browsers.count(id)) {
            front = id;
        }
    }
    BrowserId FrontBrowser() const override { return front; }
    void SetFocus(BrowserId id) override { calls.push_back("SetFocus " + std::to_string(id)); }
    void ApplySettings(const BrowserSettings& s) override {
        settings = s;
        calls.push_back("ApplySettings");
    }
    const BrowserSettings& Settings() const override { return settings; }

    // Changes the record's url at once. NavigateTyped below only logs, so LocationURL is unchanged
    // after it.
    void Navigate(BrowserId id, const std::string& address) override {
        Record("Navigate", id, address);
        if (browsers.count(id)) {
            browsers[id].url = address;
        }
    }
    void NavigateTyped(BrowserId id, const std::string& address) override {
        Record("NavigateTyped", id, address);
    }
    void Stop(BrowserId id) override { Record("Stop", id); }
    void Refresh(BrowserId id) override { Record("Refresh", id); }
    void Refresh2(BrowserId id, int level) override {
        Record("Refresh2", id, std::to_string(level));
    }
    void GoBack(BrowserId id) override { Record("GoBack", id); }
    void GoForward(BrowserId id) override { Record("GoForward", id); }
    void GoHome(BrowserId id) override { Record("GoHome", id); }
    void LoadHtml(BrowserId id, const std::string& html, const std::string& baseUrl) override {
        Record("LoadHtml", id, baseUrl);
    }
    std::string LocationURL(BrowserId id) const override {
        auto it = browsers.find(id);
        return it == browsers.end() ? std::string() : it->second.url;
    }
    // An unknown id yields an empty string. A known id yields its title, or its url when the title
    // is empty.
    std::string LocationName(BrowserId id) const override {
        auto it = browsers.find(id);
        if (it == browsers.end()) {
            return {};
        }
        return it->second.title.empty() ? it->second.url : it->second.title;
    }
    // Prefers the document's title when a document is set; otherwise the record's title, with no
    // fallback to the url.
    std::string DocumentTitle(BrowserId id) const override {
        auto it = browsers.find(id);
        if (it == browsers.end()) {
            return {};
        }
        return it->second.document ? it->second.document->title : it->second.title;
    }
    // An unknown id reports uninitialized rather than complete.
    int ReadyState(BrowserId id) const override {
        auto it = browsers.find(id);
        return it == browsers.end() ? ready::kUninitialized : it->second.readyState;
    }

    void SelectAll(BrowserId id) override { Record("SelectAll", id); }
    void Paste(BrowserId id) override { Record("Paste", id); }
    void Copy(BrowserId id) override { Record("Copy", id); }
    void Cut(BrowserId id) override { Record("Cut", id); }
    void ShowPageProperties(BrowserId id) override { Record("ShowPageProperties", id); }
    // Logged either way. Answers true only when saveFails is off and the browser exists.
    bool SavePage(BrowserId id, const std::string& path) override {
        Record("SavePage", id, path);
        return !saveFails && browsers.count(id) > 0;
    }
    void Print(BrowserId id) override { Record("Print", id); }
    void PrintPreview(BrowserId id) override { Record("PrintPreview", id); }
    void PageSetup(BrowserId id) override { Record("PageSetup", id); }
    void ShowCertificate(BrowserId id) override { Record("ShowCertificate", id); }
    bool SaveAsBitmap(BrowserId id, const std::string& path) override {
        Record("SaveAsBitmap", id, path);
        return browsers.count(id) > 0;
    }
    // Builds an all-white picture at 4 bytes per pixel: 10x5 gives stride 40 and 200 bytes, logged
    // as "DrawPage 1 10x5". The size is multiplied in size_t. An unknown id gives nothing.
    std::optional<Picture> DrawPage(BrowserId id, int width, int height) override {
        Record("DrawPage", id, std::to_string(width) + "x" + std::to_string(height));
        if (!browsers.count(id)) {
            return std::nullopt;
        }
        Picture p;
        p.width = width;
        p.height = height;
        p.stride = width * 4;
        p.pixels.assign(static_cast<std::size_t>(p.stride) * static_cast<std::size_t>(height),
                        0xFF);
        return p;
    }

    std::optional<DocumentObject> Document(BrowserId id) override {
        Record("Document", id);
        auto it = browsers.find(id);
        return it == browsers.end() ? std::nullopt : it->second.document;
    }
    // Answers with the same document as Document; frames have no separate records.
    std::optional<DocumentObject> ActiveFrameDocument(BrowserId id) override {
        Record("ActiveFrameDocument", id);
        auto it = browsers.find(id);
        return it == browsers.end() ? std::nullopt : it->second.document;
    }
    bool IsFrameset(BrowserId id) override {
        auto it = browsers.find(id);
        return it != browsers.end() && it->second.frameset;
    }

    // Logs the text, then a space and three digits for down, wholeWord and matchCase, as "FindNext
    // 1 cat 101". Answers findResult whatever the id.
    bool FindNext(BrowserId id, const std::string& text, bool down, bool wholeWord,
                  bool matchCase) override {
        Record("FindNext", id, text + Flags(down, wholeWord, matchCase));
        return findResult;
    }
    // The digits here are wholeWord, matchCase and allFrames, followed by the color. An unknown id
    // answers 0 instead of highlightCount.
    long HighlightAll(BrowserId id, const std::string& text, bool wholeWord, bool matchCase,
                      const std::string& color, bool allFrames) override {
        Record("HighlightAll", id, text + Flags(wholeWord, matchCase, allFrames) + " " + color);
        return browsers.count(id) ? highlightCount : 0;
    }
    void ClearHighlights(BrowserId id) override { Record("ClearHighlights", id); }

    long StartDownload(const std::string& address, const std::string& folder) override {
        calls.push_back("StartDownload " + address + " " + folder);
        return nextDownloadId++;
    }
    // Answers true for any id, known or not.
    bool CancelDownload(long downloadId) override {
        calls.push_back("CancelDownload " + std::to_string(downloadId));
        return true;
    }
    void EnableHeaderEvents(bool on) override {
        headerEvents = on;
        calls.push_back(std::string("EnableHeaderEvents ") + (on ? "1" : "0"));
    }

    std::vector<StoredCookie> StoredCookies() override { return cookies; }
    // The log joins domain and path with no space between them. Every cookie matching on domain,
    // path and name is removed, duplicates included. The answer is true if at least one went.
    bool DeleteStoredCookie(const StoredCookie& cookie) override {
        calls.push_back("DeleteStoredCookie " + cookie.domain + cookie.path + " " + cookie.name);
        return std::erase_if(cookies, [&](const StoredCookie& c) {
                   return c.domain == cookie.domain && c.path == cookie.path &&
                          c.name == cookie.name;
               }) > 0;
    }
    std::vector<StoredSiteData> StoredSiteDataList() override { return siteData; }
    // Removes every entry with that domain; answers false when none matched.
    bool RemoveStoredSiteData(const std::string& domain) override {
        calls.push_back("RemoveStoredSiteData " + domain);
        return std::erase_if(siteData,
                             [&](const StoredSiteData& d) { return d.domain == domain; }) > 0;
    }
    std::vector<std::string> VisitedPages() override { return visited; }
    // Removes every equal copy of the url from the list.
    bool DeleteVisitedPage(const std::string& url) override {
        calls.push_back("DeleteVisitedPage " + url);
        return std::erase(visited, url) > 0;
    }
    // Empties cookies and site data but leaves visited pages, which only ClearVisitedPages
    // empties.
    bool ClearWebsiteData() override {
        calls.push_back("ClearWebsiteData");
        cookies.clear();
        siteData.clear();
        return true;
    }
    void ClearVisitedPages() override {
        calls.push_back("ClearVisitedPages");
        visited.clear();
    }

  private:
    // Drops the argument and its space when the argument is empty, giving lines such as "Stop 1".
    void Record(const char* name, BrowserId id, const std::string& arg = "") {
        std::string line = std::string(name) + " " + std::to_string(id);
        if (!arg.empty()) {
            line += " " + arg;
        }
        calls.push_back(line);
    }
    // Returns a leading space and three 0/1 digits in argument order, e.g. " 010".
    static std::string Flags(bool a, bool b, bool c) {
        return std::string(" ") + (a ? "1" : "0") + (b ? "1" : "0") + (c ? "1" : "0");
    }
};

}  // namespace vz::test

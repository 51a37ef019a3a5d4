// What the engine keeps for the visitor: cookies from the cookie manager, other website
// data from the website-data manager, and the kiosk's own history of visited pages, which
// lives beside the website data.

#include <memory>

#include "browser/control/kwWBPrivate.h"
#include "tools/VisitedHistory.h"

namespace vz {

namespace {

// How long a question to the engine's network process may take.
constexpr int kStoreTimeoutMs = 10000;

// The state of one asynchronous engine call, shared by the caller and the callback, so
// that a callback arriving after the caller gave up finds it still there.
struct AsyncWait {
    bool done = false;
    GAsyncResult* result = nullptr;
    ~AsyncWait() {
        if (result) {
            g_object_unref(result);
        }
    }
};
using AsyncWaitPtr = std::shared_ptr<AsyncWait>;

gpointer Hold(const AsyncWaitPtr& wait) {
    return new AsyncWaitPtr(wait);
}

void OnAsyncDone(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<AsyncWaitPtr> wait(static_cast<AsyncWaitPtr*>(data));
    (*wait)->result = G_ASYNC_RESULT(g_object_ref(result));
    (*wait)->done = true;
}

// The result of the call once it is done, or null when the time ran out.
GAsyncResult* Await(const AsyncWaitPtr& wait) {
    WaitUntil([&] { return wait->done; }, kStoreTimeoutMs);
    return wait->done ? wait->result : nullptr;
}

WebKitWebsiteDataManager* DataManager() {
    return webkit_web_context_get_website_data_manager(SharedWebContext());
}

WebKitCookieManager* CookieManager() {
    return webkit_website_data_manager_get_cookie_manager(DataManager());
}

// Every kind of website data but cookies, which are listed one by one.
constexpr auto kSiteDataTypes =
    static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_ALL & ~WEBKIT_WEBSITE_DATA_COOKIES);

std::string KindsInWords(WebKitWebsiteDataTypes types) {
    static const std::pair<WebKitWebsiteDataTypes, const char*> kNames[] = {
        {WEBKIT_WEBSITE_DATA_MEMORY_CACHE, "memory cache"},
        {WEBKIT_WEBSITE_DATA_DISK_CACHE, "disk cache"},
        {WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE, "offline cache"},
        {WEBKIT_WEBSITE_DATA_SESSION_STORAGE, "session storage"},
        {WEBKIT_WEBSITE_DATA_LOCAL_STORAGE, "local storage"},
        {WEBKIT_WEBSITE_DATA_WEBSQL_DATABASES, "web databases"},
        {WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES, "IndexedDB databases"},
        {WEBKIT_WEBSITE_DATA_DEVICE_ID_HASH_SALT, "device ids"},
        {WEBKIT_WEBSITE_DATA_HSTS_CACHE, "HSTS"},
        {WEBKIT_WEBSITE_DATA_ITP, "tracking prevention"},
        {WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS, "service workers"},
        {WEBKIT_WEBSITE_DATA_DOM_CACHE, "DOM cache"},
    };
    std::string words;
    for (const auto& [type, name] : kNames) {
        if (types & type) {
            words += words.empty() ? "" : ", ";
            words += name;
        }
    }
    return words;
}

// The website data records other than cookies; the caller frees the list.
GList* FetchSiteData() {
    auto wait = std::make_shared<AsyncWait>();
    webkit_website_data_manager_fetch(DataManager(), kSiteDataTypes, nullptr, OnAsyncDone,
                                      Hold(wait));
    GAsyncResult* result = Await(wait);
    return result ? webkit_website_data_manager_fetch_finish(DataManager(), result, nullptr)
                  : nullptr;
}

void FreeSiteData(GList* records) {
    g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
}

GList* FetchCookies() {
    auto wait = std::make_shared<AsyncWait>();
    webkit_cookie_manager_get_all_cookies(CookieManager(), nullptr, OnAsyncDone, Hold(wait));
    GAsyncResult* result = Await(wait);
    return result ? webkit_cookie_manager_get_all_cookies_finish(CookieManager(), result, nullptr)
                  : nullptr;
}

void FreeCookies(GList* cookies) {
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

std::string Text(const char* value) {
    return value ? value : "";
}

// The visited pages of this process, kept with the website data (in memory when the
// engine keeps nothing on disk).
VisitedHistory& Visited() {
    static std::unique_ptr<VisitedHistory> history;
    if (!history) {
        const std::filesystem::path& data = GetEngineOptions().dataFolder;
        history = std::make_unique<VisitedHistory>(
            data.empty() ? std::filesystem::path() : data / "web-data" / "visited.sqlite");
    }
    return *history;
}

}  // namespace

void RecordVisitedPage(const std::string& uri) {
    Safely("RecordVisitedPage", [&] { Visited().Record(uri); });
}

std::vector<StoredCookie> kwWB::StoredCookies() {
    std::vector<StoredCookie> list;
    GList* cookies = FetchCookies();
    for (GList* l = cookies; l; l = l->next) {
        auto* cookie = static_cast<SoupCookie*>(l->data);
        list.push_back({Text(soup_cookie_get_domain(cookie)), Text(soup_cookie_get_path(cookie)),
                        Text(soup_cookie_get_name(cookie))});
    }
    FreeCookies(cookies);
    return list;
}

bool kwWB::DeleteStoredCookie(const StoredCookie& wanted) {
    bool removed = false;
    GList* cookies = FetchCookies();
    for (GList* l = cookies; l; l = l->next) {
        auto* cookie = static_cast<SoupCookie*>(l->data);
        if (Text(soup_cookie_get_domain(cookie)) != wanted.domain ||
            Text(soup_cookie_get_path(cookie)) != wanted.path ||
            Text(soup_cookie_get_name(cookie)) != wanted.name) {
            continue;
        }
        auto wait = std::make_shared<AsyncWait>();
        webkit_cookie_manager_delete_cookie(CookieManager(), cookie, nullptr, OnAsyncDone,
                                            Hold(wait));
        if (GAsyncResult* result = Await(wait)) {
            removed |= webkit_cookie_manager_delete_cookie_finish(CookieManager(), result,
                                                                  nullptr) != FALSE;
        }
    }
    FreeCookies(cookies);
    return removed;
}

std::vector<StoredSiteData> kwWB::StoredSiteDataList() {
    std::vector<StoredSiteData> list;
    GList* records = FetchSiteData();
    for (GList* l = records; l; l = l->next) {
        auto* data = static_cast<WebKitWebsiteData*>(l->data);
        const auto types = static_cast<WebKitWebsiteDataTypes>(webkit_website_data_get_types(data) &
                                                               kSiteDataTypes);
        if (types != 0) {
            list.push_back({Text(webkit_website_data_get_name(data)), KindsInWords(types)});
        }
    }
    FreeSiteData(records);
    return list;
}

bool kwWB::RemoveStoredSiteData(const std::string& domain) {
    GList* records = FetchSiteData();
    GList* matching = nullptr;
    for (GList* l = records; l; l = l->next) {
        auto* data = static_cast<WebKitWebsiteData*>(l->data);
        if (Text(webkit_website_data_get_name(data)) == domain) {
            matching = g_list_prepend(matching, data);
        }
    }
    bool removed = false;
    if (matching) {
        auto wait = std::make_shared<AsyncWait>();
        webkit_website_data_manager_remove(DataManager(), kSiteDataTypes, matching, nullptr,
                                           OnAsyncDone, Hold(wait));
        if (GAsyncResult* result = Await(wait)) {
            removed =
                webkit_website_data_manager_remove_finish(DataManager(), result, nullptr) != FALSE;
        }
    }
    g_list_free(matching);
    FreeSiteData(records);
    return removed;
}

std::vector<std::string> kwWB::VisitedPages() {
    return Visited().Addresses();
}

bool kwWB::DeleteVisitedPage(const std::string& url) {
    return Visited().Remove(url);
}

bool kwWB::ClearWebsiteData() {
    // The web processes keep decoded resources in memory besides what the network process
    // caches; both go, so that no page of the last visitor comes back from either.
    webkit_web_context_clear_cache(SharedWebContext());
    auto wait = std::make_shared<AsyncWait>();
    webkit_website_data_manager_clear(DataManager(), WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
                                      OnAsyncDone, Hold(wait));
    GAsyncResult* result = Await(wait);
    return result &&
           webkit_website_data_manager_clear_finish(DataManager(), result, nullptr) != FALSE;
}

void kwWB::ClearVisitedPages() {
    Safely("ClearVisitedPages", [] { Visited().Clear(); });
}

}  // namespace vz

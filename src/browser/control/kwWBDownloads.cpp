// Downloads of the browser control: those a page leads to and those started with
// StartDownload. Each becomes a record with an id of its own, and the engine's download
// signals become the control's file-download events. Where a file goes is always the
// program's decision: a download nobody chose a place for is cancelled, the base name is
// cleaned, an existing file is never overwritten, and a downloaded file is never opened.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "browser/control/kwWBPrivate.h"
#include "core/modMain.h"
#include "downloads/DownloadRules.h"

namespace vz {

namespace {

namespace fs = std::filesystem;

// The code a transfer aborted by its client reports (E_ABORT), for the cancel event.
constexpr long kAbortCode = static_cast<std::int32_t>(0x80004004);

// Headers as "Name: value" lines, each ended by CR LF.
std::string HeaderLines(SoupMessageHeaders* headers) {
    std::string text;
    if (!headers) {
        return text;
    }
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) {
            auto* out = static_cast<std::string*>(data);
            out->append(name).append(": ").append(value ? value : "").append("\r\n");
        },
        &text);
    return text;
}

// A file name fit to be the last part of a path: no separators or control characters, no
// hidden name, no ".." anywhere, short enough for the engine's temporary name, and never a name
// that means "this folder" or "the folder above".
std::string SanitizeBaseName(const std::string& name) {
    return SuggestedDownloadName(name);
}

// A downloaded file is data for the visitor to take away, never a program: whatever mode
// the engine created it with, nobody may execute it, and no set-id bit stays.
void RemoveExecuteBits(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) {
        return;
    }
    fs::permissions(path,
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec |
                        fs::perms::set_uid | fs::perms::set_gid | fs::perms::sticky_bit,
                    fs::perm_options::remove | fs::perm_options::nofollow, ec);
}

// The path a download is written to, from the path the window handed back: the folder
// part is the window's choice and stays as given; the base name is cleaned, and when a
// file of that name exists, "name (1).ext", "name (2).ext" … is taken instead.
fs::path DestinationFor(const std::string& chosen) {
    const std::string::size_type slash = chosen.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    const std::string base =
        SanitizeBaseName(slash == std::string::npos ? chosen : chosen.substr(slash + 1));
    const fs::path first = fs::path(folder) / base;
    std::error_code ec;
    // symlink_status, so that a dangling link is not taken for a free name either.
    if (!fs::exists(fs::symlink_status(first, ec))) {
        return first;
    }
    const fs::path basePath(base);
    const std::string stem = basePath.stem().string();
    const std::string extension = basePath.extension().string();
    for (int n = 1; n < 10000; ++n) {
        fs::path candidate = fs::path(folder) / (stem + " (" + std::to_string(n) + ")" + extension);
        if (!fs::exists(fs::symlink_status(candidate, ec))) {
            return candidate;
        }
    }
    // Every numbered name is taken: the engine refuses to overwrite the first one, and the
    // download ends with an error.
    return first;
}

// Addresses compared the way the engine writes them ("http://host" and "http://host/" are
// the same), so that only a real redirect gives a redirect address.
std::string NormalizedUri(const std::string& uri) {
    std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(
        g_uri_parse(uri.c_str(), G_URI_FLAGS_SCHEME_NORMALIZE, nullptr), &g_uri_unref);
    if (!parsed) {
        return uri;
    }
    std::unique_ptr<char, decltype(&g_free)> text(g_uri_to_string(parsed.get()), &g_free);
    return text ? std::string(text.get()) : uri;
}

DownloadRecord* FindRecord(kwWB::Impl& impl, long id) {
    auto it = impl.downloads.find(id);
    return it == impl.downloads.end() ? nullptr : it->second.get();
}

// Asks the engine to stop; the cancel event follows from the engine's failed signal.
void CancelRecord(DownloadRecord& record) {
    if (record.cancelRequested || record.finished) {
        return;
    }
    record.cancelRequested = true;
    if (record.download) {
        webkit_download_cancel(record.download.get());
    }
}

// The handlers run nested main loops (message boxes, the Save dialog), in which the
// download may end and its record go away. So events get copies of the record's values,
// never references into it, and after every event the record is looked up again by id.
DownloadRecord* AfterEvent(kwWB::Impl& impl, long id, bool cancel) {
    DownloadRecord* record = FindRecord(impl, id);
    if (record && cancel) {
        CancelRecord(*record);
    }
    return record;
}

// Raised once, when the response is first seen.
DownloadRecord* RaiseResponse(DownloadRecord& record) {
    kwWB::Impl& impl = *record.owner;
    WebKitURIResponse* response = webkit_download_get_response(record.download.get());
    if (record.responseRaised || !response || record.cancelRequested) {
        return &record;
    }
    record.responseRaised = true;
    const long id = record.id;
    const std::string url = record.url;
    bool cancel = false;
    impl.self->OnFileDLResponse(
        record.browser, id, url, static_cast<long>(webkit_uri_response_get_status_code(response)),
        HeaderLines(webkit_uri_response_get_http_headers(response)), cancel);
    return AfterEvent(impl, id, cancel);
}

void OnResponseNotify(WebKitDownload*, GParamSpec*, gpointer data) {
    Safely("OnFileDLResponse", [&] { RaiseResponse(*static_cast<DownloadRecord*>(data)); });
}

gboolean OnDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer data) {
    // Always handled here: the engine's own default would save into the user's download
    // folder, which a kiosk never does on its own.
    Safely("FileDownloadEx", [&] {
        auto* record = static_cast<DownloadRecord*>(data);
        kwWB::Impl& impl = *record->owner;
        const long id = record->id;
        record = RaiseResponse(*record);
        if (!record || record->cancelRequested) {
            return;
        }
        FileDownloadExArgs args;
        args.url = record->url;
        args.fileName = SanitizeBaseName(suggested ? suggested : "");
        args.extension = fs::path(args.fileName).extension().string();
        WebKitURIResponse* response = webkit_download_get_response(download);
        if (response) {
            args.responseHeaders = HeaderLines(webkit_uri_response_get_http_headers(response));
            const char* finalUri = webkit_uri_response_get_uri(response);
            if (finalUri && NormalizedUri(record->url) != NormalizedUri(finalUri)) {
                args.redirectUrl = finalUri;
            }
        }
        if (record->browser == 0) {
            args.path = (fs::path(record->folder) / args.fileName).string();
        }
        // The progress flag asks for the engine's own progress window, which a kiosk does
        // not have; progress events are raised either way.
        args.sendProgress = false;
        args.cancel = false;
        impl.self->FileDownloadEx(record->browser, id, args);
        // A kiosk never writes a file nobody chose a place for.
        record = AfterEvent(impl, id, args.cancel || args.path.empty());
        if (!record || record->cancelRequested) {
            return;
        }
        // The engine takes a plain file path here.
        record->destination = DestinationFor(args.path);
        webkit_download_set_destination(download, record->destination.c_str());
    });
    return TRUE;
}

void OnReceivedData(WebKitDownload* download, guint64, gpointer data) {
    Safely("OnFileDLProgress", [&] {
        auto* record = static_cast<DownloadRecord*>(data);
        if (record->cancelRequested) {
            return;
        }
        kwWB::Impl& impl = *record->owner;
        WebKitURIResponse* response = webkit_download_get_response(download);
        const auto expected =
            static_cast<long long>(response ? webkit_uri_response_get_content_length(response) : 0);
        const auto received =
            static_cast<long long>(webkit_download_get_received_data_length(download));
        const long id = record->id;
        const std::string url = record->url;
        bool cancel = false;
        impl.self->OnFileDLProgress(record->browser, id, url, received, expected, cancel);
        AfterEvent(impl, id, cancel);
    });
}

void OnFailed(WebKitDownload*, GError* error, gpointer data) {
    Safely("OnFileDLDownloadError", [&] {
        auto* record = static_cast<DownloadRecord*>(data);
        record->failed = true;
        if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                            WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
            // Whoever asked, the outcome is a cancel, not an error.
            record->cancelRequested = true;
        } else if (!record->cancelRequested) {
            record->errorText =
                error && error->message && *error->message ? error->message : "Download failed";
        }
    });
}

void OnFinished(WebKitDownload* download, gpointer data) {
    auto* record = static_cast<DownloadRecord*>(data);
    kwWB::Impl& impl = *record->owner;
    const long id = record->id;
    const BrowserId browser = record->browser;
    const std::string url = record->url;
    const bool failed = record->failed;
    const bool cancelled = record->cancelRequested;
    const std::string errorText = record->errorText;
    if (!failed && !record->destination.empty()) {
        RemoveExecuteBits(record->destination);
    }
    if (failed && !record->destination.empty()) {
        // What a cancelled or failed download wrote is a fragment; the name was new (no
        // download overwrites), so the file is ours to remove.
        std::error_code ec;
        std::filesystem::remove(record->destination, ec);
    }
    // The record goes first, so that the handlers see a download that has ended (its id is
    // no longer known to CancelDownload) and nothing of it is touched after they ran.
    {
        // The engine holds the download during the signal; this reference makes it plain.
        GObjectPtr<WebKitDownload> keep = GObjectPtr<WebKitDownload>::Ref(download);
        record->finished = true;
        impl.downloads.erase(id);
    }
    Safely("OnFileDLEndDownload", [&] {
        if (!failed) {
            impl.self->OnFileDLEndDownload(browser, id, url);
        } else if (cancelled) {
            impl.self->OnFileDLCancelDownload(browser, id, url, kAbortCode);
        } else {
            impl.self->OnFileDLDownloadError(browser, id, url, errorText);
        }
    });
}

// Connects the engine's signals to the record and raises the events of a starting
// download. The record must already be in impl.downloads.
void Attach(kwWB::Impl& impl, DownloadRecord& record, WebKitDownload* download) {
    record.owner = &impl;
    record.download = GObjectPtr<WebKitDownload>::Ref(download);
    gpointer data = &record;
    record.handlers = {
        g_signal_connect(download, "notify::response", G_CALLBACK(OnResponseNotify), data),
        g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), data),
        g_signal_connect(download, "received-data", G_CALLBACK(OnReceivedData), data),
        g_signal_connect(download, "failed", G_CALLBACK(OnFailed), data),
        g_signal_connect(download, "finished", G_CALLBACK(OnFinished), data),
    };
    const long id = record.id;
    const BrowserId browser = record.browser;
    WebKitURIRequest* request = webkit_download_get_request(download);
    const std::string requestHeaders =
        request ? HeaderLines(webkit_uri_request_get_http_headers(request)) : std::string();
    bool cancel = false;
    const std::string url = record.url;
    impl.self->OnFileDLBeginningTransaction(browser, id, url, requestHeaders, cancel);
    DownloadRecord* current = AfterEvent(impl, id, cancel);
    if (!current || current->cancelRequested || browser == 0) {
        return;
    }
    // A page download also raises the older event, which can refuse it.
    cancel = false;
    impl.self->FileDownload(browser, false, cancel);
    AfterEvent(impl, id, cancel);
}

}  // namespace

DownloadRecord::~DownloadRecord() {
    if (!download) {
        return;
    }
    for (gulong handler : handlers) {
        g_signal_handler_disconnect(download.get(), handler);
    }
    handlers.clear();
    if (!finished && !cancelRequested) {
        webkit_download_cancel(download.get());
    }
}

void OnDownloadStarted(kwWB::Impl& impl, WebKitDownload* download) {
    for (const auto& [id, record] : impl.downloads) {
        if (record->download.get() == download) {
            return;  // StartDownload took it when the engine handed it over
        }
    }
    WebKitWebView* view = webkit_download_get_web_view(download);
    if (!view) {
        DownloadRecord* pending = impl.pendingStart;
        if (pending && !pending->download) {
            Attach(impl, *pending, download);
        }
        return;
    }
    Browser* b = impl.FindByView(view);
    if (!b) {
        return;  // a download of another control
    }
    auto record = std::make_unique<DownloadRecord>();
    record->id = ++impl.lastDownloadId;
    record->browser = b->id;
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    record->url = uri ? uri : "";
    DownloadRecord& ref = *record;
    impl.downloads[record->id] = std::move(record);
    Attach(impl, ref, download);
}

long kwWB::StartDownload(const std::string& address, const std::string& folder) {
    return ModuleGuard("kwWB", "StartDownload", [&]() -> long {
        if (address.empty()) {
            return 0;
        }
        Impl& impl = *impl_;
        auto record = std::make_unique<DownloadRecord>();
        const long id = ++impl.lastDownloadId;
        record->id = id;
        record->browser = 0;
        record->url = address;
        record->folder = folder;
        record->owner = &impl;
        DownloadRecord* pending = record.get();
        impl.downloads[id] = std::move(record);
        // The engine may announce the download inside this call or later; the pending
        // record lets OnDownloadStarted recognise it in the first case, and in the second
        // the download is attached right here, before its first signal can arrive.
        impl.pendingStart = pending;
        auto download = GObjectPtr<WebKitDownload>::Adopt(
            webkit_web_context_download_uri(SharedWebContext(), address.c_str()));
        impl.pendingStart = nullptr;
        DownloadRecord* current = FindRecord(impl, id);
        if (current && !current->download) {
            if (!download) {
                impl.downloads.erase(id);
                return 0L;
            }
            Attach(impl, *current, download.get());
        }
        return id;
    });
}

bool kwWB::CancelDownload(long downloadId) {
    return ModuleGuard("kwWB", "CancelDownload", [&] {
        DownloadRecord* record = FindRecord(*impl_, downloadId);
        if (!record || record->finished) {
            return false;
        }
        CancelRecord(*record);
        return true;
    });
}

}  // namespace vz

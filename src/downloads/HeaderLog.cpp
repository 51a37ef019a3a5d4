/*
 * Builds the header viewer's entries as plain text. HeaderLog keeps only the byte and character
 * sizes of the entries the view holds, not their text. Each Add returns the text to append and how
 * many characters to delete from the front, so the view matches these counts only when every
 * Append is applied in the order returned.
 */
#include "downloads/HeaderLog.h"

#include <glib.h>

#include <memory>

namespace vz {

namespace {

constexpr const char* kCrLf = "\r\n";

struct GFreeDeleter {
    // g_utf8_make_valid returns a newly allocated copy, which must be released with g_free.
    void operator()(gchar* p) const { g_free(p); }
};

}  // namespace

std::string BeginTransactionEntry(long browserId, const std::string& url,
                                  const std::string& requestHeaders) {
    return "ProtocolHandlerOnBeginTransaction<<<wbUID>>> " + std::to_string(browserId) + kCrLf +
           "<<<URL>>>" + url + kCrLf + "RequestHeaders>>>" + kCrLf + requestHeaders;
}

std::string ResponseEntry(long browserId, const std::string& url,
                          const std::string& responseHeaders, const std::string& redirectedUrl,
                          const std::string& redirectHeaders) {
    return "ProtocolHandlerOnResponse<<<wbUID>>> " + std::to_string(browserId) + kCrLf +
           "<<<URL>>>" + url + kCrLf + "<<<RedirectedURL>>> " + redirectedUrl + kCrLf +
           "<<<RedirectHeaders>>>" + kCrLf + redirectHeaders + "<<<ResponseHeaders>>>" + kCrLf +
           responseHeaders;
}

std::string BeforeNavigateEntry(const std::string& url) {
    return "BeforeNavigate2<<<URL>>> " + url;
}

std::string DocumentCompleteEntry(const std::string& url) {
    return "DocumentComplete<<<URL>>> " + url;
}

HeaderLog::Append HeaderLog::Add(const std::string& entry) {
    Append a;
    std::unique_ptr<gchar, GFreeDeleter> valid(
        g_utf8_make_valid(entry.data(), static_cast<gssize>(entry.size())));
    a.text = valid.get();
    // Two bytes are held back for the CR LF, so a single entry never passes the limit.
    const std::size_t room = limit_ > 2 ? limit_ - 2 : 0;
    if (a.text.size() > room) {
        // Cut on a character boundary.
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(a.text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        a.text.resize(cut);
    }
    a.text += kCrLf;
    const Size size{a.text.size(), static_cast<std::size_t>(g_utf8_strlen(
                                       a.text.data(), static_cast<gssize>(a.text.size())))};
    // Drops the oldest entries whole until the new one fits; the loop stops once none are left, so
    // the new entry is always kept. Example: with limit 100 and 90 bytes held, a 20-byte entry
    // drops old entries until at most 80 bytes remain.
    while (!entries_.empty() && bytes_ + size.bytes > limit_) {
        a.dropChars += entries_.front().chars;
        ++a.droppedEntries;
        bytes_ -= entries_.front().bytes;
        chars_ -= entries_.front().chars;
        entries_.pop_front();
    }
    entries_.push_back(size);
    bytes_ += size.bytes;
    chars_ += size.chars;
    return a;
}

void HeaderLog::Clear() {
    entries_.clear();
    bytes_ = 0;
    chars_ = 0;
}

}  // namespace vz

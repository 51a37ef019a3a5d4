#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace vz {

// The entries of the header viewer's log, as the viewer shows them.

// The start of a transaction: browser id, address and the request headers.
std::string BeginTransactionEntry(long browserId, const std::string& url,
                                  const std::string& requestHeaders);
// A response: browser id, address, the address it redirects to ("" when none), the
// headers of the redirect and those of the response.
std::string ResponseEntry(long browserId, const std::string& url,
                          const std::string& responseHeaders, const std::string& redirectedUrl,
                          const std::string& redirectHeaders);
// The lines the main window's navigation events add.
std::string BeforeNavigateEntry(const std::string& url);
std::string DocumentCompleteEntry(const std::string& url);

// Which entries the log keeps. A viewer left open on a kiosk for days must not grow without
// bound, so only the newest entries up to a fixed size are kept and old ones are dropped
// whole. The size is counted in bytes of the text as shown (UTF-8), each entry with the
// CR LF that ends it.
class HeaderLog {
  public:
    // One mebibyte: several hundred page loads of headers, far more than anyone reads on
    // screen, and small enough that the text view stays quick to scroll and lay out.
    static constexpr std::size_t kDefaultLimitBytes = 1024 * 1024;

    explicit HeaderLog(std::size_t limitBytes = kDefaultLimitBytes) : limit_(limitBytes) {}

    // What the text view must do to append one entry.
    struct Append {
        std::string text;           // valid UTF-8, ended by CR LF, within the limit
        std::size_t dropChars = 0;  // characters to delete at the start first
        std::size_t droppedEntries = 0;
    };
    // Takes the entry: made valid UTF-8 (the view shows nothing else), cut to the limit
    // when it alone would pass it, and CR LF appended; then the oldest entries that no
    // longer fit are given up.
    Append Add(const std::string& entry);

    void Clear();
    std::size_t Bytes() const { return bytes_; }
    std::size_t Chars() const { return chars_; }
    std::size_t Entries() const { return entries_.size(); }
    std::size_t Limit() const { return limit_; }

  private:
    struct Size {
        std::size_t bytes;
        std::size_t chars;
    };
    std::size_t limit_;
    std::deque<Size> entries_;
    std::size_t bytes_ = 0;
    std::size_t chars_ = 0;
};

}  // namespace vz

#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "browser/NavigationPolicy.h"

namespace vz {

// ---- Interception ------------------------------------------------------------------

// The extensions the page context menu offers to download, as one text.
inline constexpr const char* kDownloadableExtensions =
    ".zip,.exe,.cab,.pdf,.wav,.snd,.av,.aif,.aifc,.aiff,.wma,.mid,.rmi,.midi,.asx,.wax,.m3u,"
    ".wvx,.mp3,.mp2v,.mpa,.mpe,.mpeg,.mpg,.m1v,.mp2,.mov,.qt,.avi,.wmp,.wmx,.wmv,.asf,.wm,"
    ".wmd,.wmv,.swf,.xlf,.rar,.arj,.sfv,.ice";

// True when the extension is not empty and occurs anywhere in kDownloadableExtensions,
// ignoring case. It is a plain substring test, so ".", "," and the first letters of a
// listed extension are accepted too.
bool IsUrlDownloadable(const std::string& extension);

// "+" becomes a space and "%" with two hexadecimal digits the byte of that code; every
// other character is copied.
std::string UrlDecode(const std::string& text);

// The longest name a download is written under, in bytes. Shorter than the file systems'
// limit: the engine writes into a temporary file named after the download, with a suffix
// of its own, and the control may add " (n)" to avoid an existing file.
inline constexpr std::size_t kMaxDownloadNameBytes = 200;

// A safe file name cut to at most maxBytes on a character boundary, keeping its extension
// when the extension is short enough to leave room for a stem.
std::string FitFileName(const std::string& safeName, std::size_t maxBytes);

// The name a file offered by a page is saved under when no dialog asks: the suggested name
// made safe (SafeFileName) and fitted to kMaxDownloadNameBytes, or "download" when nothing
// usable is left of it.
std::string SuggestedDownloadName(const std::string& suggested);

// The full path of that file in the download folder.
std::string DownloadTargetPath(const std::string& folder, const std::string& suggested);

// The texts the download handlers show.
std::string DownloadFinishedText(const std::string& url);
std::string DownloadCancelledText(const std::string& url);
std::string DownloadErrorText(const std::string& url, const std::string& error);
// The server-error message for a status, or nothing when the status passes (only 301 and
// codes of 400 and above are errors).
std::optional<std::string> ServerErrorText(long status);

// ---- Download manager --------------------------------------------------------------

// The file-name part of an address: the parser's file name when the address parses;
// otherwise the text after the last "/" (one trailing "/" removed first; empty when there
// is no "/" after the first character), cut before its first "?" and then its first "#".
std::string ExtractPureFilename(const std::string& url);

// The renaming counter after one more file: the number at the start of the text (leading
// blanks skipped, 0 when there is none) plus one.
std::string NextRenameCounter(const std::string& counterText);

// The name a renamed download gets: counter, text and extension, made safe; "download"
// and the extension when nothing usable is left.
std::string RenamedFileName(const std::string& counter, const std::string& text,
                            const std::string& extension);

// The size the response headers announce: the text after "content-length:" (any case)
// from the first space up to the next CR LF, and its value. Nothing when the headers have
// no such line.
struct AnnouncedLength {
    std::string text;  // keeps its leading space, as the size label shows it
    double bytes = 0;
};
std::optional<AnnouncedLength> ContentLengthOf(const std::string& responseHeaders);

// The whole percentage of received in total (rounded), or nothing without a total.
std::optional<long> PercentOf(long long received, double total);

// A number as the labels show it: rounded to two decimals, without trailing zeros.
std::string PlainNumber(double value);

// The transfer rate of a running download, timed with the monotonic clock: the clock of
// the day jumps at midnight, when the system clock is set and when summer time begins or
// ends, and would then give a negative or a wrong elapsed time.
class TransferMeter {
  public:
    using Clock = std::chrono::steady_clock;

    void Reset() { start_.reset(); }
    bool Started() const { return start_.has_value(); }
    // The first file event of a download starts the clock; later calls keep it.
    void Start(Clock::time_point now);
    // "Transfer rate: N KB/s" (N = bytes ÷ seconds ÷ 1000), or nothing before a whole
    // second has passed since the start.
    std::optional<std::string> RateText(long long received, Clock::time_point now) const;

  private:
    std::optional<Clock::time_point> start_;
};

// Why an address may not be fetched by the download manager, or "" when it may: only
// http and https addresses that the main window's navigation check lets through.
std::string DownloadUrlRefusal(const std::string& url, const NavigationContext& ctx);

// ---- Files of the download manager -------------------------------------------------

// "dllastrename.txt": counter "|" text, then CR LF.
std::string FormatLastRename(const std::string& counter, const std::string& text);
// The counter (before the first "|") and the text (between the first and the second "|")
// of the file's content; nothing when it holds no "|".
struct LastRename {
    std::string counter;
    std::string text;
};
std::optional<LastRename> ParseLastRename(const std::string& content);

}  // namespace vz

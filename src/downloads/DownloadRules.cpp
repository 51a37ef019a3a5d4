/*
 * Text rules behind the download handlers and the download manager: the file name a download is
 * saved under, decoding and parsing of addresses and headers, the texts the boxes show, progress
 * figures and the rename file. Names pass through SafeFileName first and FitFileName last, with
 * "download" standing in for an empty result. TransferMeter's start time is the only state kept
 * here.
 */
#include "downloads/DownloadRules.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "browser/AddressParser.h"
#include "downloads/DownloadFolder.h"
#include "downloads/SafeFileName.h"
#include "downloads/StatusTexts.h"

namespace vz {

namespace {

constexpr const char* kFallbackName = "download";

// Lowers byte by byte, so the result keeps the length and positions of the input; ContentLengthOf
// relies on that to index the original headers.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        c = g_ascii_tolower(c);
    }
    return text;
}

int HexValue(char c) {
    return g_ascii_isxdigit(c) ? g_ascii_xdigit_value(c) : -1;
}

}  // namespace

bool IsUrlDownloadable(const std::string& extension) {
    if (extension.empty()) {
        return false;
    }
    return LowerAscii(kDownloadableExtensions).find(LowerAscii(extension)) != std::string::npos;
}

std::string UrlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // Example: "%41" gives byte 65 ("A"). "%zz", or "%4" at the very end, fails the test,
            // and its "%" is copied as it stands.
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string FitFileName(const std::string& safeName, std::size_t maxBytes) {
    if (safeName.size() <= maxBytes) {
        return safeName;
    }
    auto cut = [](std::string text, std::size_t bytes) {
        std::size_t at = std::min(bytes, text.size());
        // Steps back while the byte at the cut is a UTF-8 continuation byte (10xxxxxx), so the cut
        // falls before the whole character that byte belongs to.
        while (at > 0 && at < text.size() &&
               (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            --at;
        }
        text.resize(at);
        return text;
    };
    const std::string::size_type dot = safeName.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : safeName.substr(dot);
    // With maxBytes 200, a 250-byte name ending in ".pdf" keeps a 196-byte stem plus ".pdf". When
    // there is no extension, or it is over 100 bytes, the whole name is cut instead.
    if (extension.empty() || extension.size() > maxBytes / 2) {
        return cut(safeName, maxBytes);
    }
    return cut(safeName.substr(0, dot), maxBytes - extension.size()) + extension;
}

std::string SuggestedDownloadName(const std::string& suggested) {
    std::string name = SafeFileName(suggested);
    // A name too long for the file system loses its end, but the extension tells what the
    // file is: it is kept.
    const std::string::size_type dot = suggested.rfind('.');
    // Applies only when the suggested name passes kMaxFileNameBytes and what follows its last dot
    // is at most 15 bytes. Stem and extension are made safe apart and joined again, so the name
    // ends with the extension that FitFileName then keeps.
    if (suggested.size() > kMaxFileNameBytes && dot != std::string::npos &&
        suggested.size() - dot <= 16) {
        const std::string extension = SafeFileName(suggested.substr(dot + 1));
        const std::string stem = SafeFileName(suggested.substr(0, dot));
        if (!extension.empty() && !stem.empty()) {
            name = stem + "." + extension;
        }
    }
    name = FitFileName(name, kMaxDownloadNameBytes);
    return name.empty() ? std::string(kFallbackName) : name;
}

std::string DownloadTargetPath(const std::string& folder, const std::string& suggested) {
    return AddBackslash(folder) + SuggestedDownloadName(suggested);
}

std::string DownloadFinishedText(const std::string& url) {
    return "Download Finished >> " + url;
}

std::string DownloadCancelledText(const std::string& url) {
    return "Download Cancelled >> " + url;
}

std::string DownloadErrorText(const std::string& url, const std::string& error) {
    return "Unable to download " + url + " due to errors." + "\r\n" + error;
}

std::optional<std::string> ServerErrorText(long status) {
    // 301 is the one status below 400 treated as an error: 404 and 500 give a message, while 200
    // and 302 give nothing.
    if (status != 301 && status < 400) {
        return std::nullopt;
    }
    return "OnFileDLResponse - Server error. CODE: " + HttpStatusText(status);
}

std::string ExtractPureFilename(const std::string& url) {
    const ParsedAddress parsed = ParseAddress(url);
    if (parsed.valid) {
        return parsed.fileName;
    }
    std::string text = url;
    if (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    const std::string::size_type slash = text.rfind('/');
    // Example: the unparsed "folder/name.zip?x=1#top" gives "name.zip". "/x" gives nothing, since
    // its only slash is the first character.
    if (slash == std::string::npos || slash == 0) {
        return {};
    }
    std::string name = text.substr(slash + 1);
    name = name.substr(0, name.find('?'));
    return name.substr(0, name.find('#'));
}

std::string NextRenameCounter(const std::string& counterText) {
    std::size_t i = 0;
    while (i < counterText.size() && (counterText[i] == ' ' || counterText[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < counterText.size() && (counterText[i] == '-' || counterText[i] == '+')) {
        negative = counterText[i] == '-';
        ++i;
    }
    // Far beyond any number of downloads; the limit keeps the sum in range.
    constexpr long long kLimit = 999999999999LL;
    long long value = 0;
    // Digits stop being read once the value reaches kLimit, so the value stays near ten times the
    // limit and the sum fits in long long. Examples: " 41abc" gives "42", "-3" gives "-2", and ""
    // gives "1".
    while (i < counterText.size() && g_ascii_isdigit(counterText[i]) && value < kLimit) {
        value = value * 10 + (counterText[i] - '0');
        ++i;
    }
    return std::to_string((negative ? -value : value) + 1);
}

std::string RenamedFileName(const std::string& counter, const std::string& text,
                            const std::string& extension) {
    std::string name = FitFileName(SafeFileName(counter + text + extension), kMaxDownloadNameBytes);
    if (name.empty()) {
        name = WithDefaultExtension(kFallbackName, extension);
    }
    return name;
}

std::optional<AnnouncedLength> ContentLengthOf(const std::string& responseHeaders) {
    const std::string lower = LowerAscii(responseHeaders);
    const std::string key = "content-length:";
    const std::string::size_type at = lower.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // The index found in the lowered copy is valid in responseHeaders. The text runs from the
    // first space after the key to the next CR LF, or to the end when there is none.
    const std::string::size_type space = responseHeaders.find(' ', at + key.size());
    AnnouncedLength length;
    if (space != std::string::npos) {
        const std::string::size_type end = responseHeaders.find("\r\n", space);
        length.text = responseHeaders.substr(
            space, end == std::string::npos ? std::string::npos : end - space);
    }
    // Leading blanks are skipped; what follows the digits does not count.
    const std::string::size_type first = length.text.find_first_not_of(" \t");
    double value = 0;
    // first is npos when the text is empty or all blanks; the loop then does not run and bytes
    // stays 0. Example: " 1024\r\n" gives text " 1024" and bytes 1024.
    for (std::size_t i = first; i < length.text.size(); ++i) {
        if (!g_ascii_isdigit(length.text[i])) {
            break;
        }
        value = value * 10 + (length.text[i] - '0');
    }
    length.bytes = value;
    return length;
}

std::optional<long> PercentOf(long long received, double total) {
    if (total <= 0) {
        return std::nullopt;
    }
    // Example: 512 of 2048 bytes gives 25. A zero or negative total gives nothing, which also
    // avoids the division.
    return std::lround(static_cast<double>(received) * 100.0 / total);
}

std::string PlainNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    // Example: 12.5 prints "12.50" and leaves "12.5", and 3 leaves "3". -0.001 prints "-0.00",
    // which ends as "-0" and is returned as "0".
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

void TransferMeter::Start(Clock::time_point now) {
    if (!start_) {
        start_ = now;
    }
}

std::optional<std::string> TransferMeter::RateText(long long received,
                                                   Clock::time_point now) const {
    if (!start_ || received < 1) {
        return std::nullopt;
    }
    const std::chrono::duration<double> elapsed = now - *start_;
    if (elapsed < std::chrono::seconds(1)) {
        return std::nullopt;
    }
    // Example: 250000 bytes after 2 seconds gives 125, shown as "Transfer rate: 125 KB/s".
    const double rate = static_cast<double>(received) / elapsed.count() / 1000.0;
    return "Transfer rate: " + PlainNumber(rate) + " KB/s";
}

std::string DownloadUrlRefusal(const std::string& url, const NavigationContext& ctx) {
    const ParsedAddress parsed = ParseAddress(url);
    const bool web = parsed.valid && (parsed.scheme == "http" || parsed.scheme == "https") &&
                     !parsed.host.empty();
    // An address whose second character is ":" is refused even when it parses as a web address.
    if (!web || (url.size() >= 2 && url[1] == ':')) {
        return "Only web addresses (http:// or https://) can be downloaded. Not fetched: " + url;
    }
    if (JudgeNavigation(url, ctx) == Verdict::Refuse) {
        return "This address is not allowed on this computer. Not fetched: " + url;
    }
    return {};
}

std::string FormatLastRename(const std::string& counter, const std::string& text) {
    return counter + "|" + text + "\r\n";
}

std::optional<LastRename> ParseLastRename(const std::string& content) {
    const std::string::size_type first = content.find('|');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    LastRename r;
    r.counter = content.substr(0, first);
    std::string rest = content.substr(first + 1);
    // Example: "7|report|x\r\n" gives counter "7" and text "report". "7|report\r\n" gives the
    // same, since without a second "|" the whole rest is kept before the line break is trimmed.
    rest = rest.substr(0, rest.find('|'));
    // The line break that ends the file is no part of the text.
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) {
        rest.pop_back();
    }
    r.text = rest;
    return r;
}

}  // namespace vz

#include "downloads/SafeFileName.h"

#include <glib.h>

#include <memory>

namespace vz {

namespace {

struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};

bool Removed(gunichar c) {
    switch (g_unichar_type(c)) {
        case G_UNICODE_CONTROL:              // C0, DEL, C1
        case G_UNICODE_FORMAT:               // bidirectional overrides, zero-width marks
        case G_UNICODE_LINE_SEPARATOR:       // U+2028
        case G_UNICODE_PARAGRAPH_SEPARATOR:  // U+2029
            return true;
        default:
            return false;
    }
}

bool Replaced(gunichar c) {
    return c < 0x80 &&
           std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsTrimmed(char c) {
    return c == '.' || c == ' ';
}

// Cuts text to at most maxBytes without splitting a UTF-8 character.
void CutToBytes(std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return;
    }
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    text.resize(cut);
}

// Removes leading dots and spaces, and trailing dots and spaces.
void TrimDotsAndSpaces(std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && IsTrimmed(text[first])) {
        ++first;
    }
    std::size_t last = text.size();
    while (last > first && IsTrimmed(text[last - 1])) {
        --last;
    }
    text = text.substr(first, last - first);
}

// stem + "." + ext within kMaxFileNameBytes: a stem too long for both keeps the extension
// and loses its end. Empty when nothing of the stem would be left.
std::string JoinExtension(std::string stem, const std::string& ext) {
    if (ext.empty()) {
        return stem;
    }
    if (ext.size() + 2 > kMaxFileNameBytes) {
        return {};
    }
    CutToBytes(stem, kMaxFileNameBytes - ext.size() - 1);
    TrimDotsAndSpaces(stem);
    return stem.empty() ? std::string() : stem + "." + ext;
}

}  // namespace

std::string SafeFileName(std::string_view name) {
    std::unique_ptr<gchar, GFreeDeleter> valid(
        g_utf8_make_valid(name.data(), static_cast<gssize>(name.size())));
    std::string clean;
    clean.reserve(name.size());
    for (const char* p = valid.get(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (Removed(c)) {
            continue;
        }
        if (Replaced(c)) {
            clean.push_back('_');
        } else if (c == '.' && !clean.empty() && clean.back() == '.') {
            continue;  // one dot of a run is enough
        } else {
            clean.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
        }
    }
    TrimDotsAndSpaces(clean);
    CutToBytes(clean, kMaxFileNameBytes);
    // The cut may leave a dot or a space at the end.
    TrimDotsAndSpaces(clean);
    return clean;
}

std::string WithDefaultExtension(const std::string& safeName, std::string_view extension) {
    if (safeName.empty() || safeName.find('.') != std::string::npos) {
        return safeName;
    }
    std::string joined = JoinExtension(safeName, SafeFileName(extension));
    return joined.empty() ? safeName : joined;
}

std::string SaveDialogFileName(std::string_view typed, std::string_view defaultExtension) {
    return WithDefaultExtension(SafeFileName(typed), defaultExtension);
}

std::string PageFileName(std::string_view title, std::string_view extension) {
    std::string stem = SafeFileName(title);
    if (stem.empty()) {
        stem = "Untitled";
    }
    const std::string ext = SafeFileName(extension);
    if (ext.empty()) {
        return stem;
    }
    std::string joined = JoinExtension(stem, ext);
    return joined.empty() ? JoinExtension("Untitled", ext) : joined;
}

}  // namespace vz

/*
 * Converts text between UTF-8, UTF-16 (as char16_t units and as little-endian bytes) and
 * Windows-1252, and checks whether bytes are well-formed UTF-8. One step decoder, DecodeUtf8At,
 * serves both the validity check and UTF-8 to UTF-16 conversion, and one loop over UTF-16 units
 * serves both UTF-16 decoders. Ill-formed input becomes U+FFFD instead of failing, so every
 * conversion returns text. DecodeSystemText keeps valid UTF-8 as it stands and otherwise reads the
 * bytes as Windows-1252, where each byte maps to a code point. It also trims spaces and escapes
 * text for GLib markup.
 */
#include "core/TextCodec.h"

#include <glib.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vz {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five bytes that the code page
// leaves undefined map to the C1 control of the same value, as the Windows conversion does,
// so that no byte of an old file is lost.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// Picks the encoded length from the code point's size. For example, U+20AC gives E2 82 AC. Callers
// here pass only scalar values up to U+10FFFF, because lone surrogates are replaced before they
// arrive.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Code points above the BMP become a surrogate pair. For example, U+1F600 minus 0x10000 is 0xF600,
// which splits into 0xD83D and 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes one UTF-8 sequence at bytes[pos]. Returns the number of bytes it takes. For an
// ill-formed sequence, cp is U+FFFD and the count is the length of its longest well-formed
// prefix (at least 1), which is the replacement practice Unicode recommends: one U+FFFD per
// broken sequence, and the byte that broke it starts the next one.
std::size_t DecodeUtf8At(std::string_view bytes, std::size_t pos, char32_t& cp, bool& valid) {
    // pos must be below bytes.size(); only the continuation bytes are bounds-checked below.
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(pos);
    valid = false;
    cp = kReplacement;
    if (lead < 0x80) {
        cp = lead;
        valid = true;
        return 1;
    }
    std::size_t length = 0;
    unsigned char secondMin = 0x80;
    unsigned char secondMax = 0xBF;
    char32_t value = 0;
    // C0 and C1 could only start overlong two-byte forms. Stray continuation bytes (80..BF) and
    // F5..FF also reach the final branch and take one byte each.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) {
            secondMin = 0xA0;  // Overlong forms.
        } else if (lead == 0xED) {
            secondMax = 0x9F;  // Surrogates are not characters.
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) {
            secondMin = 0x90;  // Overlong forms.
        } else if (lead == 0xF4) {
            secondMax = 0x8F;  // Beyond U+10FFFF.
        }
    } else {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // A sequence cut off by the end of the input consumes what is there. For example, a
        // trailing E2 82 returns 2 and yields one U+FFFD.
        if (pos + i >= bytes.size()) {
            return i;
        }
        const unsigned char b = byteAt(pos + i);
        const unsigned char min = i == 1 ? secondMin : 0x80;
        const unsigned char max = i == 1 ? secondMax : 0xBF;
        // The byte that breaks the sequence is not consumed. E2 followed by 'A' returns 1, so 'A'
        // is decoded on the next step.
        if (b < min || b > max) {
            return i;
        }
        value = (value << 6) | (b & 0x3F);
    }
    cp = value;
    valid = true;
    return length;
}

template <class Sink>
void ForEachCodePoint(std::string_view utf8, Sink sink) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        bool valid = false;
        // Each step advances at least one byte, so the loop ends. Broken sequences reach the sink
        // as U+FFFD because valid is ignored.
        pos += DecodeUtf8At(utf8, pos, cp, valid);
        sink(cp);
    }
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Shared by both UTF-16 decoders: unit(i) gives the i-th code unit of count units.
template <class UnitAt>
std::string DecodeUtf16Units(std::size_t count, UnitAt unit) {
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t u = unit(i);
        // A pair is joined only when a low surrogate really follows. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(unit(i + 1))) {
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                                (static_cast<char32_t>(unit(i + 1)) - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t cp = 0;
        bool valid = false;
        pos += DecodeUtf8At(bytes, pos, cp, valid);
        if (!valid) {
            return false;
        }
    }
    return true;
}

std::string DecodeWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Only 0x80..0x9F need the table. The bytes below and above them equal their Latin-1 code
        // points.
        if (b >= 0x80 && b <= 0x9F) {
            AppendUtf8(out, kCp1252High[b - 0x80]);
        } else {
            AppendUtf8(out, b);
        }
    }
    return out;
}

std::string DecodeSystemText(std::string_view bytes) {
    // For example, "caf\xE9" is not valid UTF-8, so the E9 is read as é and comes out as C3 A9.
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    return DecodeWindows1252(bytes);
}

std::string EncodeUtf16Le(std::string_view utf8) {
    const std::u16string units = Utf8ToUtf16(utf8);
    std::string out;
    out.reserve(units.size() * 2);
    for (const char16_t u : units) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

std::string DecodeUtf16Le(std::string_view bytes) {
    // An odd trailing byte is dropped, because only whole two-byte units are counted.
    return DecodeUtf16Units(bytes.size() / 2, [&](std::size_t i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<char16_t>(lo | (hi << 8));
    });
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    // Ill-formed UTF-8 arrives here as U+FFFD, so the UTF-16 output always holds well-formed
    // units.
    ForEachCodePoint(utf8, [&](char32_t cp) { AppendUtf16(out, cp); });
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    return DecodeUtf16Units(utf16.size(), [&](std::size_t i) { return utf16[i]; });
}

std::string TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    // This search runs only once a non-blank exists, so last is at least first.
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string EscapeHtml(std::string_view text) {
    // The explicit length lets embedded NULs and views that are not NUL-terminated be escaped
    // whole.
    gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
    std::string out = escaped ? escaped : "";
    g_free(escaped);
    return out;
}

}  // namespace vz

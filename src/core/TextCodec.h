#pragma once

#include <string>
#include <string_view>

namespace vz {

// The program's strings are UTF-8. Files brought over from Windows may hold bytes of the
// Windows-1252 code page instead; such text is recognised (it is not valid UTF-8) and
// decoded as Windows-1252.
bool IsValidUtf8(std::string_view bytes);
std::string DecodeWindows1252(std::string_view bytes);
// Valid UTF-8 is returned as it is; anything else is decoded as Windows-1252.
std::string DecodeSystemText(std::string_view bytes);

// UTF-16 little-endian, as .reg files use it. Decoding replaces unpaired surrogates with
// U+FFFD; an odd trailing byte is dropped. Neither adds nor removes a byte-order mark: that
// belongs to the file format, not to the text.
std::string EncodeUtf16Le(std::string_view utf8);
std::string DecodeUtf16Le(std::string_view bytes);

// UTF-16 code units, for the paged string builder that counts characters the way the
// original runtime did. Ill-formed UTF-8 (here and in EncodeUtf16Le) becomes one U+FFFD per
// broken sequence; unpaired surrogates become U+FFFD on the way back.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The text with the characters that HTML gives a meaning (<, >, &, quotes) escaped.
std::string EscapeHtml(std::string_view text);

// Removes leading and trailing spaces (only U+0020, as the classic Trim does).
std::string TrimBlanks(std::string_view text);

}  // namespace vz

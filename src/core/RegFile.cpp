#include "core/RegFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/TextCodec.h"

namespace vz {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// regedit breaks a hex list after the comma that brings the line to this many characters,
// which keeps every line, the trailing backslash included, within 80 columns.
constexpr std::size_t kHexWrapColumn = 77;

constexpr char kHexDigits[] = "0123456789abcdef";

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimLeft(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimRight(std::string_view text) {
    const auto last = text.find_last_not_of(" \t");
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// Columns as regedit counts them: UTF-16 code units.
std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) {
            units += b >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

std::string_view AsText(const Bytes& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::string EscapeRegString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// True when the data is exactly what a "string" entry gives back on import: UTF-8 text
// without line breaks or NULs, followed by one NUL.
bool IsCleanString(const Bytes& data) {
    if (data.empty() || data.back() != 0) {
        return false;
    }
    const std::string_view text = AsText(data).substr(0, data.size() - 1);
    if (text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
        return false;
    }
    return IsValidUtf8(text);
}

std::string LowerHex(std::uint64_t number, int minDigits) {
    std::string digits;
    do {
        digits.insert(digits.begin(), kHexDigits[number & 0xF]);
        number >>= 4;
    } while (number != 0);
    if (static_cast<int>(digits.size()) < minDigits) {
        digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    }
    return digits;
}

void AppendHexList(std::string& line, const Bytes& data) {
    std::size_t column = Utf16Length(line);
    for (std::size_t i = 0; i < data.size(); ++i) {
        line += kHexDigits[data[i] >> 4];
        line += kHexDigits[data[i] & 0xF];
        if (i + 1 == data.size()) {
            break;
        }
        line += ',';
        column += 3;
        if (column >= kHexWrapColumn) {
            line += "\\\r\n  ";
            column = 2;
        }
    }
}

void AppendKeyTree(Hive& hive, const std::string& path, std::string& text) {
    const std::vector<RegValue> values = hive.EnumValues(path).value_or(std::vector<RegValue>{});
    if (!path.empty() || !values.empty()) {
        text += '[';
        text += FullKeyName(DecodeSystemText(path));
        text += ']';
        text += kLineBreak;
        for (const RegValue& value : values) {
            text += FormatRegValue(value);
            text += kLineBreak;
        }
        text += kLineBreak;
    }
    // The hive lists subkeys sorted without regard to case, which is regedit's order.
    const std::vector<std::string> subkeys =
        hive.EnumSubkeys(path).value_or(std::vector<std::string>{});
    for (const std::string& name : subkeys) {
        AppendKeyTree(hive, path.empty() ? name : path + '\\' + name, text);
    }
}

// ---- Import ----

// The file's text as UTF-8. regedit writes UTF-16LE with a byte order mark; REGEDIT4 files
// and hand-written ones are 8-bit text, UTF-8 or (from Windows) the ANSI code page.
std::string DecodeRegFileText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) {
        return DecodeUtf16Le(bytes.substr(2));
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    return DecodeSystemText(bytes);
}

std::string LineMessage(std::size_t lineNumber, std::string_view what) {
    return "Line " + std::to_string(lineNumber) + ": " + std::string(what);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// 1 to maxDigits hexadecimal digits and nothing else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// "xx,xx,..." with blanks allowed around the bytes and one trailing comma tolerated, as
// hand-edited files often have it. An empty list is empty data.
std::optional<Bytes> ParseHexList(std::string_view list) {
    Bytes bytes;
    list = TrimRight(TrimLeft(list));
    if (list.empty()) {
        return bytes;
    }
    if (list.back() == ',') {
        list.remove_suffix(1);
    }
    while (true) {
        const auto comma = list.find(',');
        const std::string_view token = TrimRight(TrimLeft(list.substr(0, comma)));
        const auto byte = ParseHexNumber(token, 2);
        if (!byte) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(*byte));
        if (comma == std::string_view::npos) {
            return bytes;
        }
        list.remove_prefix(comma + 1);
    }
}

// A quoted string at the start of text: `"..."` with \\ and \" unescaped. A backslash
// before any other character is kept as it stands. Sets rest to what follows the closing
// quote; nullopt when the quote is never closed.
std::optional<std::string> ParseQuoted(std::string_view text, std::string_view& rest) {
    if (text.empty() || text.front() != '"') {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            rest = text.substr(i + 1);
            return out;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            out += text[++i];
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// One change a .reg file asks for. Value changes belong to the key of the last key line
// before them.
struct RegChange {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    std::string key;   // key changes: the normalized path
    std::string name;  // value changes
    std::uint32_t type = REG_NONE;
    Bytes data;
};

// Why a line cannot be applied; any such line refuses the whole file.
struct LineFault {
    std::string message;
};

std::optional<LineFault> ParseKeyLine(std::string_view line, std::size_t lineNumber,
                                      RegChange& change) {
    if (line.size() < 2 || line.back() != ']') {
        return LineFault{LineMessage(lineNumber, "the key line has no closing bracket.")};
    }
    std::string_view name = line.substr(1, line.size() - 2);
    const bool remove = name.starts_with('-');
    if (remove) {
        name.remove_prefix(1);
    }
    const bool inHklm = StartsWithNoCase(name, kHklmRootName) &&
                        (name.size() == kHklmRootName.size() || name[kHklmRootName.size()] == '\\');
    if (!inHklm) {
        return LineFault{LineMessage(lineNumber, "the key " + std::string(name) + " is not under " +
                                                     std::string(kHklmRootName) + ".")};
    }
    auto path = Hive::NormalizeKey(name.substr(kHklmRootName.size()));
    if (!path) {
        return LineFault{
            LineMessage(lineNumber, "the key name " + std::string(name) + " is not valid.")};
    }
    if (const auto problem = Hive::KeyLimitProblem(*path)) {
        return LineFault{LineMessage(lineNumber, *problem + ".")};
    }
    if (remove && path->empty()) {
        return LineFault{LineMessage(lineNumber, "the root key cannot be deleted.")};
    }
    change.kind = remove ? RegChange::Kind::DeleteKey : RegChange::Kind::CreateKey;
    change.key = std::move(*path);
    return std::nullopt;
}

std::optional<LineFault> ParseValueLine(std::string_view line, std::size_t lineNumber,
                                        bool afterKey, RegChange& change) {
    std::string_view rest;
    if (line.front() == '@') {
        rest = line.substr(1);
    } else if (auto quoted = ParseQuoted(line, rest)) {
        change.name = std::move(*quoted);
    } else {
        return LineFault{LineMessage(lineNumber, "the value name has no closing quote.")};
    }
    if (const auto problem = Hive::ValueNameLimitProblem(change.name)) {
        return LineFault{LineMessage(lineNumber, *problem + ".")};
    }
    rest = TrimLeft(rest);
    if (!rest.starts_with('=')) {
        return LineFault{LineMessage(lineNumber, "'=' is missing after the value name.")};
    }
    rest = TrimLeft(rest.substr(1));
    if (!afterKey) {
        return LineFault{LineMessage(lineNumber, "the value does not follow a key line.")};
    }

    if (rest == "-") {
        change.kind = RegChange::Kind::DeleteValue;
        return std::nullopt;
    }
    change.kind = RegChange::Kind::SetValue;
    const auto badData = [&] {
        return LineFault{LineMessage(lineNumber, "the value data is not valid.")};
    };
    if (rest.starts_with('"')) {
        std::string_view after;
        auto text = ParseQuoted(rest, after);
        if (!text || !TrimLeft(after).empty()) {
            return badData();
        }
        change.type = REG_SZ;
        change.data.assign(text->begin(), text->end());
        change.data.push_back(0);
    } else if (StartsWithNoCase(rest, "dword:")) {
        const auto number = ParseHexNumber(rest.substr(6), 8);
        if (!number) {
            return badData();
        }
        change.type = REG_DWORD;
        for (int shift = 0; shift < 32; shift += 8) {
            change.data.push_back(static_cast<std::uint8_t>(*number >> shift));
        }
    } else if (StartsWithNoCase(rest, "hex:")) {
        auto bytes = ParseHexList(rest.substr(4));
        if (!bytes) {
            return badData();
        }
        change.type = REG_BINARY;
        change.data = std::move(*bytes);
    } else if (StartsWithNoCase(rest, "hex(")) {
        const auto close = rest.find("):");
        const auto number = close == std::string_view::npos
                                ? std::nullopt
                                : ParseHexNumber(rest.substr(4, close - 4), 8);
        auto bytes = number ? ParseHexList(rest.substr(close + 2)) : std::nullopt;
        if (!bytes) {
            return badData();
        }
        change.type = *number;
        change.data = std::move(*bytes);
    } else {
        return badData();
    }
    return std::nullopt;
}

constexpr std::string_view kAccessError = "Error accessing the registry.";
constexpr std::string_view kNothingImported = "Nothing was imported.";

// Applies the changes in one transaction. On any refused write nothing stays applied.
std::optional<std::string> ApplyChanges(Hive& hive, std::vector<RegChange>& changes) {
    if (changes.empty()) {
        return std::nullopt;
    }
    Hive::Batch batch(hive);
    if (!batch.Open()) {
        return std::string(kAccessError);
    }
    const std::string* key = nullptr;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        RegChange& change = changes[i];
        bool ok = true;
        switch (change.kind) {
            case RegChange::Kind::CreateKey:
                ok = hive.CreateKey(change.key);
                key = &change.key;
                break;
            case RegChange::Kind::DeleteKey:
                // Deleting a key that is not there is no error, as in regedit.
                ok = !hive.KeyExists(change.key) || hive.DeleteTree(change.key);
                key = nullptr;
                break;
            case RegChange::Kind::SetValue: {
                // The values that follow one key line are written together: a key of a
                // thousand values is one write, not a thousand.
                std::vector<RegValue> values;
                for (; i < changes.size() && changes[i].kind == RegChange::Kind::SetValue; ++i) {
                    values.push_back(
                        {std::move(changes[i].name), changes[i].type, std::move(changes[i].data)});
                }
                --i;
                ok = key && hive.SetValues(*key, values);
                break;
            }
            case RegChange::Kind::DeleteValue:
                ok = key &&
                     (!hive.QueryValue(*key, change.name) || hive.DeleteValue(*key, change.name));
                break;
        }
        if (!ok) {
            return std::string(kAccessError);
        }
    }
    if (!batch.Commit()) {
        return std::string(kAccessError);
    }
    return std::nullopt;
}

}  // namespace

std::string FullKeyName(std::string_view keyPath) {
    std::string full(kHklmRootName);
    if (!keyPath.empty()) {
        full += '\\';
        full += keyPath;
    }
    return full;
}

std::string FormatRegValue(const RegValue& value) {
    std::string line = value.name.empty()
                           ? std::string("@")
                           : '"' + EscapeRegString(DecodeSystemText(value.name)) + '"';
    line += '=';
    if (value.type == REG_SZ && IsCleanString(value.data)) {
        line += '"';
        line += EscapeRegString(AsText(value.data).substr(0, value.data.size() - 1));
        line += '"';
        return line;
    }
    if (value.type == REG_DWORD && value.data.size() == 4) {
        const std::uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                     (static_cast<std::uint32_t>(value.data[3]) << 24);
        line += "dword:" + LowerHex(number, 8);
        return line;
    }
    line +=
        value.type == REG_BINARY ? std::string("hex:") : "hex(" + LowerHex(value.type, 1) + "):";
    AppendHexList(line, value.data);
    return line;
}

std::optional<std::string> BuildRegText(Hive& hive, std::string_view key) {
    const auto stored = hive.StoredKeyPath(key);
    if (!stored) {
        return std::nullopt;
    }
    std::string text(kRegFileHeader);
    text += kLineBreak;
    text += kLineBreak;
    AppendKeyTree(hive, *stored, text);
    return text;
}

std::string EncodeRegFile(std::string_view text) {
    return "\xFF\xFE" + EncodeUtf16Le(text);
}

RegImportResult ImportRegFile(Hive& hive, std::string_view fileBytes) {
    const std::string text = DecodeRegFileText(fileBytes);
    std::vector<std::string_view> lines;
    for (std::string_view rest = text;;) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }

    const std::string_view header = TrimRight(lines.front());
    if (header != kRegFileHeader && header != kRegFileHeader4) {
        return {false, "The specified file is not a registry script."};
    }

    // The whole file is read before anything is written, and a faulty line anywhere refuses
    // it: a half-applied settings file (the start page of the new one, the password of the
    // old) is worse than either, above all when it comes to many kiosks at once.
    std::vector<RegChange> changes;
    bool afterKey = false;
    for (std::size_t i = 1; i < lines.size();) {
        const std::size_t lineNumber = i + 1;
        std::string line(TrimRight(TrimLeft(lines[i++])));
        if (line.empty() || line.front() == ';') {
            continue;
        }
        RegChange change;
        std::optional<LineFault> fault;
        if (line.front() == '[') {
            fault = ParseKeyLine(line, lineNumber, change);
            afterKey = !fault && change.kind == RegChange::Kind::CreateKey;
        } else if (line.front() == '"' || line.front() == '@') {
            // A backslash at the end continues a long hex list on the next line.
            while (line.ends_with('\\') && i < lines.size()) {
                line.pop_back();
                line += TrimRight(TrimLeft(lines[i++]));
            }
            fault = ParseValueLine(line, lineNumber, afterKey, change);
        } else {
            fault = LineFault{LineMessage(lineNumber, "the line is not a key or a value.")};
        }
        if (fault) {
            return {false, fault->message + " " + std::string(kNothingImported)};
        }
        changes.push_back(std::move(change));
    }
    if (auto failure = ApplyChanges(hive, changes)) {
        return {false, std::move(*failure)};
    }
    return {};
}

}  // namespace vz

/*
 * Runs the reg-style command line against a hive: query, add, delete, export and import, with the
 * messages and exit codes of reg.exe. RunRegCommand takes the operation word, refuses writes to a
 * damaged hive or warns before reads from it, and passes the whole argument list to one operation.
 * Each operation parses its switches with ParseArgs, turns the key name into a hive path with
 * ParseKeyName, and then reads or writes through Hive. Each one reports on out or err and returns
 * 0 or 1. Prompts read answers from in unless /f or /y is given, and an unanswered prompt cancels.
 */
#include "core/RegCommand.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>

#include "core/RegFile.h"
#include "core/TextCodec.h"
#include "core/TextFiles.h"

namespace vz {

namespace {

namespace fs = std::filesystem;

// The fixed texts printed on err or out. The wording follows reg.exe so that scripts written
// against it read the same messages.
constexpr std::string_view kInvalidSyntax =
    "ERROR: Invalid syntax. Type \"vavivizodure reg /?\" for usage.";
constexpr std::string_view kInvalidKeyName = "ERROR: Invalid key name.";
constexpr std::string_view kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.";
constexpr std::string_view kAccessDenied = "ERROR: Access is denied.";
constexpr std::string_view kFileError =
    "ERROR: Error opening the file. There may be a disk or file system error.";
constexpr std::string_view kSuccess = "The operation completed successfully.";
constexpr std::string_view kCanceled = "The operation was canceled by the user.";

// Printed on out for /? and, together with the syntax error, when no operation is given at all.
constexpr std::string_view kUsage =
    "Usage: vavivizodure [--app-dir DIR] [--registry FILE] reg OPERATION ...\n"
    "\n"
    "  reg query KEY [/v NAME | /ve] [/s]\n"
    "  reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "  reg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "  reg export [KEY] FILE [/y]\n"
    "  reg import FILE\n"
    "\n"
    "KEY    HKLM\\path or HKEY_LOCAL_MACHINE\\path (HKLM alone is the root).\n"
    "/v     The value NAME; /ve the key's default value; /va all values of the key.\n"
    "/s     Query the key and all its subkeys.\n"
    "/t     REG_SZ (the default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_BINARY, REG_DWORD,\n"
    "       REG_QWORD or REG_NONE.\n"
    "/d     The data: text; a number, decimal or 0x-hexadecimal, for REG_DWORD and\n"
    "       REG_QWORD; hex digits for REG_BINARY; strings separated by \\0 for\n"
    "       REG_MULTI_SZ.\n"
    "/f     Overwrite or delete without asking.\n"
    "/y     Overwrite an existing FILE without asking.\n"
    "\n"
    "export writes and import reads regedit's .reg format\n"
    "(Windows Registry Editor Version 5.00).\n";

// Upper-case digits are used for binary dumps and lower-case digits for numbers; a query shows
// REG_BINARY as "0A1B" and a REG_DWORD of 26 as "0x1a".
constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

// A damaged settings file is never written. Reads come from its last good copy, which
// the administrator is told about, so that an export made now is known to be that copy.
std::string DamageSentence(Hive& hive) {
    return "The settings file " + hive.File().string() + " cannot be read: " + hive.DamageReason() +
           ".";
}

// Sent to err before a query or export of a damaged hive, which still goes on. The second sentence
// depends on whether the hive could fall back to its last good copy: it either names the copy
// being read or says why that copy cannot serve.
std::string ReadWarning(Hive& hive) {
    std::string text = "WARNING: " + DamageSentence(hive);
    if (hive.State() == HiveState::DamagedFromCopy) {
        text += " Reading its last good copy " + hive.LastGoodFile().string() + " instead.";
    } else {
        text += " Its last good copy " + hive.LastGoodFile().string() +
                " cannot serve either: " + hive.CopyProblem() + ".";
    }
    return text;
}

// Returned in place of any add, delete or import while the hive is damaged, before their arguments
// are even parsed.
std::string WriteRefusal(Hive& hive) {
    return "ERROR: " + DamageSentence(hive) +
           " Nothing was changed; repair it first (see \"Settings file damaged\" in the "
           "README).";
}

// The exit code of every failed command is 1, with the message on err; an operation the user
// cancels returns 0 without calling this.
int Fail(std::ostream& err, std::string_view message) {
    err << message << '\n';
    return 1;
}

int Succeed(std::ostream& out) {
    out << kSuccess << '\n';
    return 0;
}

// Only ASCII letters change, so a UTF-8 byte of a key or type name is never altered by the
// comparisons below.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
    return out;
}

// Case-insensitive prefix test, used for the root of a key name: "hklm\\Software" matches "HKLM".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           ToLower(text.substr(0, prefix.size())) == ToLower(prefix);
}

// ---- Arguments ----

struct SwitchSpec {
    // Compared with the switch word after it has been lower-cased, so "/V", "-v" and "/v" are the
    // same switch.
    std::string_view name;  // lower case, without the slash
    // When true, the next word of the command line is taken as this switch's value, whatever it
    // looks like.
    bool takesArgument;
};

// Positional words keep their order. Each switch appears at most once, mapped to its value, which
// is empty for switches without an argument; the transparent comparator lets lookups use a
// string_view.
struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> switches;

    bool Has(std::string_view name) const { return switches.find(name) != switches.end(); }
    std::optional<std::string> Argument(std::string_view name) const {
        const auto it = switches.find(name);
        return it == switches.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

// Switches are written "/x" or "-x", in any case. On Linux a file name may start with a
// slash too, so only a slash or dash followed by letters alone counts as a switch; such a
// word that the operation does not know is a syntax error rather than a file name.
bool LooksLikeSwitch(std::string_view arg) {
    // "/?" and "-1" do not count as switches, since not every character after the first is a
    // letter; such words become positional arguments.
    return arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') &&
           std::all_of(arg.begin() + 1, arg.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// The words after the operation. nullopt for an unknown or repeated switch, or a switch
// whose argument is missing.
std::optional<ParsedArgs> ParseArgs(const std::vector<std::string>& args,
                                    std::initializer_list<SwitchSpec> known) {
    ParsedArgs parsed;
    // Starts at 1 because args[0] is the operation word. For "query HKLM\\A /v Name /s",
    // positional is {"HKLM\\A"} and switches are {s:"", v:"Name"}.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!LooksLikeSwitch(arg)) {
            parsed.positional.push_back(arg);
            continue;
        }
        const std::string name = ToLower(std::string_view(arg).substr(1));
        const auto spec = std::find_if(known.begin(), known.end(),
                                       [&](const SwitchSpec& s) { return s.name == name; });
        if (spec == known.end() || parsed.Has(name)) {
            return std::nullopt;
        }
        std::string value;
        if (spec->takesArgument) {
            // A value switch as the last word, such as "add KEY /v", has nothing to take, so the
            // whole command is a syntax error.
            if (++i == args.size()) {
                return std::nullopt;
            }
            value = args[i];
        }
        parsed.switches.emplace(name, std::move(value));
    }
    return parsed;
}

// "HKLM\path" or "HKEY_LOCAL_MACHINE\path" to the hive's key path ("" for the root).
// nullopt for any other root or a path with an empty part.
std::optional<std::string> ParseKeyName(std::string_view name) {
    // The long root name is tried first. The character after the root must be a backslash or the
    // end of the text, so "HKLMX\\A" is rejected and "HKLM" alone gives the root path; the rest,
    // with its leading backslash, goes to Hive::NormalizeKey.
    for (const std::string_view root : {kHklmRootName, std::string_view("HKLM")}) {
        if (StartsWithNoCase(name, root) &&
            (name.size() == root.size() || name[root.size()] == '\\')) {
            return Hive::NormalizeKey(name.substr(root.size()));
        }
    }
    return std::nullopt;
}

std::string DisplayKey(std::string_view storedPath) {
    return FullKeyName(DecodeSystemText(storedPath));
}

std::string DisplayValueName(std::string_view name) {
    return name.empty() ? std::string("(Default)") : DecodeSystemText(name);
}

// Asks on out and reads the answer from in. Only an answer starting with Y agrees; an
// empty answer or the end of the input counts as No, so that a script that pipes nothing
// in never destroys anything.
bool Confirm(std::ostream& out, std::istream& in, std::string_view question) {
    out << question << std::flush;
    std::string answer;
    if (!std::getline(in, answer)) {
        return false;
    }
    return !answer.empty() && (answer.front() == 'y' || answer.front() == 'Y');
}

// ---- Types and data ----

struct TypeName {
    std::uint32_t type;
    std::string_view name;
};

// Used in both directions: NameOfType for output and TypeOfName for /t. Types missing from the
// table are shown as REG_UNKNOWN and cannot be given to /t.
constexpr TypeName kTypeNames[] = {
    {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},   {REG_QWORD, "REG_QWORD"},
    {REG_NONE, "REG_NONE"},
};

std::string_view NameOfType(std::uint32_t type) {
    for (const TypeName& entry : kTypeNames) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    return "REG_UNKNOWN";
}

// Case-insensitive, so "/t reg_dword" is accepted.
std::optional<std::uint32_t> TypeOfName(std::string_view name) {
    const std::string lower = ToLower(name);
    for (const TypeName& entry : kTypeNames) {
        if (ToLower(entry.name) == lower) {
            return entry.type;
        }
    }
    return std::nullopt;
}

// Views the stored bytes as characters without copying, for the text types and for splitting
// multi-strings.
std::string_view AsText(const Bytes& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::string UpperHexBytes(const Bytes& data) {
    std::string out;
    out.reserve(data.size() * 2);
    for (const std::uint8_t b : data) {
        out += kUpperHex[b >> 4];
        out += kUpperHex[b & 0xF];
    }
    return out;
}

// "0x" and the little-endian number in lower-case hex without leading zeros.
std::string LittleEndianHex(const Bytes& data) {
    std::uint64_t number = 0;
    for (std::size_t i = data.size(); i-- > 0;) {
        number = (number << 8) | data[i];
    }
    std::string digits;
    do {
        digits.insert(digits.begin(), kLowerHex[number & 0xF]);
        number >>= 4;
    } while (number != 0);
    return "0x" + digits;
}

// The data column of a query line, as reg.exe shows each type.
std::string FormatData(const RegValue& value) {
    const std::string_view bytes = AsText(value.data);
    switch (value.type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            // The text is cut at its first NUL; anything stored after it is not shown.
            return DecodeSystemText(bytes.substr(0, bytes.find('\0')));
        case REG_DWORD:
            // A DWORD or QWORD whose data has the wrong length cannot be read as a number, so it
            // is shown as hex bytes like binary data.
            return value.data.size() == 4 ? LittleEndianHex(value.data) : UpperHexBytes(value.data);
        case REG_QWORD:
            return value.data.size() == 8 ? LittleEndianHex(value.data) : UpperHexBytes(value.data);
        case REG_MULTI_SZ: {
            // Trailing NULs are dropped first, and each remaining NUL becomes the two characters
            // "\\0". So 'a',0,'b',0,0 shows as a\0b, which is the form /d accepts back. Data that
            // is all NULs gives npos, and npos + 1 is 0, so it shows as empty.
            std::string_view rest = bytes.substr(0, bytes.find_last_not_of('\0') + 1);
            std::string out;
            while (true) {
                const auto nul = rest.find('\0');
                out += DecodeSystemText(rest.substr(0, nul));
                if (nul == std::string_view::npos) {
                    return out;
                }
                out += "\\0";
                rest.remove_prefix(nul + 1);
            }
        }
        default:
            return UpperHexBytes(value.data);
    }
}

// One row of query output: four spaces, then name, type and data separated by four spaces each.
// The unnamed value shows as (Default).
std::string ValueLine(const RegValue& value) {
    return "    " + DisplayValueName(value.name) + "    " + std::string(NameOfType(value.type)) +
           "    " + FormatData(value) + "\n";
}

// A decimal or "0x" hexadecimal number no larger than max, nothing else around it.
std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t max) {
    unsigned base = 10;
    // The "0x" prefix is taken only when at least one character follows it, so "0x" alone stays
    // decimal and fails on the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') {
            digit = static_cast<unsigned>(AsciiLower(c) - 'a' + 10);
        } else {
            return std::nullopt;
        }
        // Checked before the multiply, so the value never wraps. With max 0xFF and "FFF": 0 to 15,
        // then 15 to 255, then 255 > (255 - 15) / 16 = 15 and the text is refused. Signs, spaces
        // and a leading "+" also fail, as non-digits.
        if (value > (max - digit) / base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

// Writes the lowest byte first and keeps exactly size bytes: 26 with size 4 gives 1A 00 00 00.
Bytes LittleEndianBytes(std::uint64_t number, std::size_t size) {
    Bytes bytes;
    for (std::size_t i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    }
    return bytes;
}

// The bytes `reg add /t type /d text` stores; nullopt when the text does not fit the type.
std::optional<Bytes> DataForAdd(std::uint32_t type, std::string_view text) {
    Bytes data;
    switch (type) {
        case REG_DWORD:
        case REG_QWORD: {
            // No /d at all stores zero, as reg.exe does.
            const std::size_t size = type == REG_DWORD ? 4 : 8;
            // A DWORD is bounded at 0xFFFFFFFF, so "4294967296" is a syntax error rather than a
            // truncated value.
            const auto number =
                text.empty() ? std::optional<std::uint64_t>(0)
                             : ParseNumber(text, size == 4 ? 0xFFFFFFFFull : ~std::uint64_t{0});
            if (!number) {
                return std::nullopt;
            }
            return LittleEndianBytes(*number, size);
        }
        case REG_BINARY:
            // Each pair of hex digits is one byte, "0A1B" giving 0A 1B. An odd count is refused,
            // and so is any non-hex pair, because ParseNumber rejects it.
            if (text.size() % 2 != 0) {
                return std::nullopt;
            }
            for (std::size_t i = 0; i < text.size(); i += 2) {
                const auto byte = ParseNumber("0x" + std::string(text.substr(i, 2)), 0xFF);
                if (!byte) {
                    return std::nullopt;
                }
                data.push_back(static_cast<std::uint8_t>(*byte));
            }
            return data;
        case REG_MULTI_SZ:
            // Each string ends with a NUL and the list with one more. An empty string in
            // the middle would end the list early for every reader, so it is refused.
            for (std::string_view rest = text; !rest.empty();) {
                const auto separator = rest.find("\\0");
                const std::string_view part = rest.substr(0, separator);
                if (part.empty()) {
                    return std::nullopt;
                }
                data.insert(data.end(), part.begin(), part.end());
                data.push_back(0);
                if (separator == std::string_view::npos) {
                    break;
                }
                rest.remove_prefix(separator + 2);
                if (rest.empty()) {
                    return std::nullopt;
                }
            }
            data.push_back(0);
            return data;
        default:
            // REG_SZ, REG_EXPAND_SZ and REG_NONE: the text as the program's settings
            // write it, UTF-8 and one NUL.
            data.assign(text.begin(), text.end());
            data.push_back(0);
            return data;
    }
}

// ---- Operations ----

// The key and every key below it, parents first, subkeys in the hive's order.
void ForEachKey(Hive& hive, const std::string& path,
                const std::function<void(const std::string&)>& visit) {
    // Pre-order depth-first walk. A key whose subkeys cannot be listed is treated as having none.
    // At the root (empty path) child paths get no leading backslash.
    visit(path);
    for (const std::string& name : hive.EnumSubkeys(path).value_or(std::vector<std::string>{})) {
        ForEachKey(hive, path.empty() ? name : path + '\\' + name, visit);
    }
}

// With /v or /ve it shows one value; with /s it searches the whole subtree for it. Otherwise it
// shows the key's values and then its direct subkeys, or with /s every key below it with its
// values.
int Query(Hive& hive, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = ParseArgs(args, {{"v", true}, {"ve", false}, {"s", false}});
    if (!parsed || parsed->positional.size() != 1 || (parsed->Has("v") && parsed->Has("ve"))) {
        return Fail(err, kInvalidSyntax);
    }
    const auto key = ParseKeyName(parsed->positional[0]);
    if (!key) {
        return Fail(err, kInvalidKeyName);
    }
    // The key must already exist, or nothing is printed and the result is "not found". From here
    // on the path the hive returns is used for every read and for display.
    const auto stored = hive.StoredKeyPath(*key);
    if (!stored) {
        return Fail(err, kNotFound);
    }
    const bool recurse = parsed->Has("s");

    if (parsed->Has("v") || parsed->Has("ve")) {
        // /ve leaves the name empty, which is the key's default value.
        const std::string name = parsed->Argument("v").value_or("");
        if (!recurse) {
            const auto value = hive.QueryValue(*stored, name);
            if (!value) {
                return Fail(err, kNotFound);
            }
            out << '\n' << DisplayKey(*stored) << '\n' << ValueLine(*value) << '\n';
            return 0;
        }
        // With /s the value is searched for in the whole tree.
        std::string text = "\n";
        int matches = 0;
        ForEachKey(hive, *stored, [&](const std::string& path) {
            if (const auto value = hive.QueryValue(path, name)) {
                text += DisplayKey(path) + '\n' + ValueLine(*value) + '\n';
                ++matches;
            }
        });
        if (matches == 0) {
            return Fail(err, kNotFound);
        }
        out << text << "End of search: " << matches << " match(es) found.\n";
        return 0;
    }

    const auto keyBlock = [&](const std::string& path) {
        std::string text = DisplayKey(path) + '\n';
        for (const RegValue& value : hive.EnumValues(path).value_or(std::vector<RegValue>{})) {
            text += ValueLine(value);
        }
        return text + '\n';
    };
    std::string text = "\n";
    if (recurse) {
        ForEachKey(hive, *stored, [&](const std::string& path) { text += keyBlock(path); });
    } else {
        text += keyBlock(*stored);
        const auto subkeys = hive.EnumSubkeys(*stored).value_or(std::vector<std::string>{});
        for (const std::string& name : subkeys) {
            text += DisplayKey(stored->empty() ? name : *stored + '\\' + name) + '\n';
        }
        // The blank line after the subkey list is written only when there is a list, matching
        // reg.exe's layout.
        if (!subkeys.empty()) {
            text += '\n';
        }
    }
    out << text;
    return 0;
}

// Without /v or /ve it only creates the key; /t or /d without a value is a syntax error. With a
// value it stores it, asking first when it would overwrite one and /f is missing.
int Add(Hive& hive, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        std::istream& in) {
    const auto parsed =
        ParseArgs(args, {{"v", true}, {"ve", false}, {"t", true}, {"d", true}, {"f", false}});
    if (!parsed || parsed->positional.size() != 1 || (parsed->Has("v") && parsed->Has("ve"))) {
        return Fail(err, kInvalidSyntax);
    }
    const bool hasValue = parsed->Has("v") || parsed->Has("ve");
    if (!hasValue && (parsed->Has("t") || parsed->Has("d"))) {
        return Fail(err, kInvalidSyntax);
    }
    const auto key = ParseKeyName(parsed->positional[0]);
    if (!key) {
        return Fail(err, kInvalidKeyName);
    }
    // Hive limits on the key path and the value name are checked before any write, and the reason
    // is included in the error.
    if (const auto problem = Hive::KeyLimitProblem(*key)) {
        return Fail(err, "ERROR: Invalid key name: " + *problem + ".");
    }
    const std::string name = parsed->Argument("v").value_or("");
    if (const auto problem = Hive::ValueNameLimitProblem(name)) {
        return Fail(err, "ERROR: Invalid value name: " + *problem + ".");
    }
    // The type defaults to REG_SZ, and the data is built and checked even when only a key is
    // created. That case cannot fail, since empty text is valid REG_SZ data.
    const auto type = TypeOfName(parsed->Argument("t").value_or("REG_SZ"));
    const auto data = type ? DataForAdd(*type, parsed->Argument("d").value_or("")) : std::nullopt;
    if (!data) {
        return Fail(err, kInvalidSyntax);
    }

    if (!hasValue) {
        return hive.CreateKey(*key) ? Succeed(out) : Fail(err, kAccessDenied);
    }
    if (!parsed->Has("f")) {
        // The prompt appears only when the value already exists; a new value is written without
        // asking.
        if (const auto existing = hive.QueryValue(*key, name)) {
            if (!Confirm(
                    out, in,
                    "Value " + DisplayValueName(existing->name) + " exists, overwrite(Yes/No)? ")) {
                // A refused overwrite counts as success (exit 0), as in reg.exe.
                out << kCanceled << '\n';
                return 0;
            }
        }
    }
    return hive.SetValue(*key, name, *type, *data) ? Succeed(out) : Fail(err, kAccessDenied);
}

int Delete(Hive& hive, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           std::istream& in) {
    const auto parsed = ParseArgs(args, {{"v", true}, {"ve", false}, {"va", false}, {"f", false}});
    // The bools add up as integers, so giving more than one of /v, /ve and /va is a syntax error.
    if (!parsed || parsed->positional.size() != 1 ||
        parsed->Has("v") + parsed->Has("ve") + parsed->Has("va") > 1) {
        return Fail(err, kInvalidSyntax);
    }
    const auto key = ParseKeyName(parsed->positional[0]);
    if (!key) {
        return Fail(err, kInvalidKeyName);
    }
    const auto stored = hive.StoredKeyPath(*key);
    if (!stored) {
        return Fail(err, kNotFound);
    }
    const bool force = parsed->Has("f");
    // Unless /f is given, each delete asks first. A No prints the cancel message, and the caller
    // then returns 0.
    const auto confirmed = [&](const std::string& question) {
        if (force || Confirm(out, in, question)) {
            return true;
        }
        out << kCanceled << '\n';
        return false;
    };

    if (parsed->Has("v") || parsed->Has("ve")) {
        // The value is looked up first so that a missing one reports "not found" before any
        // prompt. The name as stored is then used both for the prompt and for the delete.
        const auto value = hive.QueryValue(*stored, parsed->Argument("v").value_or(""));
        if (!value) {
            return Fail(err, kNotFound);
        }
        if (!confirmed("Delete the registry value " + DisplayValueName(value->name) +
                       " (Yes/No)? ")) {
            return 0;
        }
        return hive.DeleteValue(*stored, value->name) ? Succeed(out) : Fail(err, kAccessDenied);
    }
    if (parsed->Has("va")) {
        if (!confirmed("Delete all values under the registry key " + DisplayKey(*stored) +
                       " (Yes/No)? ")) {
            return 0;
        }
        // A key with no values succeeds without opening a transaction.
        const auto values = hive.EnumValues(*stored).value_or(std::vector<RegValue>{});
        if (values.empty()) {
            return Succeed(out);
        }
        // All values go, or none: one transaction.
        Hive::Batch batch(hive);
        // Each early return below leaves the batch uncommitted, and the failure is reported as
        // access denied.
        if (!batch.Open()) {
            return Fail(err, kAccessDenied);
        }
        for (const RegValue& value : values) {
            if (!hive.DeleteValue(*stored, value.name)) {
                return Fail(err, kAccessDenied);
            }
        }
        return batch.Commit() ? Succeed(out) : Fail(err, kAccessDenied);
    }
    // The hive root holds everything the program knows; it cannot go as a whole.
    if (stored->empty()) {
        return Fail(err, kInvalidKeyName);
    }
    if (!confirmed("Permanently delete the registry key " + DisplayKey(*stored) + " (Yes/No)? ")) {
        return 0;
    }
    return hive.DeleteTree(*stored) ? Succeed(out) : Fail(err, kAccessDenied);
}

// One positional word is the file and exports the whole hive (the empty key). Two words are the
// key and then the file.
int Export(Hive& hive, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           std::istream& in) {
    const auto parsed = ParseArgs(args, {{"y", false}});
    if (!parsed || parsed->positional.empty() || parsed->positional.size() > 2) {
        return Fail(err, kInvalidSyntax);
    }
    std::string key;
    if (parsed->positional.size() == 2) {
        const auto named = ParseKeyName(parsed->positional[0]);
        if (!named) {
            return Fail(err, kInvalidKeyName);
        }
        key = *named;
    }
    // BuildRegText yields nothing when the key does not exist, reported as "not found" before the
    // target file is even looked at.
    const auto text = BuildRegText(hive, key);
    if (!text) {
        return Fail(err, kNotFound);
    }
    const std::string& file = parsed->positional.back();
    std::error_code ec;
    // An error while checking for the file counts as "not there", so no prompt appears and the
    // write itself then decides.
    if (!parsed->Has("y") && fs::exists(file, ec) &&
        !Confirm(out, in, "File " + file + " already exists. Overwrite (Yes/No)?")) {
        out << kCanceled << '\n';
        return 0;
    }
    // The text is encoded and written atomically, so an existing file is either replaced whole or
    // kept as it was.
    return AtomicWriteFile(file, EncodeRegFile(*text)) ? Succeed(out) : Fail(err, kFileError);
}

int Import(Hive& hive, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto parsed = ParseArgs(args, {});
    if (!parsed || parsed->positional.size() != 1) {
        return Fail(err, kInvalidSyntax);
    }
    const fs::path file = parsed->positional[0];
    std::error_code ec;
    // Missing files, folders and other non-regular entries are all refused with the same file
    // error before anything is read.
    if (!fs::is_regular_file(file, ec)) {
        return Fail(err, kFileError);
    }
    std::ifstream stream(file, std::ios::binary);
    // The whole file is read as raw bytes; ImportRegFile does the decoding and decides whether it
    // is accepted.
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!stream.is_open() || stream.bad()) {
        return Fail(err, kFileError);
    }
    const RegImportResult result = ImportRegFile(hive, bytes);
    if (!result.ok) {
        // The importer's message follows the "ERROR: " prefix as it is.
        return Fail(err, "ERROR: " + result.message);
    }
    return Succeed(out);
}

}  // namespace

int RunRegCommand(Hive& hive, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err, std::istream& in) {
    // With no words at all, the usage goes to out and the syntax error to err, with exit code 1.
    if (args.empty()) {
        out << kUsage;
        return Fail(err, kInvalidSyntax);
    }
    // Help is "/?" or "-?" as the operation, or "/?" as the only word after it, as in "reg query
    // /?".
    if (args[0] == "/?" || args[0] == "-?" || (args.size() == 2 && args[1] == "/?")) {
        out << kUsage;
        return 0;
    }
    try {
        const std::string operation = ToLower(args[0]);
        // Matched after lower-casing, so "QUERY" works. An unknown operation is neither a read nor
        // a write, so it gets the syntax error without any damage warning.
        const bool writes = operation == "add" || operation == "delete" || operation == "import";
        const bool reads = operation == "query" || operation == "export";
        // A damaged hive refuses every write here, before its arguments are parsed. Reads go on
        // after a warning, because they are served from the last good copy when there is one.
        if ((writes || reads) && hive.Damaged()) {
            if (writes) {
                return Fail(err, WriteRefusal(hive));
            }
            err << ReadWarning(hive) << '\n';
        }
        if (operation == "query") {
            return Query(hive, args, out, err);
        }
        if (operation == "add") {
            return Add(hive, args, out, err, in);
        }
        if (operation == "delete") {
            return Delete(hive, args, out, err, in);
        }
        if (operation == "export") {
            return Export(hive, args, out, err, in);
        }
        if (operation == "import") {
            return Import(hive, args, out, err);
        }
        return Fail(err, kInvalidSyntax);
    } catch (const std::exception& e) {
        // An administrator's command reports the failure and exits; it never aborts.
        return Fail(err, std::string("ERROR: ") + e.what());
    }
}

}  // namespace vz

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Hive.h"

namespace vz {

// regedit's export format, so that an administrator can move kiosk settings between
// machines (and between this program and Windows tools) as a .reg file.
//
// The hive keeps raw bytes, and REG_SZ data is usually UTF-8 followed by one NUL. Only
// data of exactly that shape is written as a readable "string"; everything else (no NUL,
// several NULs, bytes that are not UTF-8, line breaks inside) is written as hex(1): with
// the raw bytes, so that export followed by import gives back the same bytes.
//
// Key and value names are text in a .reg file. A name whose bytes are not UTF-8 is
// written decoded as Windows-1252 and comes back in that form, and a name holding a line
// break cannot be written at all; the program never creates such names.

inline constexpr std::string_view kHklmRootName = "HKEY_LOCAL_MACHINE";
inline constexpr std::string_view kRegFileHeader = "Windows Registry Editor Version 5.00";
inline constexpr std::string_view kRegFileHeader4 = "REGEDIT4";

// "HKEY_LOCAL_MACHINE" for the root (""), "HKEY_LOCAL_MACHINE\<path>" for any other key.
std::string FullKeyName(std::string_view keyPath);

// The line a value takes in a .reg file, without the final line break: `"name"=...` or
// `@=...`. Long hex data is wrapped as regedit wraps it (",\" CR LF and two spaces).
std::string FormatRegValue(const RegValue& value);

// The .reg text (UTF-8, CR LF line ends) of the key and every key below it: the header,
// an empty line, then one block per key, parents before children, children sorted
// case-insensitively. The root key gets a block only when it holds values. nullopt when
// the key does not exist or its name is not valid.
std::optional<std::string> BuildRegText(Hive& hive, std::string_view key);

// The bytes of a .reg file for the text: a UTF-16LE byte order mark and UTF-16LE.
std::string EncodeRegFile(std::string_view text);

struct RegImportResult {
    bool ok = true;
    // Why the file was refused: one line, without the "ERROR: " the command puts before
    // it. Names the line of the file when a line is at fault.
    std::string message;
};

// Applies a .reg file (UTF-16LE with byte order mark, or UTF-8/ASCII text) to the hive,
// all of it or nothing. The whole file is checked first: a faulty line anywhere (a name
// beyond the registry's limits included) refuses the file, naming the line, and nothing is
// written. Otherwise every change is applied in one transaction, with one renewal of the
// last good copy; a write the hive refuses undoes the whole import.
RegImportResult ImportRegFile(Hive& hive, std::string_view fileBytes);

}  // namespace vz

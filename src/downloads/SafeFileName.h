#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vz {

// The longest file name the file systems take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// A name a visitor gave a file, made fit to be the last part of a path in the download
// folder, so that it can never name anything outside it or hide in it:
// - bytes that are not UTF-8 are replaced (as GLib does);
// - control and format characters (C0, DEL, C1, the bidirectional overrides, line and
//   paragraph separators) are removed;
// - the path separators "/" and "\" become "_", and so do the characters FAT file systems
//   refuse (":*?\"<>|"), since the folder may be on a memory stick;
// - runs of dots become one dot, so no ".." is left anywhere;
// - leading dots and spaces and trailing dots and spaces are removed (no hidden files);
// - the result is cut to kMaxFileNameBytes on a character boundary.
// An empty result means there is no usable name; callers refuse it.
std::string SafeFileName(std::string_view name);

// The name with "." and the extension appended when it has no extension of its own (no
// dot), as the Save dialog does with its default extension. The extension may be given
// with or without its dot and passes through SafeFileName too; the name is shortened so
// that the whole stays within kMaxFileNameBytes. An empty name stays empty; an empty
// extension appends nothing.
std::string WithDefaultExtension(const std::string& safeName, std::string_view extension);

// What the Save dialog makes of the text in its name box: SafeFileName, then the default
// extension when the name has none. Empty when the text holds no usable name.
std::string SaveDialogFileName(std::string_view typed, std::string_view defaultExtension);

// The name suggested for saving a page: the page title made safe, with the extension
// always appended ("Untitled" stands in for a title with nothing usable in it).
std::string PageFileName(std::string_view title, std::string_view extension);

}  // namespace vz

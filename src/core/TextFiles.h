#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// Replaces the file's content atomically: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target, and the folder is
// flushed too. A crash at any point leaves either the old or the new content. Returns
// false (and leaves the old file) when any step fails.
bool AtomicWriteFile(const std::filesystem::path& path, std::string_view bytes);

// Test seam: called after half of the bytes of an atomic write reached the temporary
// file. Tests use it to die in the middle of a save. Null in the program.
using AtomicWriteFaultHook = void (*)();
void SetAtomicWriteFaultHook(AtomicWriteFaultHook hook);

// The whole file as text (UTF-8, or Windows-1252 decoded), with every trailing CR LF pair
// removed. Empty for an empty path, a missing, unreadable or empty file.
std::string ReadTextFile(const std::string& path);

// Writes text (plus CR LF when lineBreak is set). Nothing happens for an empty text.
// append: the text goes to the end of the file, which is created when missing;
// otherwise the file is replaced atomically. Returns the number of bytes written
// (0 on failure).
long WriteTextFile(const std::string& path, const std::string& text, bool append, bool lineBreak);

// Appends the CR LF separated entries of the file to list, skipping empty ones unless
// keepEmpty is set. Returns the number of pieces, empty ones included (0 for an empty
// or missing file, in which case list is unchanged). Never clears list first.
long LoadListBoxFromFile(std::vector<std::string>& list, const std::string& path, bool keepEmpty);

// Writes every entry followed by CR LF. Does nothing and returns 0 for an empty path or
// an empty list (an existing file is left alone then). Returns the bytes written, 0 when
// the file cannot be written.
long SaveListBoxToFile(const std::vector<std::string>& list, const std::string& path);

bool FileExists(const std::string& path);
// Deletes silently; a missing file is no error. True when the file is gone afterwards.
bool DeleteFile(const std::string& path);

}  // namespace vz

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vz {

// vavivizodure [--app-dir DIR] [--registry FILE] [--managed-dir DIR] [--help] [reg ...]
struct CommandLine {
    std::optional<std::filesystem::path> appDir;
    std::optional<std::filesystem::path> registry;
    std::optional<std::filesystem::path> managedDir;
    bool help = false;
    bool reg = false;
    std::vector<std::string> regArgs;  // what follows "reg"
    std::string error;                 // non-empty: the command line is wrong
};

// args: the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

// True for the program installed by the package (it runs from the installed binary folder).
bool IsInstalledProgram(const std::filesystem::path& executable);

// The application folder is --app-dir when given; otherwise the installed program's folder
// under /var/lib for the installed program, and the executable's own folder for any other.
std::filesystem::path ResolveAppFolder(const CommandLine& cl,
                                       const std::filesystem::path& executable);
// The folder of the toolbar and tree images: the installed program's under /usr/share, or
// "<app folder>/images".
std::filesystem::path ResolveImageFolder(const std::filesystem::path& appFolder,
                                         const std::filesystem::path& executable);
// The hive is "<app folder>/hklm.sqlite" unless --registry names another file.
std::filesystem::path ResolveHiveFile(const CommandLine& cl,
                                      const std::filesystem::path& appFolder);

// The folder of managed .reg files that every start of the kiosk applies: --managed-dir, or
// the system folder.
std::filesystem::path ResolveManagedFolder(const CommandLine& cl);

// The running program's own file (/proc/self/exe), or argv0 when that cannot be read.
std::filesystem::path ExecutablePath(const char* argv0);

}  // namespace vz

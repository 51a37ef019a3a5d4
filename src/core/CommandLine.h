#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vz {

// vavivizodure [--app-dir DIR] [--registry FILE] [--help] [reg ...]
struct CommandLine {
    std::optional<std::filesystem::path> appDir;
    std::optional<std::filesystem::path> registry;
    bool help = false;
    bool reg = false;
    std::vector<std::string> regArgs;  // what follows "reg"
    std::string error;                 // non-empty: the command line is wrong
};

// args: the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

// The application folder is the executable's folder unless --app-dir names another.
std::filesystem::path ResolveAppFolder(const CommandLine& cl,
                                       const std::filesystem::path& executable);
// The hive is "<app folder>/hklm.sqlite" unless --registry names another file.
std::filesystem::path ResolveHiveFile(const CommandLine& cl,
                                      const std::filesystem::path& appFolder);

// The running program's own file (/proc/self/exe), or argv0 when that cannot be read.
std::filesystem::path ExecutablePath(const char* argv0);

}  // namespace vz

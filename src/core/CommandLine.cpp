/*
 * Parses the program's arguments into a CommandLine, then turns its optional folders and files
 * into concrete paths. ParseCommandLine stops at "reg" or at the first wrong argument. The Resolve
 * functions then put a default in place of each option left out. IsInstalledProgram, fed the path
 * from ExecutablePath, chooses between the installed layout and the executable's own folder.
 */
#include "core/CommandLine.h"

#include <system_error>

#include "core/InstallPaths.h"
#include "core/ManagedSettings.h"

namespace vz {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes a value either as "--opt=value" or from the next argument, which is then consumed
        // so the loop skips it. "--registry=/h.sqlite" gives "/h.sqlite". A bare "--registry" as
        // the last argument, or "--registry=", leaves the value empty and sets the error.
        auto takeValue = [&](const std::string& option,
                             std::optional<std::filesystem::path>& target) {
            std::string value;
            if (a.size() > option.size() && a.compare(0, option.size() + 1, option + "=") == 0) {
                value = a.substr(option.size() + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            }
            if (value.empty()) {
                cl.error = option + " needs a value";
            } else {
                target = value;
            }
        };
        // Everything after "reg", options included, goes to regArgs unparsed and ends the loop.
        if (a == "reg") {
            cl.reg = true;
            cl.regArgs.assign(args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--app-dir" || a.rfind("--app-dir=", 0) == 0) {
            takeValue("--app-dir", cl.appDir);
        } else if (a == "--registry" || a.rfind("--registry=", 0) == 0) {
            takeValue("--registry", cl.registry);
        } else if (a == "--managed-dir" || a.rfind("--managed-dir=", 0) == 0) {
            takeValue("--managed-dir", cl.managedDir);
        } else {
            cl.error = "unknown argument: " + a;
        }
        // Only the first wrong argument is reported; nothing after it is looked at.
        if (!cl.error.empty()) {
            break;
        }
    }
    return cl;
}

std::string UsageText() {
    return "Usage: vavivizodure [--app-dir DIR] [--registry FILE] [--managed-dir DIR] [reg ...]\n"
           "\n"
           "Starts the kiosk browser full screen.\n"
           "\n"
           "  --app-dir DIR     application folder (default: the program's folder);\n"
           "                    the data files live in DIR/data\n"
           "  --registry FILE   settings hive (default: <application folder>/hklm.sqlite)\n"
           "  --managed-dir DIR folder of .reg files applied at every start of the kiosk\n"
           "                    (default: /etc/vavivizodure/managed)\n"
           "  --help            show this text\n"
           "\n"
           "  reg query KEY [/v NAME | /ve] [/s]\n"
           "  reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
           "  reg delete KEY [/v NAME | /ve | /va] [/f]\n"
           "  reg export [KEY] FILE [/y]\n"
           "  reg import FILE\n"
           "                    read and change the settings hive; TYPE is REG_SZ (the\n"
           "                    default), REG_DWORD, REG_QWORD, REG_BINARY, REG_EXPAND_SZ,\n"
           "                    REG_MULTI_SZ or REG_NONE; KEY is written\n"
           "                    HKLM\\Software\\... or HKEY_LOCAL_MACHINE\\Software\\...\n";
}

bool IsInstalledProgram(const std::filesystem::path& executable) {
    // The comparison is on path text after removing "." and ".." parts; links are not followed
    // here.
    return executable.parent_path().lexically_normal() ==
           std::filesystem::path(install::kInstalledBinFolder).lexically_normal();
}

std::filesystem::path ResolveAppFolder(const CommandLine& cl,
                                       const std::filesystem::path& executable) {
    std::error_code ec;
    if (cl.appDir) {
        // A path that cannot be made absolute is returned as given; otherwise it is made absolute
        // against the current directory and normalised.
        auto abs = std::filesystem::absolute(*cl.appDir, ec);
        return ec ? *cl.appDir : abs.lexically_normal();
    }
    // The installed program shares its folder with every other program; its settings and
    // data go where the system keeps the variable data of programs.
    if (IsInstalledProgram(executable)) {
        return install::kInstalledAppFolder;
    }
    return executable.parent_path();
}

std::filesystem::path ResolveImageFolder(const std::filesystem::path& appFolder,
                                         const std::filesystem::path& executable) {
    if (IsInstalledProgram(executable)) {
        return std::filesystem::path(install::kInstalledShareFolder) / "images";
    }
    return appFolder / "images";
}

std::filesystem::path ResolveHiveFile(const CommandLine& cl,
                                      const std::filesystem::path& appFolder) {
    // --registry is used exactly as given, so a relative name depends on the working directory
    // when the hive is opened.
    return cl.registry ? *cl.registry : appFolder / "hklm.sqlite";
}

std::filesystem::path ResolveManagedFolder(const CommandLine& cl) {
    return cl.managedDir ? *cl.managedDir : std::filesystem::path(kDefaultManagedFolder);
}

std::filesystem::path ExecutablePath(const char* argv0) {
    std::error_code ec;
    // /proc/self/exe names the running file even when it was started through a link or found on
    // PATH. Without it, argv0 is made absolute against the current directory, and a null argv0
    // gives an empty path.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        return self;
    }
    auto abs = std::filesystem::absolute(argv0 ? argv0 : "", ec);
    return ec ? std::filesystem::path(argv0 ? argv0 : "") : abs;
}

}  // namespace vz

#include "kiosk/Autostart.h"

#include <filesystem>
#include <system_error>

#include "core/TextFiles.h"

namespace vz {

namespace {

namespace fs = std::filesystem;

// The program path as one quoted argument of the Exec key. Two rules stack up: inside the
// double quotes, '"', '`', '$' and '\' take a backslash, and '%' is doubled so that it
// is not read as a field code; then the whole value, like every string value of the
// file, escapes its backslashes and control characters once more. A launcher undoes the
// string escapes first and the quoting second, and gets the path back unchanged.
std::string ExecValue(const std::string& programPath) {
    std::string quoted = "\"";
    for (char c : programPath) {
        switch (c) {
            case '"':
            case '`':
            case '$':
            case '\\':
                quoted += '\\';
                quoted += c;
                break;
            case '%':
                quoted += "%%";
                break;
            default:
                quoted += c;
                break;
        }
    }
    quoted += '"';

    std::string value;
    for (char c : quoted) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
                break;
        }
    }
    return value;
}

}  // namespace

std::string AutostartEntryText(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vaviv Izodure\n"
           "Exec=" +
           ExecValue(programPath) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n"
           "NoDisplay=true\n";
}

bool WriteAutostartEntry(const std::string& desktopFile, const std::string& programPath) {
    const fs::path file(desktopFile);
    std::error_code ec;
    if (file.has_parent_path()) {
        // A desktop without autostart entries yet may lack the folder; the write below
        // reports whether it could be made.
        fs::create_directories(file.parent_path(), ec);
    }
    return AtomicWriteFile(file, AutostartEntryText(programPath));
}

bool RemoveAutostartEntry(const std::string& desktopFile) {
    std::error_code ec;
    fs::remove(fs::path(desktopFile), ec);
    return !ec;
}

}  // namespace vz

/*
 * Tests the autostart entry writer and remover against real files in a temporary folder. Each
 * written entry is checked twice: as raw text compared byte for byte, and through LauncherArgv.
 * LauncherArgv runs the Exec line through the GLib key file and shell parsing a desktop launcher
 * uses, so a quoting mistake shows up as a wrong argument list. The other tests cover replacing an
 * existing file, creating missing folders, removal that tolerates an absent entry, and failures
 * caused by blocked or read-only folders.
 */
#include "kiosk/Autostart.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "TempDir.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// These deleters let unique_ptr free the GLib key file and string vector on every return path.
struct KeyFileDeleter {
    void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
struct StrvDeleter {
    void operator()(char** v) const { g_strfreev(v); }
};

// What a desktop launcher runs for the entry: the Exec string as the key file reader
// unescapes it, split the way launchers split it, and "%%" turned back into "%".
std::vector<std::string> LauncherArgv(const fs::path& file) {
    std::unique_ptr<GKeyFile, KeyFileDeleter> keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_NONE, nullptr)) {
        return {};
    }
    char* exec = g_key_file_get_string(keys.get(), "Desktop Entry", "Exec", nullptr);
    if (!exec) {
        return {};
    }
    char** argv = nullptr;
    // When parsing fails, parsed is false and argv stays null. The loop below then adds nothing,
    // and the empty unique_ptr never calls its deleter.
    const gboolean parsed = g_shell_parse_argv(exec, nullptr, &argv, nullptr);
    g_free(exec);
    std::unique_ptr<char*, StrvDeleter> owned(argv);
    std::vector<std::string> result;
    for (char** a = argv; parsed && a && *a; ++a) {
        std::string arg = *a;
        // Searching again from at + 1 keeps the '%' just left in place from pairing with the next
        // one. For example, "100%%%%" erases at 3 to give "100%%%", then erases at 4 to give
        // "100%%". Searching from at would collapse it to "100%".
        for (std::size_t at = arg.find("%%"); at != std::string::npos;
             at = arg.find("%%", at + 1)) {
            arg.erase(at, 1);
        }
        result.push_back(arg);
    }
    return result;
}

TEST(AutostartTest, EntryStartsTheProgramHiddenInEverySession) {
    test::TempDir dir;
    const fs::path file = dir / "vavivizodure.desktop";
    // The path contains a space, so the expected Exec value is wrapped in double quotes. NoDisplay
    // keeps the entry out of menus.
    ASSERT_TRUE(WriteAutostartEntry(file.string(), "/opt/vaviv izodure/vavivizodure"));
    EXPECT_EQ(ReadAll(file),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Vaviv Izodure\n"
              "Exec=\"/opt/vaviv izodure/vavivizodure\"\n"
              "X-GNOME-Autostart-enabled=true\n"
              "NoDisplay=true\n");
}

// Every character the launcher's quoting or the key file's escaping treats specially must
// come back as one argument equal to the path.
TEST(AutostartTest, ExecGivesBackThePathExactly) {
    struct Case {
        const char* path;
        const char* execLine;
    };
    const Case cases[] = {
        {"/usr/bin/vavivizodure", "Exec=\"/usr/bin/vavivizodure\""},
        {"/opt/a\"b/prog", "Exec=\"/opt/a\\\\\"b/prog\""},
        {"/opt/a`b/prog", "Exec=\"/opt/a\\\\`b/prog\""},
        {"/opt/a$HOME/prog", "Exec=\"/opt/a\\\\$HOME/prog\""},
        {"/opt/a\\b/prog", "Exec=\"/opt/a\\\\\\\\b/prog\""},
        {"/opt/100%/prog", "Exec=\"/opt/100%%/prog\""},
        {"/opt/a'b;c&d/prog", "Exec=\"/opt/a'b;c&d/prog\""},
        {"/opt/tab\there/prog", "Exec=\"/opt/tab\\there/prog\""},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Every case reuses one file name, so each case after the first also rewrites the entry
        // left by the previous one.
        const fs::path file = dir / "entry.desktop";
        ASSERT_TRUE(WriteAutostartEntry(file.string(), c.path));
        const std::string text = ReadAll(file);
        EXPECT_NE(text.find(std::string(c.execLine) + "\n"), std::string::npos) << text;
        const std::vector<std::string> argv = LauncherArgv(file);
        ASSERT_EQ(argv.size(), 1u);
        EXPECT_EQ(argv[0], c.path);
    }
}

TEST(AutostartTest, RewriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const fs::path file = dir / "vavivizodure.desktop";
    {
        // The old content is longer than the new entry, so a write that did not truncate would
        // leave trailing x characters behind.
        std::ofstream out(file, std::ios::binary);
        out << std::string(4096, 'x');
    }
    ASSERT_TRUE(WriteAutostartEntry(file.string(), "/usr/bin/vavivizodure"));
    EXPECT_EQ(ReadAll(file), AutostartEntryText("/usr/bin/vavivizodure"));
    int entries = 0;
    // Counting the folder's entries catches any extra file left next to the entry after the
    // replace.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(AutostartTest, MissingFolderIsCreated) {
    test::TempDir dir;
    const fs::path file = dir / "xdg" / "autostart" / "vavivizodure.desktop";
    ASSERT_TRUE(WriteAutostartEntry(file.string(), "/usr/bin/vavivizodure"));
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(AutostartTest, RemovalLeavesNoEntryAndAMissingEntryIsNoFailure) {
    test::TempDir dir;
    const fs::path file = dir / "vavivizodure.desktop";
    ASSERT_TRUE(WriteAutostartEntry(file.string(), "/usr/bin/vavivizodure"));
    EXPECT_TRUE(RemoveAutostartEntry(file.string()));
    EXPECT_FALSE(fs::exists(file));
    // Removing an entry that is already gone still reports success.
    EXPECT_TRUE(RemoveAutostartEntry(file.string()));
}

TEST(AutostartTest, UnwritableFolderFails) {
    test::TempDir dir;
    // A file where the folder should be blocks the write even for the superuser.
    const fs::path blocker = dir / "autostart";
    { std::ofstream(blocker) << "not a folder"; }
    const fs::path file = blocker / "vavivizodure.desktop";
    EXPECT_FALSE(WriteAutostartEntry(file.string(), "/usr/bin/vavivizodure"));
    EXPECT_EQ(ReadAll(blocker), "not a folder");

    // An entry whose removal is refused counts as still there.
    const fs::path folder = dir / "full";
    // A folder with content sits at the entry's path and cannot be removed, so the call must
    // report false.
    fs::create_directories(folder / "vavivizodure.desktop" / "inside");
    EXPECT_FALSE(RemoveAutostartEntry((folder / "vavivizodure.desktop").string()));
}

TEST(AutostartTest, ReadOnlyFolderFailsForOrdinaryUsers) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser writes into read-only folders";
    }
    test::TempDir dir;
    // Dropping the owner's write bit makes creating a file in the folder fail for a non-root user.
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(WriteAutostartEntry((dir / "vavivizodure.desktop").string(), "/usr/bin/x"));
}

}  // namespace
}  // namespace vz

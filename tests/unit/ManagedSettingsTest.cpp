/*
 * Tests importing .reg files from a managed folder into the settings hive. Files apply in byte
 * order of their names, and a file that fails to parse is skipped whole. Links, non-regular files,
 * files writable by others and files owned by a foreign user are refused with a logged reason,
 * while an unsafe, linked or missing folder applies nothing. A damaged hive is left unwritten. The
 * fixture gives each test a temporary directory holding the managed folder and an SQLite hive
 * file; helpers write files with chosen permissions, run the import with a cleared log and read
 * back the start page.
 */
#include "core/ManagedSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "TempDir.h"
#include "core/CommandLine.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

// Key path written by every .reg file built here; StartPageFile names it under HKEY_LOCAL_MACHINE.
constexpr const char* kTimerKey = "Software\\Kestralwick\\KestralwickTimer";

// Builds REG_SZ data: the text's bytes plus one terminating zero, so "1" becomes two bytes.
Bytes Sz(std::string_view s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// Reads a whole file as raw bytes, to prove the damaged hive and its last good copy stay unchanged
// byte for byte.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A .reg file that sets the start page to the text given.
std::string StartPageFile(const std::string& url) {
    // CR LF line ends and the version header give a complete, valid script with a single
    // URL_DEFALT value.
    return "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer]\r\n"
           "\"URL_DEFALT\"=\"" +
           url + "\"\r\n";
}

// Members are built in declaration order: dir_ first, then folder_ and hive_, which both depend on
// it.
class ManagedSettingsTest : public ::testing::Test {
  protected:
    // Only the managed folder is created here; the temporary directory itself comes from dir_.
    void SetUp() override { fs::create_directory(folder_); }

    // Writes the bytes and then sets the permissions. The default kPlain is owner read/write with
    // read for group and others, so the file passes the write-permission check.
    void Write(const std::string& name, const std::string& bytes, fs::perms perms = kPlain) {
        const fs::path file = folder_ / name;
        std::ofstream(file, std::ios::binary) << bytes;
        fs::permissions(file, perms);
    }
    // Returns the start page without the trailing zero of its REG_SZ data, or nullopt when the
    // value is absent.
    std::optional<std::string> StartPage() {
        const auto value = hive_.QueryValue(kTimerKey, "URL_DEFALT");
        if (!value) {
            return std::nullopt;
        }
        return std::string(value->data.begin(), value->data.end() - 1);
    }
    // Clears the shared log first, so each check sees only the lines from this run.
    ManagedImportResult Import() {
        log_.str("");
        return ImportManagedSettings(hive_, folder_, log_);
    }
    // Reduces paths to bare file names, so expectations do not depend on the temporary directory.
    std::vector<std::string> Names(const std::vector<fs::path>& files) {
        std::vector<std::string> names;
        for (const fs::path& file : files) {
            names.push_back(file.filename().string());
        }
        return names;
    }

    static constexpr fs::perms kPlain = fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read;
    test::TempDir dir_;
    fs::path folder_ = dir_ / "managed";
    // The hive file sits beside the managed folder, not inside it.
    Hive hive_{dir_ / "hklm.sqlite"};
    std::ostringstream log_;
};

TEST_F(ManagedSettingsTest, FilesApplyInNameOrderAndWinOverLocalChanges) {
    ASSERT_TRUE(hive_.SetValue(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://local.example/")));
    ASSERT_TRUE(hive_.SetValue(kTimerKey, "URL_BLOCK", REG_SZ, Sz("1")));
    // Byte order of the names: digits before capitals before small letters, "10" before "9".
    Write("b-site.reg", StartPageFile("http://b.example/"));
    // "10-base.reg" sorts before "9-base.reg" because '1' < '9' byte-wise. The last file,
    // b-site.reg, therefore sets the final start page.
    Write("10-base.reg", StartPageFile("http://10.example/"));
    Write("9-base.reg", StartPageFile("http://9.example/"));
    Write("Z-site.reg", StartPageFile("http://Z.example/"));

    const ManagedImportResult result = Import();
    EXPECT_EQ(Names(result.applied),
              (std::vector<std::string>{"10-base.reg", "9-base.reg", "Z-site.reg", "b-site.reg"}));
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_EQ(StartPage(), "http://b.example/");
    // URL_BLOCK was set before the import and survives, because the files overwrite only the
    // values they name.
    EXPECT_EQ(hive_.QueryValue(kTimerKey, "URL_BLOCK")->data, Sz("1"))
        << "values the files do not name stay as they were";
    EXPECT_NE(log_.str().find("vavivizodure: managed settings file " +
                              (folder_ / "b-site.reg").string() + " applied.\n"),
              std::string::npos)
        << log_.str();

    // A local change lasts until the next start, which applies the files again.
    ASSERT_TRUE(hive_.SetValue(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://changed.example/")));
    // A second import applies the files again over the local change.
    Import();
    EXPECT_EQ(StartPage(), "http://b.example/");
}

TEST_F(ManagedSettingsTest, BrokenFileIsSkippedWholeAndTheOthersApply) {
    Write("10-first.reg", StartPageFile("http://first.example/"));
    // Good up to its last line: none of it may land.
    Write("20-broken.reg", StartPageFile("http://broken.example/") +
                               "[HKEY_LOCAL_MACHINE\\Software\\Broken]\r\n\"N\"=dword:xyz\r\n");
    // An empty file has no header and is skipped as not a registry script.
    Write("30-empty.reg", "");
    // The REGEDIT4 header with plain LF line ends is accepted as well.
    Write("40-last.reg",
          "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer]\n"
          "\"URL_BLOCK\"=\"1\"\n");

    const ManagedImportResult result = Import();
    EXPECT_EQ(Names(result.applied), (std::vector<std::string>{"10-first.reg", "40-last.reg"}));
    EXPECT_EQ(Names(result.skipped), (std::vector<std::string>{"20-broken.reg", "30-empty.reg"}));
    EXPECT_EQ(StartPage(), "http://first.example/");
    // The key from the broken file's later section is never created: a file applies all or
    // nothing.
    EXPECT_FALSE(hive_.KeyExists("Software\\Broken"));
    EXPECT_EQ(hive_.QueryValue(kTimerKey, "URL_BLOCK")->data, Sz("1"));
    const std::string log = log_.str();
    EXPECT_NE(
        log.find("vavivizodure: managed settings file " + (folder_ / "20-broken.reg").string() +
                 " skipped: Line 6: the value data is not valid. Nothing was imported.\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find((folder_ / "30-empty.reg").string() +
                       " skipped: The specified file is not a registry script.\n"),
              std::string::npos)
        << log;
}

TEST_F(ManagedSettingsTest, OnlyPlainRegFilesCountAndOddOnesAreNamedInTheLog) {
    // README, the .bak file, the hidden dot file and the capitalised .REG name are ignored
    // silently: they are not applied, not listed as skipped and not logged. The .reg entries below
    // each appear in skipped with a reason.
    Write("README", StartPageFile("http://readme.example/"));
    Write("site.reg.bak", StartPageFile("http://backup.example/"));
    Write(".hidden.reg", StartPageFile("http://hidden.example/"));
    Write("site.REG", StartPageFile("http://capitals.example/"));
    fs::create_directory(folder_ / "folder.reg");
    Write("target.txt", StartPageFile("http://through-a-link.example/"));
    fs::create_symlink(folder_ / "target.txt", folder_ / "link.reg");
    // mkfifo creates a named pipe with a .reg name to exercise the "not a regular file" refusal.
    ASSERT_EQ(::mkfifo((folder_ / "pipe.reg").c_str(), 0644), 0);
    Write("writable.reg", StartPageFile("http://group-writable.example/"),
          kPlain | fs::perms::group_write);
    Write("everyone.reg", StartPageFile("http://world-writable.example/"),
          kPlain | fs::perms::others_write);
    Write("zz-good.reg", StartPageFile("http://good.example/"));

    const ManagedImportResult result = Import();
    EXPECT_EQ(Names(result.applied), (std::vector<std::string>{"zz-good.reg"}));
    // Skipped names come out in byte order too.
    EXPECT_EQ(Names(result.skipped),
              (std::vector<std::string>{"everyone.reg", "folder.reg", "link.reg", "pipe.reg",
                                        "writable.reg"}));
    EXPECT_EQ(StartPage(), "http://good.example/");
    const std::string log = log_.str();
    // Looks for the exact log line "<path> skipped: <why>.\n".
    const auto said = [&](const std::string& name, const std::string& why) {
        return log.find((folder_ / name).string() + " skipped: " + why + ".\n") !=
               std::string::npos;
    };
    EXPECT_TRUE(said("link.reg", "it is a symbolic link")) << log;
    EXPECT_TRUE(said("folder.reg", "it is not a regular file")) << log;
    EXPECT_TRUE(said("pipe.reg", "it is not a regular file")) << log;
    EXPECT_TRUE(said("writable.reg", "its group or other users may write to it")) << log;
    EXPECT_TRUE(said("everyone.reg", "its group or other users may write to it")) << log;
    EXPECT_EQ(log.find("README"), std::string::npos) << "other files are not mentioned";
}

TEST_F(ManagedSettingsTest, FileOfAnotherUserIsRefused) {
    // Giving a file to another uid needs root, so without root the test is skipped.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    Write("other.reg", StartPageFile("http://other-user.example/"));
    ASSERT_EQ(::chown((folder_ / "other.reg").c_str(), 4242, 4242), 0);
    const ManagedImportResult result = Import();
    EXPECT_TRUE(result.applied.empty());
    // The start page was never set, so the value does not exist at all.
    EXPECT_FALSE(StartPage());
    EXPECT_NE(log_.str().find("skipped: it belongs to user 4242, who is neither root nor the "
                              "user the kiosk runs as.\n"),
              std::string::npos)
        << log_.str();
}

TEST_F(ManagedSettingsTest, UnsafeOrMissingFolderAppliesNothing) {
    Write("a.reg", StartPageFile("http://a.example/"));

    // A missing folder is the usual case of an unmanaged kiosk: not a word in the log.
    std::ostringstream quiet;
    // A missing folder returns an empty result and writes nothing to the log.
    EXPECT_TRUE(ImportManagedSettings(hive_, dir_ / "none", quiet).applied.empty());
    EXPECT_EQ(quiet.str(), "");

    // Others-write on the folder itself refuses the whole folder. The permission is removed
    // afterwards so the later steps start clean.
    fs::permissions(folder_, fs::perms::others_write, fs::perm_options::add);
    EXPECT_TRUE(Import().applied.empty());
    EXPECT_EQ(log_.str(), "vavivizodure: managed settings folder " + folder_.string() +
                              " not used: its group or other users may write to it.\n");
    fs::permissions(folder_, fs::perms::others_write, fs::perm_options::remove);

    // A folder above it that others may write to could swap the whole folder.
    const fs::path open = dir_ / "open";
    fs::create_directory(open);
    // perms::all makes the parent writable by group and others, which the import checks on each
    // folder above the managed one.
    fs::permissions(open, fs::perms::all);
    fs::rename(folder_, open / "managed");
    std::ostringstream log;
    EXPECT_TRUE(ImportManagedSettings(hive_, open / "managed", log).applied.empty());
    // The message names both the refused folder and the unsafe parent.
    EXPECT_EQ(log.str(), "vavivizodure: managed settings folder " + (open / "managed").string() +
                             " not used: the folder " + open.string() +
                             " above it is not safe: its group or other users may write to it.\n");

    // The folder given as a link is refused too; the real folder works.
    fs::permissions(open, fs::perms::others_write | fs::perms::group_write,
                    fs::perm_options::remove);
    fs::create_directory_symlink(open / "managed", dir_ / "link");
    std::ostringstream linked;
    EXPECT_TRUE(ImportManagedSettings(hive_, dir_ / "link", linked).applied.empty());
    EXPECT_EQ(linked.str(), "vavivizodure: managed settings folder " + (dir_ / "link").string() +
                                " not used: it is a symbolic link.\n");
    // None of the refused runs wrote the start page.
    EXPECT_FALSE(StartPage());
    std::ostringstream used;
    // The same folder reached by its real path applies its single file.
    EXPECT_EQ(ImportManagedSettings(hive_, open / "managed", used).applied.size(), 1u);
    EXPECT_EQ(StartPage(), "http://a.example/");
}

TEST_F(ManagedSettingsTest, DamagedHiveIsNotWritten) {
    // The value set here is the one the damaged hive is later expected to report.
    ASSERT_TRUE(hive_.SetValue(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://local.example/")));
    const fs::path file = dir_ / "hklm.sqlite";
    // The hive is overwritten with 4096 bytes that are not an SQLite database. The last good
    // copy's bytes are captured before the import to show it is left untouched.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(4096, '\x17');
    const std::string copyBefore = ReadBytes(LastGoodCopyOf(file));
    Write("a.reg", StartPageFile("http://managed.example/"));

    Hive damaged(file);
    std::ostringstream log;
    const ManagedImportResult result = ImportManagedSettings(damaged, folder_, log);
    EXPECT_TRUE(result.applied.empty());
    // When the hive cannot be read, every candidate file lands in skipped, and one folder-level
    // message takes the place of per-file lines.
    EXPECT_EQ(Names(result.skipped), (std::vector<std::string>{"a.reg"}));
    EXPECT_EQ(log.str(), "vavivizodure: managed settings from " + folder_.string() +
                             " not applied: the settings file " + file.string() +
                             " cannot be read (it is not an SQLite database), and a damaged "
                             "settings file is never written.\n");
    EXPECT_EQ(ReadBytes(file), std::string(4096, '\x17'));
    EXPECT_EQ(ReadBytes(LastGoodCopyOf(file)), copyBefore);
    // Reading through the damaged hive still returns the value set before the damage.
    EXPECT_EQ(damaged.QueryValue(kTimerKey, "URL_DEFALT")->data, Sz("http://local.example/"));
}

TEST(ManagedFolderOption, DefaultsToTheSystemFolder) {
    // With no option the system folder is used. --managed-dir works as two words or joined with
    // '=', and the option with no value gives a parse error.
    EXPECT_EQ(ResolveManagedFolder(ParseCommandLine({})), "/etc/vavivizodure/managed");
    EXPECT_EQ(ResolveManagedFolder(ParseCommandLine({"--managed-dir", "/srv/fleet"})),
              "/srv/fleet");
    EXPECT_EQ(ResolveManagedFolder(ParseCommandLine({"--managed-dir=/srv/fleet"})), "/srv/fleet");
    EXPECT_FALSE(ParseCommandLine({"--managed-dir"}).error.empty());
}

}  // namespace
}  // namespace vz

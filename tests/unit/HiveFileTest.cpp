// The settings file on disk: damaged files are never taken as empty or written, reads fall
// back to the last good copy, the copy follows every write, and a crash mid-write still
// recovers through SQLite's journal.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>

#include "TempDir.h"
#include "core/Hive.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTimerKey = "Software\\Kestralwick\\KestralwickTimer";
constexpr const char* kUrl = "http://127.0.0.1:8080/";

Bytes Sz(std::string_view s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(std::size_t size) {
    std::mt19937 random(20240611);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

// Every entry of a folder with its content ("<folder>" for a folder), to prove that
// nothing was written, renamed, added or removed.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        entries[entry.path().filename().string()] =
            entry.is_directory() ? std::string("<folder>") : ReadBytes(entry.path());
    }
    return entries;
}

ino_t Inode(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A hive with the start address and enough other values to fill several pages, written
// through the hive, so that its last good copy is there as well.
void WriteGoodHive(const fs::path& file) {
    Hive hive(file);
    ASSERT_TRUE(hive.SetValue(kTimerKey, "URL_DEFALT", REG_SZ, Sz(kUrl)));
    Hive::Batch batch(hive);
    ASSERT_TRUE(batch.Open());
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(hive.SetValue("Software\\Filler", "v" + std::to_string(i), REG_BINARY,
                                  Bytes(200, static_cast<std::uint8_t>(i))));
    }
    ASSERT_TRUE(batch.Commit());
}

// What the last good copy holds, read through a hive of its own on a copy of it (a hive
// renews its own copy, which must not touch the one under test).
std::optional<RegValue> ValueInCopy(const fs::path& copy, std::string_view key,
                                    std::string_view name) {
    test::TempDir dir;
    fs::copy_file(copy, dir / "read.sqlite");
    Hive hive(dir / "read.sqlite");
    EXPECT_EQ(hive.State(), HiveState::Good);
    return hive.QueryValue(key, name);
}

void MakeForeignDatabase(const fs::path& file) {
    fs::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// Overwrites the third page, a table page that nothing reads before the integrity check.
void CorruptThirdPage(const fs::path& file) {
    std::string bytes = ReadBytes(file);
    const std::size_t pageSize =
        (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    ASSERT_GE(bytes.size(), 3 * pageSize);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(2 * pageSize), pageSize, '\xA5');
    WriteBytes(file, bytes);
}

struct Damage {
    const char* what;
    std::function<void(const fs::path&)> apply;
    const char* reasonPart;  // found in the reason the hive gives
};

const Damage kDamages[] = {
    {"truncated", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }, "corrupt"},
    {"cut inside the header", [](const fs::path& f) { fs::resize_file(f, 60); }, "corrupt"},
    {"random bytes", [](const fs::path& f) { WriteBytes(f, RandomBytes(8192)); },
     "not an SQLite database"},
    {"a folder",
     [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
     },
     "it is a folder"},
    {"empty", [](const fs::path& f) { WriteBytes(f, ""); }, "it is empty"},
    {"another SQLite database", MakeForeignDatabase, "does not hold the settings tables"},
    {"a corrupt page", CorruptThirdPage, "integrity check"},
};

TEST(HiveFileTest, ADamagedFileIsNeverEmptyNorWrittenAndReadsComeFromTheLastGoodCopy) {
    for (const Damage& damage : kDamages) {
        for (const bool withCopy : {true, false}) {
            SCOPED_TRACE(std::string(damage.what) + (withCopy ? ", with copy" : ", no copy"));
            test::TempDir dir;
            const fs::path file = dir / "hklm.sqlite";
            WriteGoodHive(file);
            ASSERT_TRUE(fs::is_regular_file(dir / "hklm.sqlite.lastgood"));
            if (!withCopy) {
                fs::remove(dir / "hklm.sqlite.lastgood");
            }
            damage.apply(file);
            const auto before = Snapshot(dir.Path());

            Hive hive(file);
            EXPECT_EQ(hive.State(),
                      withCopy ? HiveState::DamagedFromCopy : HiveState::DamagedWithoutCopy);
            EXPECT_TRUE(hive.Damaged());
            EXPECT_NE(hive.DamageReason().find(damage.reasonPart), std::string::npos)
                << hive.DamageReason();
            const std::string description = hive.StateDescription();
            EXPECT_NE(description.find(file.string()), std::string::npos) << description;
            EXPECT_EQ(description.find('\n'), std::string::npos) << description;

            const auto url = hive.QueryValue(kTimerKey, "URL_DEFALT");
            if (withCopy) {
                ASSERT_TRUE(url);
                EXPECT_EQ(url->data, Sz(kUrl));
                EXPECT_EQ(hive.EnumValues("Software\\Filler")->size(), 60u);
                EXPECT_EQ(hive.EnumSubkeys("Software"),
                          (std::vector<std::string>{"Filler", "Kestralwick"}));
            } else {
                EXPECT_FALSE(url);
                EXPECT_FALSE(hive.KeyExists("Software"));
                EXPECT_TRUE(hive.EnumSubkeys("")->empty());
                EXPECT_EQ(hive.CopyProblem(), "it does not exist");
            }

            EXPECT_FALSE(hive.SetValue(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://other/")));
            EXPECT_FALSE(hive.SetValue(kTimerKey, "New", REG_SZ, Sz("x")));
            EXPECT_FALSE(hive.CreateKey("Software\\New"));
            EXPECT_FALSE(hive.DeleteValue(kTimerKey, "URL_DEFALT"));
            EXPECT_FALSE(hive.DeleteTree("Software"));
            EXPECT_FALSE(Hive::Batch(hive).Open());
            EXPECT_EQ(hive.State(),
                      withCopy ? HiveState::DamagedFromCopy : HiveState::DamagedWithoutCopy);
            EXPECT_EQ(Snapshot(dir.Path()), before) << "the files were touched";
        }
    }
}

TEST(HiveFileTest, AGoodFileIsGoodAndWritable) {
    test::TempDir dir;
    WriteGoodHive(dir / "hklm.sqlite");
    Hive hive(dir / "hklm.sqlite");
    EXPECT_EQ(hive.State(), HiveState::Good);
    EXPECT_FALSE(hive.Damaged());
    EXPECT_EQ(hive.DamageReason(), "");
    EXPECT_EQ(hive.QueryValue(kTimerKey, "URL_DEFALT")->data, Sz(kUrl));
    EXPECT_TRUE(hive.SetValue(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://other/")));
}

TEST(HiveFileTest, OnlyAMissingFileIsANewInstall) {
    test::TempDir dir;
    const fs::path file = dir / "hklm.sqlite";
    {
        Hive fresh(file);
        EXPECT_EQ(fresh.State(), HiveState::Fresh);
        EXPECT_FALSE(fresh.QueryValue(kTimerKey, "URL_DEFALT"));
        EXPECT_TRUE(fs::is_empty(dir.Path())) << "reading must not create anything";
        // The first write makes the file whole, never an empty or half-made one, and
        // leaves no temporary file behind.
        ASSERT_TRUE(fresh.SetValue(kTimerKey, "URL_DEFALT", REG_SZ, Sz(kUrl)));
        EXPECT_EQ(fresh.State(), HiveState::Good);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"hklm.sqlite", "hklm.sqlite.lastgood"}));
    }

    // The file gone but its copy still there: someone removed it; that is no new install.
    fs::remove(file);
    const auto before = Snapshot(dir.Path());
    Hive hive(file);
    EXPECT_EQ(hive.State(), HiveState::DamagedFromCopy);
    EXPECT_EQ(hive.DamageReason(), "it does not exist, but its last good copy does");
    EXPECT_EQ(hive.QueryValue(kTimerKey, "URL_DEFALT")->data, Sz(kUrl));
    EXPECT_FALSE(hive.SetValue(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://other/")));
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST(HiveFileTest, TheLastGoodCopyFollowsEveryWriteThatChangesSomething) {
    test::TempDir dir;
    const fs::path file = dir / "h.sqlite";
    const fs::path copy = dir / "h.sqlite.lastgood";
    Hive hive(file);
    ASSERT_TRUE(hive.SetValue("K", "a", REG_SZ, Sz("1")));
    EXPECT_EQ(ValueInCopy(copy, "K", "a")->data, Sz("1"));

    {
        Hive::Batch batch(hive);
        ASSERT_TRUE(batch.Open());
        ASSERT_TRUE(hive.SetValue("K", "b", REG_SZ, Sz("2")));
        ASSERT_TRUE(hive.DeleteValue("K", "a"));
        EXPECT_TRUE(ValueInCopy(copy, "K", "a")) << "the copy changed before the commit";
        EXPECT_FALSE(ValueInCopy(copy, "K", "b"));
        ASSERT_TRUE(batch.Commit());
    }
    EXPECT_FALSE(ValueInCopy(copy, "K", "a"));
    EXPECT_EQ(ValueInCopy(copy, "K", "b")->data, Sz("2"));

    // Neither a batch that is dropped nor a write that changes nothing renews the copy.
    const ino_t renewed = Inode(copy);
    {
        Hive::Batch batch(hive);
        ASSERT_TRUE(hive.SetValue("K", "c", REG_SZ, Sz("3")));
    }
    EXPECT_FALSE(hive.QueryValue("K", "c"));
    EXPECT_TRUE(hive.CreateKey("K"));
    EXPECT_FALSE(hive.DeleteValue("K", "missing"));
    EXPECT_EQ(Inode(copy), renewed);

    // Nobody may read the copy who may not read the hive.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(hive.SetValue("K", "d", REG_SZ, Sz("4")));
    EXPECT_NE(Inode(copy), renewed);
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2u) << "a temporary file was left behind";
}

TEST(HiveFileTest, AMissingUnusableOrOlderCopyIsRenewedWhenTheHiveIsOpened) {
    test::TempDir dir;
    const fs::path file = dir / "h.sqlite";
    const fs::path copy = dir / "h.sqlite.lastgood";
    WriteGoodHive(file);
    const std::string written = ReadBytes(file);

    const std::function<void()> spoil[] = {
        [&] { fs::remove(copy); },
        [&] { WriteBytes(copy, RandomBytes(4096)); },
        [&] {
            // A copy older than the hive: a crash came between a commit and its copy.
            fs::last_write_time(copy, fs::last_write_time(file) - std::chrono::seconds(10));
            WriteBytes(copy, ReadBytes(copy));
            fs::last_write_time(copy, fs::last_write_time(file) - std::chrono::seconds(10));
        },
    };
    for (const auto& apply : spoil) {
        apply();
        const ino_t before = Inode(copy);
        Hive hive(file);
        EXPECT_EQ(hive.State(), HiveState::Good);
        EXPECT_NE(Inode(copy), before);
        EXPECT_EQ(ValueInCopy(copy, kTimerKey, "URL_DEFALT")->data, Sz(kUrl));
        EXPECT_EQ(ReadBytes(file), written) << "renewing the copy wrote to the hive";
    }
}

TEST(HiveFileTest, DamageFoundWhileRunningSwitchesToTheCopy) {
    test::TempDir dir;
    const fs::path file = dir / "h.sqlite";
    WriteGoodHive(file);
    Hive hive(file);
    ASSERT_EQ(hive.QueryValue(kTimerKey, "URL_DEFALT")->data, Sz(kUrl));

    // Overwritten in place, under the open connection.
    const std::string junk = RandomBytes(fs::file_size(file));
    WriteBytes(file, junk);
    const auto url = hive.QueryValue(kTimerKey, "URL_DEFALT");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->data, Sz(kUrl));
    EXPECT_EQ(hive.State(), HiveState::DamagedFromCopy);
    EXPECT_FALSE(hive.SetValue(kTimerKey, "URL_DEFALT", REG_SZ, Sz("http://other/")));
    EXPECT_EQ(ReadBytes(file), junk);
}

TEST(HiveFileTest, ACrashInTheMiddleOfAWriteIsRolledBackOnTheNextOpen) {
    test::TempDir dir;
    const fs::path file = dir / "h.sqlite";
    WriteGoodHive(file);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // More than SQLite's page cache holds, so that changed pages reach the file before
        // the commit that never comes.
        Hive hive(file);
        Hive::Batch batch(hive);
        for (int i = 0; i < 600; ++i) {
            hive.SetValue("Software\\Torn", "v" + std::to_string(i), REG_BINARY, Bytes(8000, 1));
        }
        _exit(batch.Open() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(fs::exists(dir / "h.sqlite-journal")) << "the crash left no journal to test";

    Hive hive(file);
    EXPECT_EQ(hive.State(), HiveState::Good);
    EXPECT_EQ(hive.QueryValue(kTimerKey, "URL_DEFALT")->data, Sz(kUrl));
    EXPECT_FALSE(hive.KeyExists("Software\\Torn"));
    EXPECT_FALSE(fs::exists(dir / "h.sqlite-journal"));
    EXPECT_TRUE(hive.SetValue(kTimerKey, "After", REG_SZ, Sz("1")));
}

}  // namespace
}  // namespace vz

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/TextCodec.h"
#include "core/TextFiles.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---------------------------------------------------------------------------------------
// TextCodec

TEST(TextCodecTest, RecognisesWellFormedUtf8) {
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii", true},
        {std::string("nul\0inside", 10), true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},       // U+20AC
        {"\xF0\x9F\x98\x80", true},   // U+1F600
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last code point
        {"caf\xE9", false},           // Windows-1252 e acute
        {"\xC3", false},              // Cut short.
        {"\xE2\x82", false},          // Cut short.
        {"\x80", false},              // Continuation byte without a lead.
        {"\xC0\xAF", false},          // Overlong "/".
        {"\xE0\x80\xAF", false},      // Overlong "/".
        {"\xF0\x80\x80\xAF", false},  // Overlong "/".
        {"\xED\xA0\x80", false},      // A surrogate.
        {"\xF4\x90\x80\x80", false},  // Beyond U+10FFFF.
        {"\xF5\x80\x80\x80", false},  // Lead byte that never occurs.
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
}

TEST(TextCodecTest, DecodesWindows1252) {
    const struct {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"abc", "abc"},
        {"\x80", "\xE2\x82\xAC"},  // Euro sign.
        {"\x92", "\xE2\x80\x99"},  // Right single quotation mark.
        {"\x9F", "\xC5\xB8"},      // Y with diaeresis.
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // Undefined.
        {"\xA0", "\xC2\xA0"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"\xFF", "\xC3\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeWindows1252(c.bytes), c.utf8) << ::testing::PrintToString(c.bytes);
    }
}

TEST(TextCodecTest, SystemTextKeepsUtf8AndDecodesAnythingElseWholeAsWindows1252) {
    EXPECT_EQ(DecodeSystemText("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(DecodeSystemText("caf\xE9"), "caf\xC3\xA9");
    // One stray byte makes the whole text Windows-1252, valid sequences included.
    EXPECT_EQ(DecodeSystemText("\xC3\xA9\xE9"), "\xC3\x83\xC2\xA9\xC3\xA9");
}

TEST(TextCodecTest, Utf16LittleEndianRoundTrip) {
    const std::string text = "A\xE2\x82\xAC\xF0\x9F\x98\x80";  // A, euro, U+1F600
    const std::string bytes("A\0\xAC\x20\x3D\xD8\x00\xDE", 8);
    EXPECT_EQ(EncodeUtf16Le(text), bytes);
    EXPECT_EQ(DecodeUtf16Le(bytes), text);
    EXPECT_EQ(EncodeUtf16Le(""), "");
}

TEST(TextCodecTest, Utf16DecodingReplacesWhatIsBroken) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {std::string("A\0B", 3), "A"},       // Odd byte dropped.
        {std::string("\x3D\xD8", 2), fffd},  // High at the end.
        {std::string("\x3D\xD8"
                     "A\0",
                     4),
         fffd + "A"},  // High, no low.
        {std::string("\x00\xDE"
                     "A\0",
                     4),
         fffd + "A"},                                       // Low alone.
        {std::string("\x00\xDE\x3D\xD8", 4), fffd + fffd},  // Pair in wrong order.
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         "\xEF\xBB\xBF"
         "A"},  // A BOM is text here.
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeUtf16Le(c.bytes), c.utf8) << ::testing::PrintToString(c.bytes);
    }
}

TEST(TextCodecTest, Utf8ToUtf16CountsCodeUnits) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // Two code units.
        // One U+FFFD per broken sequence; the byte that breaks one starts the next.
        {"\xE2\x82"
         "A",
         u"\uFFFDA"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\xE9t\xE9", u"\uFFFDt\uFFFD"},
    };
    for (const auto& c : cases) {
        const std::u16string units = Utf8ToUtf16(c.utf8);
        EXPECT_TRUE(units == c.utf16) << ::testing::PrintToString(c.utf8);
    }
    EXPECT_EQ(Utf16ToUtf8(u"A\u00E9\u20AC\U0001F600"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD83D)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(TextCodecTest, TrimBlanksRemovesOnlySpaces) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"  a b  ", "a b"},
        {"\ta\t", "\ta\t"},
        {"\r\na\r\n", "\r\na\r\n"},
        {" \xC2\xA0x ", "\xC2\xA0x"},  // A no-break space is not a blank.
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimBlanks(c.in), c.out) << ::testing::PrintToString(c.in);
    }
}

// ---------------------------------------------------------------------------------------
// TextFiles

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

fs::path MakeTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vz-textfiles-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder";
        return {};
    }
    return pattern;
}

class TextFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTempFolder(); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// Sets the process umask for one test and puts the old one back.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

  private:
    mode_t old_;
};

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST_F(TextFilesTest, ReadTextFileStripsOnlyTrailingLineBreakPairs) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"abc\r\n", "abc"},
        {"abc\r\n\r\n\r\n", "abc"},
        {"\r\n\r\n", ""},
        {"a\r\nb", "a\r\nb"},
        {"\r\nabc", "\r\nabc"},
        {"abc\n", "abc\n"},
        {"abc\r", "abc\r"},
        {"a\r\n\n", "a\r\n\n"},
        {"a\r\r\n", "a\r"},
        {"a\n\r\n", "a\n"},
        {"caf\xE9\r\n", "caf\xC3\xA9"},
        {std::string("a\0b\r\n", 5), std::string("a\0b", 3)},
    };
    const std::string path = PathOf("read.txt");
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        EXPECT_EQ(ReadTextFile(path), c.text) << ::testing::PrintToString(c.bytes);
    }
}

TEST_F(TextFilesTest, ReadTextFileGivesEmptyTextForWhatCannotBeRead) {
    EXPECT_EQ(ReadTextFile(""), "");
    EXPECT_EQ(ReadTextFile(PathOf("missing.txt")), "");
    EXPECT_EQ(ReadTextFile(dir_.string()), "");
}

TEST_F(TextFilesTest, LoadListBoxFromFileSplitsAtEveryLineBreakPairAndAppends) {
    const struct {
        std::string bytes;
        bool keepEmpty;
        std::vector<std::string> added;
        long pieces;
    } cases[] = {
        {"a\r\nb\rc", false, {"a", "b\rc"}, 2},
        {"a\nb\r\n", false, {"a\nb"}, 1},
        {"a\r\n\r\nb", false, {"a", "b"}, 3},
        {"a\r\n\r\nb\r\n\r\n", true, {"a", "", "b"}, 3},
        {"\r\na", false, {"a"}, 2},
        {"\r\na", true, {"", "a"}, 2},
        {" a \r\n", false, {" a "}, 1},
        {"dup\r\ndup\r\n", false, {"dup", "dup"}, 2},
        {"\r\n\r\n", true, {}, 0},
        {"", true, {}, 0},
    };
    const std::string path = PathOf("list.txt");
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        std::vector<std::string> list = {"kept"};
        EXPECT_EQ(LoadListBoxFromFile(list, path, c.keepEmpty), c.pieces)
            << ::testing::PrintToString(c.bytes);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(list, expected) << ::testing::PrintToString(c.bytes);
    }

    std::vector<std::string> list = {"kept"};
    EXPECT_EQ(LoadListBoxFromFile(list, PathOf("missing.txt"), true), 0);
    EXPECT_THAT(list, ElementsAre("kept"));
}

TEST_F(TextFilesTest, SaveListBoxToFileEndsEveryEntryWithLineBreakPair) {
    const std::string path = PathOf("list.txt");
    const std::vector<std::string> list = {"b", "", " a ", "b", "caf\xC3\xA9"};
    EXPECT_EQ(SaveListBoxToFile(list, path), 20);
    EXPECT_EQ(ReadBytes(path), "b\r\n\r\n a \r\nb\r\ncaf\xC3\xA9\r\n");

    std::vector<std::string> loaded;
    EXPECT_EQ(LoadListBoxFromFile(loaded, path, true), 5);
    EXPECT_EQ(loaded, list);

    // A shorter list leaves nothing of the longer one behind.
    EXPECT_EQ(SaveListBoxToFile({"x"}, path), 3);
    EXPECT_EQ(ReadBytes(path), "x\r\n");
}

TEST_F(TextFilesTest, SaveListBoxToFileLeavesFileAloneWhenThereIsNothingToWrite) {
    const std::string path = PathOf("list.txt");
    WriteBytes(path, "old\r\n");
    EXPECT_EQ(SaveListBoxToFile({}, path), 0);
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_EQ(SaveListBoxToFile({"a"}, ""), 0);
    EXPECT_EQ(SaveListBoxToFile({"a"}, PathOf("no-such-folder/list.txt")), 0);
    EXPECT_THAT(FolderEntries(dir_), ElementsAre("list.txt"));
}

TEST_F(TextFilesTest, WriteTextFileReplacesOrAppends) {
    const std::string path = PathOf("text.txt");
    WriteBytes(path, "a much longer old content");
    EXPECT_EQ(WriteTextFile(path, "new", false, true), 5);
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(WriteTextFile(path, "more", true, false), 4);
    EXPECT_EQ(WriteTextFile(path, "end", true, true), 5);
    EXPECT_EQ(ReadBytes(path), "new\r\nmoreend\r\n");

    const std::string created = PathOf("created.txt");
    EXPECT_EQ(WriteTextFile(created, "first", true, true), 7);
    EXPECT_EQ(ReadBytes(created), "first\r\n");
}

TEST_F(TextFilesTest, WriteTextFileDoesNothingForEmptyTextOrUnwritablePath) {
    const std::string path = PathOf("text.txt");
    WriteBytes(path, "old");
    for (const bool append : {false, true}) {
        EXPECT_EQ(WriteTextFile(path, "", append, true), 0);
        EXPECT_EQ(WriteTextFile(PathOf("never.txt"), "", append, true), 0);
        EXPECT_EQ(WriteTextFile(PathOf("no-such-folder/x.txt"), "x", append, true), 0);
        EXPECT_EQ(WriteTextFile("", "x", append, true), 0);
    }
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_THAT(FolderEntries(dir_), ElementsAre("text.txt"));
}

TEST_F(TextFilesTest, FileExistsAndDeleteFile) {
    const std::string path = PathOf("file.txt");
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(""));
    WriteBytes(path, "");
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(FileExists(dir_.string()));

    EXPECT_TRUE(DeleteFile(path));
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(DeleteFile(path));  // Already gone is no error.

    // A folder is not deleted.
    fs::create_directory(dir_ / "sub");
    EXPECT_FALSE(DeleteFile(PathOf("sub")));
    EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
}

TEST_F(TextFilesTest, AtomicWriteGivesNewFilesTheModeTheUmaskAllows) {
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
    for (const auto& c : cases) {
        const fs::path path = dir_ / ("new-" + std::to_string(c.umask) + ".txt");
        {
            ScopedUmask mask(c.umask);
            ASSERT_TRUE(AtomicWriteFile(path, "x"));
        }
        EXPECT_EQ(ModeOf(path), c.mode) << std::oct << c.umask;
    }
}

TEST_F(TextFilesTest, AtomicWriteKeepsTheModeOfTheFileItReplaces) {
    ScopedUmask mask(022);
    for (const mode_t mode : {0600, 0640, 0755}) {
        const fs::path path = dir_ / ("old-" + std::to_string(mode) + ".txt");
        WriteBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(AtomicWriteFile(path, "new"));
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
        EXPECT_EQ(ReadBytes(path), "new");
    }
}

TEST_F(TextFilesTest, AtomicWriteThroughSymbolicLinkReplacesTheLinkedFile) {
    fs::create_directory(dir_ / "real");
    WriteBytes(dir_ / "real" / "data.txt", "old");
    fs::create_symlink(dir_ / "real" / "data.txt", dir_ / "link.txt");

    ASSERT_TRUE(AtomicWriteFile(dir_ / "link.txt", "new"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(ReadBytes(dir_ / "real" / "data.txt"), "new");
    EXPECT_THAT(FolderEntries(dir_ / "real"), ElementsAre("data.txt"));
}

TEST_F(TextFilesTest, FailedAtomicWriteRemovesItsTemporaryFile) {
    // A folder that is not empty cannot be renamed over, so the write fails at the very
    // last step, after the temporary file was written in full.
    fs::create_directory(dir_ / "target");
    WriteBytes(dir_ / "target" / "inside.txt", "keep");

    EXPECT_FALSE(AtomicWriteFile(dir_ / "target", "new content"));
    EXPECT_THAT(FolderEntries(dir_), ElementsAre("target"));
    EXPECT_EQ(ReadBytes(dir_ / "target" / "inside.txt"), "keep");

    EXPECT_FALSE(AtomicWriteFile(dir_ / "missing" / "file.txt", "x"));
    EXPECT_FALSE(AtomicWriteFile(dir_.string() + "/", "x"));
    EXPECT_FALSE(AtomicWriteFile("", "x"));
    EXPECT_THAT(FolderEntries(dir_), ElementsAre("target"));
}

// ---------------------------------------------------------------------------------------
// A crash in the middle of a save must leave the old file, never a torn one.
//
// The "threadsafe" death-test style runs the child as a fresh process that repeats the
// test from its start, so the child must find the parent's folder rather than make one
// of its own: the parent publishes it in the environment, which the child inherits.
// Otherwise the child would crash over a private copy and the test would prove nothing.

constexpr char kDeathFolderVariable[] = "VZ_TEXTFILES_DEATH_FOLDER";

class TextFilesDeathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* shared = std::getenv(kDeathFolderVariable)) {
            dir_ = shared;
        } else {
            dir_ = MakeTempFolder();
            owner_ = true;
            ::setenv(kDeathFolderVariable, dir_.c_str(), 1);
        }
    }
    void TearDown() override {
        if (owner_) {
            ::unsetenv(kDeathFolderVariable);
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
    }

    fs::path dir_;
    bool owner_ = false;
};

// The temporary files of atomic writes to name: ".<name>.XXXXXX".
std::vector<fs::path> TemporaryFilesOf(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> found;
    const std::string prefix = "." + name + ".";
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        if (file.size() == prefix.size() + 6 && file.starts_with(prefix)) {
            found.push_back(entry.path());
        }
    }
    return found;
}

std::string NewContent() {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "new line " + std::to_string(i) + "\r\n";
    }
    return text;
}

// Replaces the file at path with NewContent(), one of the ways the program saves.
using Saver = void (*)(const std::string& path);

void ExpectCrashLeavesOldContent(const fs::path& dir, const std::string& name, Saver save) {
    const std::string oldContent = "old entry\r\nkept entry\r\n";
    const std::string newContent = NewContent();
    const std::string path = (dir / name).string();
    WriteBytes(path, oldContent);

    EXPECT_EXIT(
        {
            SetAtomicWriteFaultHook([] { ::_exit(3); });
            save(path);
        },
        ::testing::ExitedWithCode(3), "");

    EXPECT_EQ(ReadBytes(path), oldContent);
    // The child really died over this very file, halfway through: its temporary file is
    // still there and holds the first half of the new content.
    const std::vector<fs::path> temps = TemporaryFilesOf(dir, name);
    ASSERT_EQ(temps.size(), 1u);
    EXPECT_EQ(ReadBytes(temps[0]), newContent.substr(0, newContent.size() / 2));
    fs::remove(temps[0]);

    // Without a crash the same save gives exactly the new content and leaves nothing.
    save(path);
    EXPECT_EQ(ReadBytes(path), newContent);
    EXPECT_THAT(TemporaryFilesOf(dir, name), IsEmpty());
}

// The child repeats the whole test up to its death test, so each test holds only one.
TEST_F(TextFilesDeathTest, CrashDuringAtomicWriteLeavesTheOldContent) {
    ExpectCrashLeavesOldContent(
        dir_, "atomic.txt", [](const std::string& path) { AtomicWriteFile(path, NewContent()); });
}

TEST_F(TextFilesDeathTest, CrashDuringWriteTextFileLeavesTheOldContent) {
    ExpectCrashLeavesOldContent(dir_, "text.txt", [](const std::string& path) {
        WriteTextFile(path, NewContent(), false, false);
    });
}

TEST_F(TextFilesDeathTest, CrashDuringSaveListBoxToFileLeavesTheOldContent) {
    // The entries, each followed by CR LF, give exactly NewContent().
    ExpectCrashLeavesOldContent(dir_, "list.txt", [](const std::string& path) {
        std::vector<std::string> entries;
        for (int i = 0; i < 200; ++i) {
            entries.push_back("new line " + std::to_string(i));
        }
        SaveListBoxToFile(entries, path);
    });
}

}  // namespace
}  // namespace vz

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"
#include "core/DataPaths.h"
#include "core/TextFiles.h"
#include "tools/FindKeywords.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        files.push_back(entry.path().filename());
    }
    return files;
}

class FindKeywordsTest : public ::testing::Test {
  protected:
    test::TempDir dir_;
    fs::path file_ = dir_ / "findkeywords.txt";
};

TEST_F(FindKeywordsTest, ReadsOneKeywordPerLineInFileOrder) {
    const struct {
        std::string bytes;
        std::vector<std::string> keywords;
    } cases[] = {
        {"", {}},
        {"alpha\r\nbeta\r\n", {"alpha", "beta"}},
        // Trailing line breaks go; an empty line inside the list is a keyword of its own.
        {"alpha\r\n\r\nbeta\r\n\r\n\r\n", {"alpha", "", "beta"}},
        {"no line break", {"no line break"}},
        // A lone LF is no separator.
        {"one\ntwo\r\n", {"one\ntwo"}},
        // A file brought over from Windows.
        {"caf\xE9\r\n", {"caf\xC3\xA9"}},
    };
    for (const auto& c : cases) {
        WriteBytes(file_, c.bytes);
        EXPECT_EQ(ReadFindKeywords(file_.string()), c.keywords) << c.bytes;
    }
    fs::remove(file_);
    EXPECT_THAT(ReadFindKeywords(file_.string()), IsEmpty());
}

TEST_F(FindKeywordsTest, AppendsOnlyKeywordsTheFileDoesNotHoldYet) {
    const std::string path = file_.string();
    EXPECT_TRUE(AppendFindKeyword(path, "Weather"));
    EXPECT_EQ(ReadBytes(file_), "Weather\r\n");
    EXPECT_TRUE(AppendFindKeyword(path, "news"));
    // Compared without regard to letter case, against the file's whole text: a keyword
    // that is part of a remembered one counts as remembered.
    EXPECT_FALSE(AppendFindKeyword(path, "WEATHER"));
    EXPECT_FALSE(AppendFindKeyword(path, "eath"));
    EXPECT_FALSE(AppendFindKeyword(path, "NEWS"));
    EXPECT_FALSE(AppendFindKeyword(path, ""));
    EXPECT_TRUE(AppendFindKeyword(path, "Sport results"));
    EXPECT_THAT(ReadFindKeywords(path), ElementsAre("Weather", "news", "Sport results"));
    // Nothing is left behind by the replacements.
    EXPECT_THAT(FilesIn(dir_.Path()), ElementsAre("findkeywords.txt"));
}

TEST_F(FindKeywordsTest, ALineBreakInsideAKeywordNeverSplitsIt) {
    const std::string path = file_.string();
    for (const char* keyword : {"two\r\nlines", "only\nLF", "only\rCR"}) {
        EXPECT_TRUE(AppendFindKeyword(path, keyword)) << keyword;
    }
    EXPECT_THAT(ReadFindKeywords(path), ElementsAre("two  lines", "only LF", "only CR"));
    EXPECT_EQ(FindKeywordForFile("a\r\nb"), "a  b");
}

TEST_F(FindKeywordsTest, KeepsWhatTheFileHeldAndStartsTheNewKeywordOnALineOfItsOwn) {
    const std::string path = file_.string();
    // Edited by hand: no line break after the last keyword.
    WriteBytes(file_, "first\r\nlast");
    EXPECT_TRUE(AppendFindKeyword(path, "next"));
    EXPECT_EQ(ReadBytes(file_), "first\r\nlast\r\nnext\r\n");

    // A Windows-1252 file becomes UTF-8 as a whole, so the list reads back unchanged.
    WriteBytes(file_, "caf\xE9\r\n");
    EXPECT_TRUE(AppendFindKeyword(path, "na\xC3\xAFve"));
    EXPECT_EQ(ReadBytes(file_), "caf\xC3\xA9\r\nna\xC3\xAFve\r\n");
    EXPECT_FALSE(AppendFindKeyword(path, "CAF\xC3\x89"));
}

TEST_F(FindKeywordsTest, AFileThatCannotBeReadIsNeverReplaced) {
    // A folder in the file's place: it exists, and reading it fails.
    fs::create_directory(file_);
    EXPECT_FALSE(AppendFindKeyword(file_.string(), "anything"));
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_THAT(FilesIn(dir_.Path()), ElementsAre("findkeywords.txt"));
}

TEST(FindKeywordsDeathTest, ACrashWhileAppendingLeavesTheOldList) {
    test::TempDir dir;
    const fs::path file = dir / "findkeywords.txt";
    WriteBytes(file, "kept\r\n");
    EXPECT_EXIT(
        {
            SetAtomicWriteFaultHook([] { ::_exit(3); });
            AppendFindKeyword(file.string(), "a keyword long enough to be cut in two");
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadBytes(file), "kept\r\n");
}

// A keyword box that records what reaches it.
class RecordingBox : public FindKeywordBox {
  public:
    void SetKeywords(const std::vector<std::string>& keywords) override { items = keywords; }
    void AddKeyword(const std::string& keyword) override { items.push_back(keyword); }
    std::vector<std::string> items;
};

TEST_F(FindKeywordsTest, EveryRegisteredBoxSharesTheList) {
    DataPaths paths = MakeDataPaths(dir_.Path());
    paths.findKeywords = file_.string();
    SetPaths(paths);
    WriteBytes(file_, "old\r\n");
    RecordingBox first;
    RecordingBox second;
    second.items = {"stale"};
    RegisterFindKeywordBox(&first);
    RegisterFindKeywordBox(&second);
    LoadFindCombos();
    EXPECT_THAT(first.items, ElementsAre("old"));
    EXPECT_THAT(second.items, ElementsAre("old"));

    AddToFindCombos("new\r\none");
    AddToFindCombos("OLD");
    EXPECT_THAT(first.items, ElementsAre("old", "new  one"));
    EXPECT_THAT(second.items, ElementsAre("old", "new  one"));

    // A box that is gone hears nothing more.
    UnregisterFindKeywordBox(&second);
    AddToFindCombos("third");
    EXPECT_THAT(first.items, ElementsAre("old", "new  one", "third"));
    EXPECT_THAT(second.items, ElementsAre("old", "new  one"));
    EXPECT_THAT(ReadFindKeywords(file_.string()), ElementsAre("old", "new  one", "third"));
    UnregisterFindKeywordBox(&first);
    SetPaths(DataPaths{});
}

}  // namespace
}  // namespace vz

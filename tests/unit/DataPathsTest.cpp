/*
 * Checks that every data path is built from one root folder, and that creating the data folder
 * makes exactly one level and stays quiet when it cannot.
 */
#include "core/DataPaths.h"

#include <gtest/gtest.h>

#include "TempDir.h"

namespace vz {
namespace {

TEST(DataPathsTest, ElevenFilesInTheDataFolder) {
    // Every file sits in the "data" child of the root, while images get their own folder beside
    // it. The pop-up and blocking allow lists share one file, and so do the two disallowed lists.
    DataPaths p = MakeDataPaths("/opt/kiosk");
    EXPECT_EQ(p.dataFolder, "/opt/kiosk/data");
    EXPECT_EQ(p.imageFolder, "/opt/kiosk/images");
    EXPECT_EQ(p.options, "/opt/kiosk/data/wbInitoptions.txt");
    EXPECT_EQ(p.popupAllowed, p.blockAllowed);
    EXPECT_EQ(p.popupDisallowed, "/opt/kiosk/data/disallowed.txt");
    EXPECT_EQ(p.blockDisallowed, p.popupDisallowed);
    EXPECT_EQ(p.favorites, "/opt/kiosk/data/Fav.txt");
    EXPECT_EQ(p.addressHistory, "/opt/kiosk/data/urladd.txt");
    EXPECT_EQ(p.findKeywords, "/opt/kiosk/data/findkeywords.txt");
    EXPECT_EQ(p.downloadFolder, "/opt/kiosk/data/dldir.txt");
    EXPECT_EQ(p.downloadList, "/opt/kiosk/data/dldata.txt");
    EXPECT_EQ(p.downloadLastRename, "/opt/kiosk/data/dllastrename.txt");
}

TEST(DataPathsTest, TheDataFolderIsCreatedOneLevelDeepAndFailuresAreQuiet) {
    test::TempDir dir;
    EnsureDataFolder(dir.Path());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
    EnsureDataFolder(dir.Path());  // already there: nothing happens
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
    // The parent "missing" does not exist, so nothing is created and no exception escapes.
    EXPECT_NO_THROW(EnsureDataFolder(dir / "missing" / "deeper"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace vz

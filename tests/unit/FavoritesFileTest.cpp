/*
 * Tests FavoritesStore against its text file. Each line holds seven bar-separated fields: caption,
 * image, selected image, state image, id, value and quick-link flag, with leading tabs giving the
 * depth. Loading ignores the file's ids and hands out fresh ones in file order. It builds a tree
 * in which sibling folders stand reversed and a menu that keeps file order, and it stops at the
 * first malformed line, keeping that line and all later ones for the next save. Saving walks the
 * tree, and the flag comes from the quick-link bar when one is set. The cleaning functions keep
 * bars, backslashes and line breaks out of captions and values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/cFastCat.h"
#include "favorites/FavoritesStore.h"
#include "unit/FavoritesTestSupport.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using FavoritesFileTest = FavoritesFolderTest;

// ---- Loading ----------------------------------------------------------------------------

TEST_F(FavoritesFileTest, LoadBuildsTreeMenuAndAutoStartList) {
    // Each case gives the file (nullopt when absent), the tree as Render prints it with children
    // in brackets, the menu as RenderFavorites prints it ("#" for a container, "=" for a link),
    // the auto-start addresses and the number of nodes created.
    const struct {
        const char* what;
        std::optional<std::string> file;
        std::string tree;
        std::string menu;
        Lines autoStart;
        std::size_t nodesRead;
    } cases[] = {
        {"missing file", std::nullopt, "", "", {}, 0},
        {"empty file", "", "", "", {}, 0},
        {"only line breaks", "\r\n\r\n", "", "", {}, 0},
        {"ids in file order, whatever the file holds",
         FileText({"Cat|2|2|1|77||", "\tL1|3|3|1|77|http://a/|", "\tL2|3|3|1|5|http://b/|"}),
         "Cat:3102[L1:3103,L2:3104]",
         "Cat#3102[L1=3103,L2=3104]",
         {},
         3},
        {"blank lines and lines without a bar take no id",
         FileText({"", "Cat|2|2|1|0||", "no bar here", "\t\t", "\tL|3|3|1|0|u|"}),
         "Cat:3102[L:3103]",
         "Cat#3102[L=3103]",
         {},
         2},
        {"sibling folders stand reversed in the tree, in file order in the menu",
         FileText({"Cat|2|2|1|0||", "\tA|0|1|1|0||", "\tL1|3|3|1|0|u|", "\tB|0|1|1|0||",
                   "\t\tIn B|3|3|1|0|v|"}),
         "Cat:3102[B:3105[In B:3106],A:3103,L1:3104]",
         "Cat#3102[A#3103[],L1=3104,B#3105[In B=3106]]",
         {},
         5},
        {"checked links start automatically, in file order",
         FileText({"Cat|2|2|1|0||", "\tOn|3|3|2|0|http://on/|", "\tOff|3|3|1|0|http://off/|",
                   "\tF|0|1|2|0|desc|", "\t\tAlso|3|3|2|0|http://also/|"}),
         "Cat:3102[F:3105[Also:3106],On:3103,Off:3104]",
         "Cat#3102[On=3103,Off=3104,F#3105[Also=3106]]",
         {"http://on/", "http://also/"},
         5},
        {"a top-level line is a category whatever its image",
         FileText({"Top|3|3|2|0|u|", "\tL|3|3|1|0|v|"}),
         "Top:3102[L:3103]",
         "Top#3102[L=3103]",
         {},
         2},
        {"lines nested deeper than the lines before them are kept",
         FileText({"\t\tOrphan|3|3|2|0|o|", "Cat|2|2|1|0||", "\t\t\tDeep|3|3|1|0|d|",
                   "\tF|0|1|1|0||", "\t\tL|3|3|1|0|u|", "\t\t\tUnder link|3|3|1|0|x|",
                   "Cat2|2|2|1|0||", "\t\t\tNot in F|3|3|1|0|s|"}),
         "Orphan:3102,Cat:3103[F:3105[L:3106,Under link:3107],Deep:3104],Cat2:3108[Not in "
         "F:3109]",
         "Orphan#3102[],Cat#3103[Deep=3104,F#3105[L=3106,Under link=3107]],Cat2#3108[Not in "
         "F=3109]",
         {},
         8},
        {"numbers in the classic forms",
         FileText({"Cat| 2 |&H2|1|0||", "\tL|3.0|3|1|0||"}),
         "Cat:3102[L:3103]",
         "Cat#3102[L=3103]",
         {},
         2},
        {"a line with more than seven fields keeps the first seven",
         FileText({"Cat|2|2|1|0|d||extra"}),
         "Cat:3102",
         "Cat#3102[]",
         {},
         1},
    };
    // Traced from the cases: blank and bar-less lines take no id. In the tree, folders come before
    // links and sibling folders reverse. A line nested deeper than the lines before it joins the
    // nearest open container, so "Under link" joins F rather than the link L, and "Not in F" joins
    // Cat2. A leading orphan becomes a top-level category.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed first, so the missing-file case really has no file.
        fs::remove(favFile_);
        if (c.file) {
            Put(favFile_, *c.file);
        }
        FavoritesStore store;
        const FavLoadResult result = store.LoadFavFromFile(favFile_);
        EXPECT_EQ(result.fileFound, c.file.has_value());
        EXPECT_EQ(result.nodesRead, c.nodesRead);
        EXPECT_EQ(result.errorNumber, 0);
        EXPECT_EQ(result.stoppedAtLine, 0u);
        EXPECT_EQ(Render(store.TopLevel()), c.tree);
        EXPECT_EQ(RenderFavorites(store), c.menu);
        EXPECT_EQ(store.AutoStartUrls(), c.autoStart);
        EXPECT_EQ(store.NodeCount(), c.nodesRead);
        // The counter holds the last id handed out. After n nodes it reads kFirstFavoritesId + n,
        // and the next node gets 3102 + n, so an empty store gives 3102 first.
        EXPECT_EQ(store.ItemCounter(), kFirstFavoritesId + static_cast<int>(c.nodesRead));
        // The next node takes the next id.
        EXPECT_EQ(store.AddFavCategory("Next", "")->id, 3102 + static_cast<int>(c.nodesRead));
    }
}

// Five lines: a nested line with no container before it, a container at the top, a folder, a link
// inside it, and a link-looking line at the top.
TEST_F(FavoritesFileTest, LoadReadsImagesStatesValuesAndGivesTopLevelNodesTheCategoryLook) {
    Put(favFile_, FileText({"\t\tOrphan|3|3|2|0|orphan value|", "Cat|0|1|3|0|cat desc|",
                            "\tF|2|0|2|0||", "\t\tL|3|4|1|0|http://l/|", "Top|3|3|1|0||"}));
    FavoritesStore store;
    store.LoadFavFromFile(favFile_);
    const struct {
        int id;
        int image, selectedImage, state;
        bool bold;
        std::string value;
    } expected[] = {
        {3102, 2, 2, 2, true, "orphan value"},  // No container before it: a category.
        {3103, 0, 1, 3, true, "cat desc"},      // A container image at the top stays.
        {3104, 2, 0, 2, false, ""},
        {3105, 3, 4, 1, false, "http://l/"},
        {3106, 2, 2, 1, true, ""},  // A link image at the top becomes a category's.
    };
    // Top-level nodes are bold, and unless they already carry a container image they take 2 and 2.
    // Nested nodes keep the file's images. Every node keeps its state from the file.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        const FavNode* node = store.FindNode(e.id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->image, e.image);
        EXPECT_EQ(node->selectedImage, e.selectedImage);
        EXPECT_EQ(node->stateImage, e.state);
        EXPECT_EQ(node->bold, e.bold);
        EXPECT_EQ(store.GetUrlFromCollection(e.id), e.value);
    }
    // FullPath joins the captions from the top down with backslashes.
    EXPECT_EQ(store.FullPath(*store.FindNode(3105)), "Cat\\F\\L");
    // Orphan carries state 2 but became a category, so no address starts automatically.
    EXPECT_THAT(store.AutoStartUrls(), IsEmpty());
}

TEST_F(FavoritesFileTest, MalformedLineEndsTheLoadAndEverySaveKeepsTheRest) {
    const struct {
        const char* what;
        Lines file;
        std::string tree;
        std::size_t line;
        long error;
        std::string description;
    } cases[] = {
        {"image not a number",
         {"Cat|2|2|1|0||", "\tBad|x|3|1|0|u|", "\tGood|3|3|1|0|g|", "Later|2|2|1|0||"},
         "Cat:3102",
         2,
         13,
         "Type mismatch"},
        {"state image empty",
         {"Cat|2|2|1|0||", "", "\tBad|3|3||0|u|", "\tGood|3|3|1|0|g|"},
         "Cat:3102",
         3,
         13,
         "Type mismatch"},
        {"selected image not a number", {"Bad|2|two|1|0||"}, "", 1, 13, "Type mismatch"},
        {"fewer than seven fields",
         {"Cat|2|2|1|0||", "\tShort|3|3|1|0|", "\tGood|3|3|1|0|g|"},
         "Cat:3102",
         2,
         9,
         "Subscript out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(favFile_, FileText(c.file));
        FavoritesStore store;
        const FavLoadResult result = store.LoadFavFromFile(favFile_);
        EXPECT_EQ(result.stoppedAtLine, c.line);
        EXPECT_EQ(result.errorNumber, c.error);
        EXPECT_EQ(result.errorDescription, c.description);
        EXPECT_EQ(Render(store.TopLevel()), c.tree);
        // The bad line took no id.
        EXPECT_EQ(store.ItemCounter(), kFirstFavoritesId + static_cast<int>(store.NodeCount()));
        // The bad line and every line after it, blank or well formed, are kept verbatim, including
        // "Later" at the top level.
        const Lines unread(c.file.begin() + static_cast<std::ptrdiff_t>(c.line - 1), c.file.end());
        EXPECT_EQ(store.UnreadLines(), unread);

        // A change and a save: the tree's lines, then the unread ones as they stood.
        store.AddFavCategory("New", "");
        // The save writes the tree's lines first and then the unread lines as they stood, so
        // nothing past the bad line is lost.
        store.SaveFavToFile(favFile_);
        const std::string saved = Get(favFile_);
        EXPECT_EQ(saved, store.FavFileText());
        EXPECT_TRUE(saved.ends_with(FileText(unread))) << saved;
        EXPECT_NE(saved.find("New|2|2|1|"), std::string::npos);

        // Read again, the file stops at the same line and still keeps the rest.
        FavoritesStore again;
        // The saved file still holds the bad line, so a new load stops with the same error and
        // keeps the same rest.
        EXPECT_EQ(again.LoadFavFromFile(favFile_).errorNumber, c.error);
        EXPECT_EQ(again.UnreadLines(), unread);

        // Clear drops the unread lines too, so a later save cannot append them.
        store.Clear();
        EXPECT_THAT(store.UnreadLines(), IsEmpty());
        EXPECT_EQ(store.FavFileText(), "");
    }
}

// Files of random nesting, images and blank lines: whatever the file, every line becomes a
// node, only containers hold children, and the menu shows each container's children in
// file order.
TEST_F(FavoritesFileTest, AnyNestingGivesAWellFormedTreeAndMenu) {
    // A fixed seed makes the 200 rounds the same on every run.
    std::mt19937 random(4711);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Lines file;
        std::size_t nodes = 0;
        const int lineCount = static_cast<int>(random() % 40);
        for (int i = 0; i < lineCount; ++i) {
            // About one line in eight is blank or has no bar, and so makes no node. The others get
            // 0 to 4 tabs, the same image and selected image from 0 to 3, state 1 or 2, and the
            // value "v" plus the caption's number.
            if (random() % 8 == 0) {
                file.push_back(random() % 2 ? "" : "\t\tno bar");
                continue;
            }
            const int image = static_cast<int>(random() % 4);
            file.push_back(std::string(random() % 5, '\t') + "N" + std::to_string(i) + "|" +
                           std::to_string(image) + "|" + std::to_string(image) + "|" +
                           std::to_string(1 + random() % 2) + "|0|v" + std::to_string(i) + "|");
            ++nodes;
        }
        Put(favFile_, FileText(file));
        FavoritesStore store;
        const FavLoadResult result = store.LoadFavFromFile(favFile_);
        ASSERT_EQ(result.errorNumber, 0);
        ASSERT_EQ(result.nodesRead, nodes);
        ASSERT_EQ(store.NodeCount(), nodes);

        // check walks a tree list beside its menu items from index from. Each level must hold the
        // same nodes, and menu ids must rise because ids follow file order. Each node's submenu
        // flag must match whether it is a container.
        std::size_t seen = 0;
        const auto check = [&](const auto& self, const FavNodeList& list,
                               const std::vector<FavMenuItem>& items, std::size_t from) -> void {
            ASSERT_EQ(items.size() - from, list.size());
            std::vector<int> treeIds;
            for (const auto& node : list) {
                ++seen;
                treeIds.push_back(node->id);
                EXPECT_EQ(store.FindNode(node->id), node.get());
                EXPECT_TRUE(node->IsContainer() || node->children.empty()) << node->caption;
                // A node without a parent must be a container, since top-level lines become
                // categories.
                EXPECT_TRUE(node->parent != nullptr || node->IsContainer()) << node->caption;
                EXPECT_EQ(store.GetUrlFromCollection(node->id), "v" + node->caption.substr(1));
            }
            std::vector<int> menuIds;
            for (std::size_t i = from; i < items.size(); ++i) {
                menuIds.push_back(items[i].nodeId);
            }
            EXPECT_TRUE(std::is_sorted(menuIds.begin(), menuIds.end()));
            std::sort(treeIds.begin(), treeIds.end());
            ASSERT_EQ(menuIds, treeIds);
            for (const auto& node : list) {
                const auto item = std::find_if(items.begin(), items.end(),
                                               [&](const auto& i) { return i.nodeId == node->id; });
                EXPECT_EQ(item->submenu, node->IsContainer());
                self(self, node->children, item->items, 0);
            }
        };
        // The first three top-level menu items are not favorites, so the comparison starts at
        // index 3.
        check(check, store.TopLevel(), store.Menu(), 3);
        // Every node was reached exactly once through the tree.
        EXPECT_EQ(seen, nodes);
    }
}

TEST_F(FavoritesFileTest, QuickLinkButtonsAreAddedInFileOrderAndWrittenBack) {
    // The seventh field "1" asks for a quick-link button on Cat, F and L. M and Other have none.
    const Lines file = {"Cat|2|2|1|0||1", "\tF|0|1|1|0||1", "\tL|3|3|1|0|u|1", "\tM|3|3|1|0|m|",
                        "Other|2|2|1|0||"};
    Put(favFile_, FileText(file));

    // With no bar set, no button is made and the saved text drops every flag.
    FavoritesStore withoutBar;
    withoutBar.LoadFavFromFile(favFile_);
    EXPECT_FALSE(withoutBar.DoesQuickLinkBtnExists(3102));
    EXPECT_EQ(withoutBar.FavFileText().find("|1\r\n"), std::string::npos);

    FakeQuickLinkBar bar;
    FavoritesStore store;
    store.SetQuickLinkBar(&bar);
    store.LoadFavFromFile(favFile_);
    using B = FakeQuickLinkBar::Button;
    // Buttons come in file order. The third member is true for the two containers and false for
    // the link.
    EXPECT_THAT(bar.buttons,
                ElementsAre(B{3102, "Cat", true}, B{3103, "F", true}, B{3104, "L", false}));
    EXPECT_TRUE(store.DoesQuickLinkBtnExists(3104));
    EXPECT_FALSE(store.DoesQuickLinkBtnExists(3105));
    // Saving writes each node's assigned id in place of the file's 0 and takes the flag from the
    // bar.
    EXPECT_EQ(store.FavFileText(),
              FileText({"Cat|2|2|1|3102||1", "\tF|0|1|1|3103||1", "\tL|3|3|1|3104|u|1",
                        "\tM|3|3|1|3105|m|", "Other|2|2|1|3106||"}));

    // The flag follows the bar: once the button is gone, L's line ends with an empty field.
    bar.RemoveButton(3104);
    EXPECT_NE(store.FavFileText().find("\tL|3|3|1|3104|u|\r\n"), std::string::npos);
}

TEST_F(FavoritesFileTest, UnreadableFileLeavesAnEmptyStoreAndIsNeverWritten) {
    // A folder where the file should be cannot be read by anyone.
    const std::string folderPath = (dir_ / "folder").string();
    fs::create_directory(folderPath);
    FavoritesStore store;
    // The path exists, so the file counts as found, but reading it gives error 75 and no nodes.
    const FavLoadResult result = store.LoadFavFromFile(folderPath);
    EXPECT_TRUE(result.fileFound);
    EXPECT_EQ(result.errorNumber, 75);
    EXPECT_EQ(store.NodeCount(), 0u);

    // A file without read permission, in a folder where the program may write: the
    // visitor's change must not replace the favorites it could not read.
    Put(favFile_, FileText({"Cat|2|2|1|0||"}));
    // No permissions on the file and full permissions on the folder mean a save could succeed if
    // attempted. Only the store's refusal to save over a file it failed to read keeps the content.
    fs::permissions(favFile_, fs::perms::none);
    fs::permissions(dir_, fs::perms::all);
    // The exit codes tell the parent what went wrong: 3 if the file was readable after all, 4 if
    // the load did not fail with 75.
    const auto visitorChange = [this]() -> int {
        if (std::ifstream(favFile_).good()) {
            return 3;
        }
        FavoritesStore locked;
        locked.SetFavFile(favFile_);
        if (locked.LoadFavFromFile(favFile_).errorNumber != 75) {
            return 4;
        }
        locked.AddFavCategory("Visitor's", "", true);
        locked.SaveFavToFile(favFile_);
        return 0;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(visitorChange(), 0);
    } else {
        // The superuser reads any file, so the change runs as an ordinary user.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Exit code 2 means dropping to the ordinary user failed. _exit ends the child without
            // running the parent's exit handlers.
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(dropped ? visitorChange() : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Read permission is restored for the owner so the content can be compared. It must still be
    // the file as first written.
    fs::permissions(favFile_, fs::perms::owner_read);
    EXPECT_EQ(Get(favFile_), FileText({"Cat|2|2|1|0||"}));
}

// ---- Saving -----------------------------------------------------------------------------

TEST_F(FavoritesFileTest, SaveWritesTheExactFormat) {
    // The saved images follow the kind of node: 2|2 for categories, 0|1 for folders and 3|3 for
    // links. The state comes from the last argument, and ids follow the order of creation from
    // 3102.
    FakeQuickLinkBar bar;
    FavoritesStore store;
    store.SetQuickLinkBar(&bar);
    FavNode* news = store.AddFavCategory("News", "");
    FavNode* local = store.AddFavFolder(news, "Local", "", false, 1);
    FavNode* weather = store.AddFavFav(local, "Weather", "http://weather.example/", false, 2);
    // The button is added on the bar directly, and the save still reads Weather's flag from it.
    bar.AddLinkButton(weather->id, weather->caption);
    store.AddFavCategory("Sport", "Results and tables");

    const std::string expected = FileText({"News|2|2|1|3102||", "\tLocal|0|1|1|3103||",
                                           "\t\tWeather|3|3|2|3104|http://weather.example/|1",
                                           "Sport|2|2|1|3105|Results and tables|"});
    store.SaveFavToFile(favFile_);
    EXPECT_EQ(Get(favFile_), expected);
    // From a start node: that node, its following siblings and their subtrees.
    EXPECT_EQ(
        store.FavFileText(local),
        FileText({"\tLocal|0|1|1|3103||", "\t\tWeather|3|3|2|3104|http://weather.example/|1"}));

    // An empty path writes nothing; deleting every node leaves the old file in place.
    store.SaveFavToFile("");
    // Deleting a top-level node removes its subtree, so two deletions empty the store.
    store.DeleteNode(store.FindNode(3105));
    store.DeleteNode(news);
    EXPECT_EQ(store.NodeCount(), 0u);
    EXPECT_EQ(store.FavFileText(), "");
    // An empty store writes nothing, so the file from the first save stays.
    store.SaveFavToFile(favFile_);
    EXPECT_EQ(Get(favFile_), expected);
}

TEST_F(FavoritesFileTest, SiblingFoldersAlternateOrderWithEachSaveAndLoad) {
    Put(favFile_, FileText({"Cat|2|2|1|0||", "\tA|0|1|1|0||", "\tB|0|1|1|0||"}));
    FavoritesStore store;
    store.LoadFavFromFile(favFile_);
    EXPECT_EQ(RenderFavorites(store), "Cat#3102[A#3103[],B#3104[]]");
    // The tree holds B before A, and saving walks the tree, so the file now lists B first. On
    // reload B is read first, takes 3103, and the tree reverses the two again.
    store.SaveFavToFile(favFile_);
    EXPECT_EQ(Get(favFile_),
              FileText({"Cat|2|2|1|3102||", "\tB|0|1|1|3104||", "\tA|0|1|1|3103||"}));
    FavoritesStore again;
    again.LoadFavFromFile(favFile_);
    // Each save and load flips the file order of sibling folders and renumbers them.
    EXPECT_EQ(Render(again.TopLevel()), "Cat:3102[A:3104,B:3103]");
}

TEST_F(FavoritesFileTest, LargeStoreIsSavedWholeAndReadsBackNodeForNode) {
    FavoritesStore store;
    // 100 categories, each with 9 folders of 10 links: 100 × (1 + 9 × 11) = 10000 nodes.
    for (int c = 0; c < 100; ++c) {
        FavNode* category =
            store.AddFavCategory("Category " + std::to_string(c), "About " + std::to_string(c));
        for (int f = 0; f < 9; ++f) {
            FavNode* folder = store.AddFavFolder(
                category, "Folder " + std::to_string(c) + "." + std::to_string(f), "", false, 1);
            for (int l = 0; l < 10; ++l) {
                const std::string name =
                    std::to_string(c) + "." + std::to_string(f) + "." + std::to_string(l);
                store.AddFavFav(folder, "Link " + name,
                                "https://www.example.com/category/page-" + name + ".html", false,
                                l % 2 + 1);
            }
        }
    }
    ASSERT_EQ(store.NodeCount(), 10000u);
    const std::string text = store.FavFileText();
    // The text is larger than cFastCat can hold, yet the file must receive all of it.
    ASSERT_GT(text.size(), cFastCat::Capacity());
    store.SaveFavToFile(favFile_);
    EXPECT_EQ(Get(favFile_), text);

    // Every node's line is there, with its own id.
    std::set<int> ids;
    // Each CRLF-ended line has its depth tabs stripped and is cut at every bar. Each must give
    // seven fields, with the id in the fifth.
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        ASSERT_NE(end, std::string_view::npos);
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        line.remove_prefix(line.find_first_not_of('\t'));
        std::vector<std::string> fields;
        std::string field;
        for (char ch : line) {
            if (ch == '|') {
                fields.push_back(field);
                field.clear();
            } else {
                field += ch;
            }
        }
        fields.push_back(field);
        ASSERT_EQ(fields.size(), 7u) << line;
        const int id = std::stoi(fields[4]);
        ids.insert(id);
        ASSERT_NE(store.FindNode(id), nullptr);
        EXPECT_EQ(store.FindNode(id)->caption, fields[0]);
    }
    EXPECT_EQ(ids.size(), 10000u);
    // One id per node, from 3102 to 13101, and the reloaded counter ends at the last of them.
    EXPECT_EQ(*ids.begin(), 3102);
    EXPECT_EQ(*ids.rbegin(), 13101);

    // Read back: the same nodes by path, with the same values, states and images.
    const auto describe = [](const FavoritesStore& s) {
        std::vector<std::tuple<std::string, std::string, int, int>> all;
        const auto walk = [&](const auto& self, const FavNodeList& list) -> void {
            for (const auto& node : list) {
                all.emplace_back(s.FullPath(*node), s.GetUrlFromCollection(node->id),
                                 node->stateImage, node->image);
                self(self, node->children);
            }
        };
        walk(walk, s.TopLevel());
        std::sort(all.begin(), all.end());
        return all;
    };
    FavoritesStore again;
    const FavLoadResult result = again.LoadFavFromFile(favFile_);
    EXPECT_EQ(result.errorNumber, 0);
    EXPECT_EQ(result.nodesRead, 10000u);
    EXPECT_EQ(again.ItemCounter(), 13101);
    EXPECT_EQ(describe(again), describe(store));
}

// ---- Text from outside ------------------------------------------------------------------

TEST(FavoritesTextTest, CleaningKeepsTheFileFormatIntact) {
    // Captions replace a bar with a two-byte substitute and a backslash with "/", and turn each
    // tab, CR, LF or other control character, U+0085 included, into a space. Values encode a bar
    // as %7C and a backslash as %5C, and drop control characters. Both leave "%" and valid UTF-8
    // alone and re-encode stray Windows-1252 bytes as UTF-8.
    const struct {
        std::string raw;
        std::string caption;
        std::string value;
    } cases[] = {
        {"Plain text", "Plain text", "Plain text"},
        {"News | Today", "News \xC2\xA6 Today", "News %7C Today"},
        {"C:\\dir\\file", "C:/dir/file", "C:%5Cdir%5Cfile"},
        {"Tab\there", "Tab here", "Tabhere"},
        {"Line\r\nbreak", "Line  break", "Linebreak"},
        {"\x01\x7F", "  ", ""},
        {"next\xC2\x85line", "next line", "nextline"},  // U+0085, a control character.
        {"caf\xE9", "caf\xC3\xA9", "caf\xC3\xA9"},      // Windows-1252 bytes.
        {"\xC3\xBCnic\xE2\x9C\x93", "\xC3\xBCnic\xE2\x9C\x93", "\xC3\xBCnic\xE2\x9C\x93"},
        {"100% sure", "100% sure", "100% sure"},
        {"http://x/?a=1|2\\3",
         "http://x/?a=1\xC2\xA6"
         "2/3",
         "http://x/?a=1%7C2%5C3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.raw));
        EXPECT_EQ(CleanFavoriteCaption(c.raw), c.caption);
        EXPECT_EQ(CleanFavoriteValue(c.raw), c.value);
        // Cleaning twice changes nothing more.
        EXPECT_EQ(CleanFavoriteCaption(c.caption), c.caption);
        EXPECT_EQ(CleanFavoriteValue(c.value), c.value);
    }
}

// Every way text enters the store, whether adding a category, folder or link, renaming, or storing
// a value, applies the same cleaning.
TEST_F(FavoritesFileTest, TextFromEveryEntryPointIsCleanedAndSurvivesSaveAndLoad) {
    FavoritesStore store;
    FavNode* cat = store.AddFavCategory("Cat|\\", "desc\r\n|x");
    FavNode* folder = store.AddFavFolder(cat, "\tFolder", "a\\b", false, 1);
    FavNode* link = store.AddFavFav(folder, "Title | Site\\Page", "http://x/a|b\\c\r\n");
    FavNode* renamed = store.AddFavFav(cat, "old", "http://r/", false, 2);
    store.SetCaption(*renamed, "new|name\n");
    // The value is removed first, and AddToUrlCollection then reports that it stored the new one.
    store.RemoveFromUrlCollection(renamed->id);
    EXPECT_TRUE(store.AddToUrlCollection(renamed->id, "http://r/?q=1|2"));

    // The folder's tab became a leading space, which a reload must not read as depth.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Cat\xC2\xA6/", "desc%7Cx"},
        {" Folder", "a%5Cb"},
        {"Title \xC2\xA6 Site/Page", "http://x/a%7Cb%5Cc"},
        {"new\xC2\xA6name ", "http://r/?q=1%7C2"},
    };
    const FavNode* nodes[] = {cat, folder, link, renamed};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(nodes[i]->caption, expected[i].first);
        EXPECT_EQ(store.GetUrlFromCollection(nodes[i]->id), expected[i].second);
    }

    store.SaveFavToFile(favFile_);
    FavoritesStore again;
    const FavLoadResult result = again.LoadFavFromFile(favFile_);
    EXPECT_EQ(result.errorNumber, 0);
    EXPECT_EQ(result.nodesRead, 4u);
    // The reload gives the same tree, so no cleaned text was mistaken for a separator.
    EXPECT_EQ(Render(again.TopLevel()), Render(store.TopLevel()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FavNode* node = again.FindNode(nodes[i]->id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->caption, expected[i].first);
        EXPECT_EQ(again.GetUrlFromCollection(node->id), expected[i].second);
    }
}

}  // namespace
}  // namespace vz

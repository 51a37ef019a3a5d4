#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/cFastCat.h"
#include "favorites/FavoritesStore.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Lines = std::vector<std::string>;

// The file text of the lines, each ended by CR LF.
std::string FileText(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// "caption:id" per node, children in brackets: the tree at a glance.
std::string Render(const FavNodeList& list) {
    std::string out;
    for (const auto& node : list) {
        if (!out.empty()) {
            out += ",";
        }
        out += node->caption + ":" + std::to_string(node->id);
        if (!node->children.empty()) {
            out += "[" + Render(node->children) + "]";
        }
    }
    return out;
}

// The favorites entries of a menu (the fixed ones left out): "caption#node[...]" for a
// submenu, "caption=command" for a link.
std::string RenderMenu(const std::vector<FavMenuItem>& items, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < items.size(); ++i) {
        const FavMenuItem& item = items[i];
        if (!out.empty()) {
            out += ",";
        }
        if (item.submenu) {
            out += item.caption + "#" + std::to_string(item.nodeId) + "[" + RenderMenu(item.items) +
                   "]";
        } else {
            out += item.caption + "=" + std::to_string(item.commandId);
        }
    }
    return out;
}

std::string RenderFavorites(const FavoritesStore& store) {
    return RenderMenu(store.Menu(), 3);
}

class FakeQuickLinkBar : public QuickLinkBar {
  public:
    struct Button {
        int id;
        std::string caption;
        bool container;
        bool operator==(const Button&) const = default;
    };

    bool HasButton(int commandId) const override {
        return std::any_of(buttons.begin(), buttons.end(),
                           [commandId](const Button& b) { return b.id == commandId; });
    }
    int ButtonCount() const override { return static_cast<int>(buttons.size()); }
    void AddLinkButton(int nodeId, const std::string& caption) override {
        buttons.push_back({nodeId, caption, false});
    }
    void AddContainerButton(int nodeId, const std::string& caption) override {
        buttons.push_back({nodeId, caption, true});
    }
    void RemoveButton(int commandId) override {
        std::erase_if(buttons, [commandId](const Button& b) { return b.id == commandId; });
    }
    bool QuickLinkVisible() override { return !buttons.empty(); }

    std::vector<Button> buttons;
};

// Mirrors the store from its notifications alone, as a tree view does, placing each new
// node at the position the node reports. A test compares the mirror with the store.
class MirrorObserver : public FavTreeObserver {
  public:
    struct Item {
        const FavNode* node;
        std::string caption;
        int state;
        std::vector<std::unique_ptr<Item>> children;
        Item* parent;
    };

    void OnInserted(const FavNode& node) override {
        ASSERT_EQ(items_.count(&node), 0u) << "inserted twice: " << node.caption;
        Item* parent = nullptr;
        if (node.parent != nullptr) {
            ASSERT_EQ(items_.count(node.parent), 1u) << "parent unknown: " << node.caption;
            parent = items_[node.parent];
        }
        auto& list = parent ? parent->children : roots_;
        ASSERT_LE(node.Index(), list.size()) << node.caption;
        auto item = std::make_unique<Item>(Item{&node, node.caption, node.stateImage, {}, parent});
        items_[&node] = item.get();
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(node.Index()), std::move(item));
    }
    void OnRemoving(const FavNode& node) override {
        ASSERT_EQ(items_.count(&node), 1u) << "removing an unknown node: " << node.caption;
        Item* item = items_[&node];
        Forget(*item);
        auto& list = item->parent ? item->parent->children : roots_;
        std::erase_if(list, [item](const auto& i) { return i.get() == item; });
    }
    void OnChanged(const FavNode& node) override {
        ASSERT_EQ(items_.count(&node), 1u) << "changing an unknown node: " << node.caption;
        items_[&node]->caption = node.caption;
        items_[&node]->state = node.stateImage;
    }
    void OnCleared() override {
        roots_.clear();
        items_.clear();
    }

    std::string Render() const { return RenderItems(roots_); }

    // The store's tree in the mirror's notation.
    static std::string RenderStore(const FavNodeList& list) {
        std::string out;
        for (const auto& node : list) {
            out += "(" + node->caption + " " + std::to_string(node->stateImage) + " " +
                   RenderStore(node->children) + ")";
        }
        return out;
    }

  private:
    void Forget(const Item& item) {
        items_.erase(item.node);
        for (const auto& child : item.children) {
            Forget(*child);
        }
    }
    static std::string RenderItems(const std::vector<std::unique_ptr<Item>>& list) {
        std::string out;
        for (const auto& item : list) {
            out += "(" + item->caption + " " + std::to_string(item->state) + " " +
                   RenderItems(item->children) + ")";
        }
        return out;
    }

    std::vector<std::unique_ptr<Item>> roots_;
    std::unordered_map<const FavNode*, Item*> items_;
};

class FavoritesStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vz-favorites-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        favFile_ = (dir_ / "Fav.txt").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::all, ec);
        fs::remove_all(dir_, ec);
    }

    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
    std::string favFile_;
};

// ---- Loading -------------------------------------------------------------------------------

TEST_F(FavoritesStoreTest, LoadBuildsTreeMenuAndAutoStartList) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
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
        EXPECT_EQ(store.ItemCounter(), kFirstFavoritesId + static_cast<int>(c.nodesRead));
        // The next node takes the next id.
        EXPECT_EQ(store.AddFavCategory("Next", "")->id, 3102 + static_cast<int>(c.nodesRead));
    }
}

TEST_F(FavoritesStoreTest, LoadReadsImagesStatesValuesAndGivesTopLevelNodesTheCategoryLook) {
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
    EXPECT_EQ(store.FullPath(*store.FindNode(3105)), "Cat\\F\\L");
    EXPECT_THAT(store.AutoStartUrls(), IsEmpty());
}

TEST_F(FavoritesStoreTest, MalformedLineEndsTheLoadAndEverySaveKeepsTheRest) {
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
        const Lines unread(c.file.begin() + static_cast<std::ptrdiff_t>(c.line - 1), c.file.end());
        EXPECT_EQ(store.UnreadLines(), unread);

        // A change and a save: the tree's lines, then the unread ones as they stood.
        store.AddFavCategory("New", "");
        store.SaveFavToFile(favFile_);
        const std::string saved = Get(favFile_);
        EXPECT_EQ(saved, store.FavFileText());
        EXPECT_TRUE(saved.ends_with(FileText(unread))) << saved;
        EXPECT_NE(saved.find("New|2|2|1|"), std::string::npos);

        // Read again, the file stops at the same line and still keeps the rest.
        FavoritesStore again;
        EXPECT_EQ(again.LoadFavFromFile(favFile_).errorNumber, c.error);
        EXPECT_EQ(again.UnreadLines(), unread);

        store.Clear();
        EXPECT_THAT(store.UnreadLines(), IsEmpty());
        EXPECT_EQ(store.FavFileText(), "");
    }
}

// Files of random nesting, images and blank lines: whatever the file, every line becomes a
// node, only containers hold children, and the menu shows each container's children in
// file order.
TEST_F(FavoritesStoreTest, AnyNestingGivesAWellFormedTreeAndMenu) {
    std::mt19937 random(4711);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Lines file;
        std::size_t nodes = 0;
        const int lineCount = static_cast<int>(random() % 40);
        for (int i = 0; i < lineCount; ++i) {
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
        check(check, store.TopLevel(), store.Menu(), 3);
        EXPECT_EQ(seen, nodes);
    }
}

TEST_F(FavoritesStoreTest, QuickLinkButtonsAreAddedInFileOrderAndWrittenBack) {
    const Lines file = {"Cat|2|2|1|0||1", "\tF|0|1|1|0||1", "\tL|3|3|1|0|u|1", "\tM|3|3|1|0|m|",
                        "Other|2|2|1|0||"};
    Put(favFile_, FileText(file));

    FavoritesStore withoutBar;
    withoutBar.LoadFavFromFile(favFile_);
    EXPECT_FALSE(withoutBar.DoesQuickLinkBtnExists(3102));
    EXPECT_EQ(withoutBar.FavFileText().find("|1\r\n"), std::string::npos);

    FakeQuickLinkBar bar;
    FavoritesStore store;
    store.SetQuickLinkBar(&bar);
    store.LoadFavFromFile(favFile_);
    using B = FakeQuickLinkBar::Button;
    EXPECT_THAT(bar.buttons,
                ElementsAre(B{3102, "Cat", true}, B{3103, "F", true}, B{3104, "L", false}));
    EXPECT_TRUE(store.DoesQuickLinkBtnExists(3104));
    EXPECT_FALSE(store.DoesQuickLinkBtnExists(3105));
    EXPECT_EQ(store.FavFileText(),
              FileText({"Cat|2|2|1|3102||1", "\tF|0|1|1|3103||1", "\tL|3|3|1|3104|u|1",
                        "\tM|3|3|1|3105|m|", "Other|2|2|1|3106||"}));

    bar.RemoveButton(3104);
    EXPECT_NE(store.FavFileText().find("\tL|3|3|1|3104|u|\r\n"), std::string::npos);
}

TEST_F(FavoritesStoreTest, UnreadableFileLeavesAnEmptyStoreAndIsNeverWritten) {
    // A folder where the file should be cannot be read by anyone.
    const std::string folderPath = (dir_ / "folder").string();
    fs::create_directory(folderPath);
    FavoritesStore store;
    const FavLoadResult result = store.LoadFavFromFile(folderPath);
    EXPECT_TRUE(result.fileFound);
    EXPECT_EQ(result.errorNumber, 75);
    EXPECT_EQ(store.NodeCount(), 0u);

    // A file without read permission, in a folder where the program may write: the
    // visitor's change must not replace the favorites it could not read.
    Put(favFile_, FileText({"Cat|2|2|1|0||"}));
    fs::permissions(favFile_, fs::perms::none);
    fs::permissions(dir_, fs::perms::all);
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
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(dropped ? visitorChange() : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    fs::permissions(favFile_, fs::perms::owner_read);
    EXPECT_EQ(Get(favFile_), FileText({"Cat|2|2|1|0||"}));
}

// ---- Saving -----------------------------------------------------------------------------------

TEST_F(FavoritesStoreTest, SaveWritesTheExactFormat) {
    FakeQuickLinkBar bar;
    FavoritesStore store;
    store.SetQuickLinkBar(&bar);
    FavNode* news = store.AddFavCategory("News", "");
    FavNode* local = store.AddFavFolder(news, "Local", "", false, 1);
    FavNode* weather = store.AddFavFav(local, "Weather", "http://weather.example/", false, 2);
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
    store.DeleteNode(store.FindNode(3105));
    store.DeleteNode(news);
    EXPECT_EQ(store.NodeCount(), 0u);
    EXPECT_EQ(store.FavFileText(), "");
    store.SaveFavToFile(favFile_);
    EXPECT_EQ(Get(favFile_), expected);
}

TEST_F(FavoritesStoreTest, SiblingFoldersAlternateOrderWithEachSaveAndLoad) {
    Put(favFile_, FileText({"Cat|2|2|1|0||", "\tA|0|1|1|0||", "\tB|0|1|1|0||"}));
    FavoritesStore store;
    store.LoadFavFromFile(favFile_);
    EXPECT_EQ(RenderFavorites(store), "Cat#3102[A#3103[],B#3104[]]");
    store.SaveFavToFile(favFile_);
    EXPECT_EQ(Get(favFile_),
              FileText({"Cat|2|2|1|3102||", "\tB|0|1|1|3104||", "\tA|0|1|1|3103||"}));
    FavoritesStore again;
    again.LoadFavFromFile(favFile_);
    EXPECT_EQ(Render(again.TopLevel()), "Cat:3102[A:3104,B:3103]");
}

TEST_F(FavoritesStoreTest, LargeStoreIsSavedWholeAndReadsBackNodeForNode) {
    FavoritesStore store;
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
    ASSERT_GT(text.size(), cFastCat::Capacity());
    store.SaveFavToFile(favFile_);
    EXPECT_EQ(Get(favFile_), text);

    // Every node's line is there, with its own id.
    std::set<int> ids;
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

// ---- Text from outside ------------------------------------------------------------------------

TEST(FavoritesTextTest, CleaningKeepsTheFileFormatIntact) {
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

TEST_F(FavoritesStoreTest, TextFromEveryEntryPointIsCleanedAndSurvivesSaveAndLoad) {
    FavoritesStore store;
    FavNode* cat = store.AddFavCategory("Cat|\\", "desc\r\n|x");
    FavNode* folder = store.AddFavFolder(cat, "\tFolder", "a\\b", false, 1);
    FavNode* link = store.AddFavFav(folder, "Title | Site\\Page", "http://x/a|b\\c\r\n");
    FavNode* renamed = store.AddFavFav(cat, "old", "http://r/", false, 2);
    store.SetCaption(*renamed, "new|name\n");
    store.RemoveFromUrlCollection(renamed->id);
    EXPECT_TRUE(store.AddToUrlCollection(renamed->id, "http://r/?q=1|2"));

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
    EXPECT_EQ(Render(again.TopLevel()), Render(store.TopLevel()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FavNode* node = again.FindNode(nodes[i]->id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->caption, expected[i].first);
        EXPECT_EQ(again.GetUrlFromCollection(node->id), expected[i].second);
    }
}

TEST(FavoritesCollectionTest, KeysAreAddedOnceAndAbsentKeysReadEmpty) {
    FavoritesStore store;
    EXPECT_TRUE(store.AddToUrlCollection(5000, "http://a/"));
    EXPECT_FALSE(store.AddToUrlCollection(5000, "http://b/"));
    EXPECT_EQ(store.GetUrlFromCollection(5000), "http://a/");
    EXPECT_FALSE(store.AddToUrlCollection(0, "http://c/"));
    EXPECT_FALSE(store.AddToUrlCollection(5001, ""));
    EXPECT_FALSE(store.AddToUrlCollection(5001, "\r\n"));
    EXPECT_EQ(store.GetUrlFromCollection(5001), "");
    EXPECT_EQ(store.GetUrlFromCollection(0), "");
    store.RemoveFromUrlCollection(5000);
    EXPECT_EQ(store.GetUrlFromCollection(5000), "");
    EXPECT_TRUE(store.AddToUrlCollection(5000, "http://b/"));
    EXPECT_EQ(store.GetUrlFromCollection(5000), "http://b/");

    // A deleted node's entry stays, and its id is never given out again.
    FavNode* cat = store.AddFavCategory("Cat", "kept");
    const int id = cat->id;
    store.DeleteNode(cat);
    EXPECT_EQ(store.FindNode(id), nullptr);
    EXPECT_EQ(store.GetUrlFromCollection(id), "kept");
    EXPECT_EQ(store.AddFavCategory("Next", "")->id, id + 1);
}

// ---- Menu
// ----------------------------------------------------------------------------------------

TEST_F(FavoritesStoreTest, MenuHasItsFixedEntriesAndFollowsTheTreeAfterARefresh) {
    FavoritesStore store;
    ASSERT_EQ(store.Menu().size(), 3u);
    EXPECT_EQ(store.Menu()[0].caption, "Add to Favorites...");
    EXPECT_EQ(store.Menu()[0].commandId, kFavMenuAddId);
    EXPECT_EQ(store.Menu()[1].caption, "Open Favorites...");
    EXPECT_EQ(store.Menu()[1].commandId, kFavMenuOpenId);
    EXPECT_EQ(store.Menu()[2].caption, "");
    EXPECT_EQ(store.Menu()[2].commandId, kFavMenuSeparatorId);
    EXPECT_EQ(store.FirstFavoritesId(), kFirstFavoritesId);
    EXPECT_EQ(store.ItemCounter(), kFirstFavoritesId);

    Put(favFile_,
        FileText({"Cat|2|2|1|0||", "\tA|0|1|1|0||", "\tB|0|1|1|0||", "\t\tL|3|3|1|0|http://l/|"}));
    int rebuilt = 0;
    store.SetOnMenuRebuilt([&rebuilt] { ++rebuilt; });
    store.SetFavFile(favFile_);
    store.LoadFavFromFile(favFile_);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(RenderFavorites(store), "Cat#3102[A#3103[],B#3104[L=3105]]");
    ASSERT_NE(store.SubmenuOf(3104), nullptr);
    EXPECT_EQ(store.SubmenuOf(3104)->caption, "B");
    EXPECT_EQ(store.SubmenuOf(3105), nullptr);  // A link has no submenu.

    // A folder added without a refresh has no submenu until the next one.
    FavNode* added = store.AddFavFolder(store.FindNode(3103), "New", "", false, 1);
    EXPECT_EQ(store.SubmenuOf(added->id), nullptr);
    store.ReloadTopLevelFavMenu();
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(RenderFavorites(store), "Cat#3102[B#3104[L=3105],A#3103[New#3106[]]]");
    ASSERT_NE(store.SubmenuOf(added->id), nullptr);
    EXPECT_EQ(store.SubmenuOf(added->id)->caption, "New");
    EXPECT_EQ(store.SubmenuOf(3102)->items.size(), 2u);
    // The refresh wrote the file, in tree order.
    EXPECT_EQ(Get(favFile_), store.FavFileText());
    EXPECT_TRUE(Get(favFile_).starts_with(FileText({"Cat|2|2|1|3102||", "\tB|0|1|1|3104||"})));

    // An add that asks for a refresh rebuilds and writes too; ids do not change.
    store.AddFavFav(store.FindNode(3104), "M", "http://m/", true, 1);
    EXPECT_EQ(rebuilt, 3);
    EXPECT_EQ(RenderFavorites(store), "Cat#3102[B#3104[L=3105,M=3107],A#3103[New#3106[]]]");
    EXPECT_NE(Get(favFile_).find("\t\tM|3|3|1|3107|http://m/|"), std::string::npos);

    const struct {
        int command;
        bool pick;
    } picks[] = {{3099, false}, {3100, false}, {3101, true},
                 {3102, true},  {3107, true},  {3108, false}};
    for (const auto& p : picks) {
        EXPECT_EQ(store.IsFavoritesPick(p.command), p.pick) << p.command;
    }
    store.CreateFormTopLevelFavMenu(false);
    EXPECT_EQ(store.Menu().size(), 3u);
    EXPECT_EQ(store.ItemCounter(), kFirstFavoritesId);
}

// ---- Check boxes -------------------------------------------------------------------------------

TEST(FavoritesCheckTest, PropagationFollowsTheClickedNode) {
    // Cat[F[A, B], C]; the caller has set the clicked node's own state already.
    enum { kCat, kF, kA, kB, kC };
    const struct {
        const char* what;
        std::array<int, 5> before;
        int clicked;
        int state;
        std::array<int, 5> after;
    } cases[] = {
        {"the last unchecked link checked checks its folder",
         {2, 1, 1, 2, 1},
         kA,
         2,
         {1, 2, 2, 2, 1}},
        {"a link checked beside an unchecked one unchecks its folder",
         {2, 2, 1, 1, 1},
         kA,
         2,
         {1, 1, 2, 1, 1}},
        {"a link unchecked beside a checked one", {2, 2, 2, 2, 1}, kB, 1, {1, 1, 2, 1, 1}},
        {"every link unchecked", {1, 2, 1, 2, 2}, kB, 1, {1, 1, 1, 1, 2}},
        {"a partly checked ancestor stays", {3, 1, 1, 2, 1}, kA, 2, {3, 2, 2, 2, 1}},
        {"a folder passes its state down", {1, 2, 1, 3, 1}, kF, 2, {1, 2, 2, 2, 1}},
        {"a category passes its state to everything below",
         {1, 3, 2, 3, 2},
         kCat,
         1,
         {1, 1, 1, 1, 1}},
        {"a link directly in the category", {2, 2, 2, 2, 2}, kC, 1, {1, 2, 2, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FavoritesStore store;
        FavNode* cat = store.AddFavCategory("Cat", "");
        FavNode* f = store.AddFavFolder(cat, "F", "");
        FavNode* a = store.AddFavFav(f, "A", "http://a/");
        FavNode* b = store.AddFavFav(f, "B", "http://b/");
        FavNode* cLink = store.AddFavFav(cat, "C", "http://c/");
        FavNode* nodes[] = {cat, f, a, b, cLink};
        for (int i = 0; i < 5; ++i) {
            store.SetStateImage(*nodes[i], c.before[i]);
        }
        store.SetStateImage(*nodes[c.clicked], c.state);
        store.CheckUncheckNodes(nodes[c.clicked], c.state);
        std::array<int, 5> after{};
        for (int i = 0; i < 5; ++i) {
            after[i] = nodes[i]->stateImage;
        }
        EXPECT_EQ(after, c.after);
    }

    // A link without a parent changes nothing else.
    FavoritesStore store;
    FavNode* cat = store.AddFavCategory("Cat", "");
    store.SetStateImage(*cat, 2);
    FavNode* loose = store.AddFavFav(nullptr, "Loose", "http://l/", false, 2);
    store.CheckUncheckNodes(loose, 2);
    EXPECT_EQ(cat->stateImage, 2);
}

// ---- Drag and drop
// -------------------------------------------------------------------------------

class FavoritesDragTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_.SetObserver(&mirror_);
        cat1_ = store_.AddFavCategory("Cat1", "d1");
        f1_ = store_.AddFavFolder(cat1_, "F1", "fd", false, 2);
        l1_ = store_.AddFavFav(f1_, "L1", "http://l1/", false, 2);
        f2_ = store_.AddFavFolder(f1_, "F2", "", false, 2);
        l2_ = store_.AddFavFav(f2_, "L2", "http://l2/", false, 2);
        cat2_ = store_.AddFavCategory("Cat2", "");
        l3_ = store_.AddFavFav(cat2_, "L3", "http://l3/", false, 2);
        ASSERT_EQ(Render(store_.TopLevel()),
                  "Cat1:3102[F1:3103[F2:3105[L2:3106],L1:3104]],Cat2:3107[L3:3108]");
    }
    void TearDown() override {
        EXPECT_EQ(mirror_.Render(), MirrorObserver::RenderStore(store_.TopLevel()));
        // Every node in the tree is found by its id, and no other.
        std::size_t count = 0;
        const auto walk = [&](const auto& self, const FavNodeList& list) -> void {
            for (const auto& node : list) {
                ++count;
                EXPECT_EQ(store_.FindNode(node->id), node.get()) << node->caption;
                self(self, node->children);
            }
        };
        walk(walk, store_.TopLevel());
        EXPECT_EQ(store_.NodeCount(), count);
    }

    MirrorObserver mirror_;
    FavoritesStore store_;
    FavNode *cat1_, *f1_, *l1_, *f2_, *l2_, *cat2_, *l3_;
};

TEST_F(FavoritesDragTest, MovingAFolderKeepsIdsAndUnchecksEverythingItTakes) {
    ASSERT_TRUE(store_.DragTreeNodes(f1_, cat2_, true));
    EXPECT_EQ(Render(store_.TopLevel()),
              "Cat1:3102,Cat2:3107[L3:3108,F1:3103[F2:3105[L2:3106],L1:3104]]");
    EXPECT_EQ(store_.FindNode(3103), f1_);
    EXPECT_EQ(f1_->parent, cat2_);
    for (const FavNode* node : {f1_, f2_, l1_, l2_}) {
        EXPECT_EQ(node->stateImage, kStateUnchecked) << node->caption;
    }
    EXPECT_EQ(l3_->stateImage, kStateChecked);
    EXPECT_EQ(store_.GetUrlFromCollection(3104), "http://l1/");
    EXPECT_EQ(store_.GetUrlFromCollection(3103), "fd");
    EXPECT_EQ(store_.ItemCounter(), 3108);

    // A category moved into another becomes a folder.
    ASSERT_TRUE(store_.DragTreeNodes(cat1_, cat2_, true));
    EXPECT_EQ(Render(store_.TopLevel()),
              "Cat2:3107[L3:3108,F1:3103[F2:3105[L2:3106],L1:3104],Cat1:3102]");
    EXPECT_EQ(cat1_->image, kImgFolderClosed);
    EXPECT_EQ(cat1_->selectedImage, kImgFolderOpen);
    EXPECT_FALSE(cat1_->bold);
}

TEST_F(FavoritesDragTest, MovingALinkKeepsItsIdAndState) {
    // Dropped on a link, it goes to that link's folder, at the end.
    ASSERT_TRUE(store_.DragTreeNodes(l3_, l1_, true));
    EXPECT_EQ(Render(store_.TopLevel()),
              "Cat1:3102[F1:3103[F2:3105[L2:3106],L1:3104,L3:3108]],Cat2:3107");
    EXPECT_EQ(store_.FindNode(3108), l3_);
    EXPECT_EQ(l3_->stateImage, kStateChecked);
    EXPECT_EQ(store_.GetUrlFromCollection(3108), "http://l3/");
    // A folder dropped on a link beside it goes to the end of their folder.
    ASSERT_TRUE(store_.DragTreeNodes(f2_, l1_, true));
    EXPECT_EQ(Render(store_.TopLevel()),
              "Cat1:3102[F1:3103[L1:3104,L3:3108,F2:3105[L2:3106]]],Cat2:3107");
}

TEST_F(FavoritesDragTest, CopyingGivesNewIdsAndKeepsStatesAndValues) {
    ASSERT_TRUE(store_.DragTreeNodes(f1_, cat2_, false));
    EXPECT_EQ(Render(store_.TopLevel()),
              "Cat1:3102[F1:3103[F2:3105[L2:3106],L1:3104]],"
              "Cat2:3107[F1:3109[F2:3110[L2:3111],L1:3112],L3:3108]");
    for (int id = 3109; id <= 3112; ++id) {
        EXPECT_EQ(store_.FindNode(id)->stateImage, kStateChecked) << id;
    }
    EXPECT_EQ(store_.GetUrlFromCollection(3109), "fd");
    EXPECT_EQ(store_.GetUrlFromCollection(3112), "http://l1/");
    EXPECT_EQ(store_.FindNode(3109)->image, kImgFolderClosed);

    ASSERT_TRUE(store_.DragTreeNodes(l3_, cat1_, false));
    const FavNode* copy = cat1_->children.back().get();
    EXPECT_EQ(copy->id, 3113);
    EXPECT_EQ(copy->caption, "L3");
    EXPECT_EQ(copy->stateImage, kStateChecked);
    EXPECT_EQ(store_.GetUrlFromCollection(3113), "http://l3/");
}

TEST_F(FavoritesDragTest, DropsOnItselfItsParentOrInsideItselfChangeNothing) {
    const std::string before = Render(store_.TopLevel());
    const struct {
        const char* what;
        FavNode* source;
        FavNode* target;
    } cases[] = {
        {"on itself", f1_, f1_},          {"on its parent", f1_, cat1_},
        {"link on its parent", l1_, f1_}, {"on its child", f1_, f2_},
        {"on a grandchild", cat1_, f2_},  {"on a link inside it", cat1_, l2_},
        {"no target", f1_, nullptr},      {"no source", nullptr, cat2_},
    };
    for (const auto& c : cases) {
        for (const bool move : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (move ? " (move)" : " (copy)"));
            EXPECT_FALSE(store_.DragTreeNodes(c.source, c.target, move));
            EXPECT_EQ(Render(store_.TopLevel()), before);
        }
    }
    // The workers refuse the same and a stop node that does not follow the source.
    EXPECT_FALSE(store_.DragTreeFolder(f1_, f2_, true, nullptr));
    EXPECT_FALSE(store_.DragTreeFolder(cat1_, f1_, false, nullptr));
    EXPECT_FALSE(store_.DragTreeFolder(f2_, cat2_, true, l3_));
    EXPECT_EQ(Render(store_.TopLevel()), before);
    EXPECT_EQ(store_.NodeCount(), 7u);
}

TEST_F(FavoritesDragTest, TheMirrorFollowsEveryKindOfChange) {
    store_.SetCaption(*l1_, "Renamed");
    store_.SetStateImage(*l2_, 1);
    store_.CheckUncheckNodes(l2_, 1);
    EXPECT_EQ(mirror_.Render(), MirrorObserver::RenderStore(store_.TopLevel()));
    ASSERT_TRUE(store_.DragTreeNodes(f1_, cat2_, false));
    ASSERT_TRUE(store_.DragTreeNodes(f2_, l3_, true));
    EXPECT_EQ(mirror_.Render(), MirrorObserver::RenderStore(store_.TopLevel()));
    store_.DeleteNode(cat1_);
    store_.AddFavFolder(cat2_, "Front", "");
    EXPECT_EQ(mirror_.Render(), MirrorObserver::RenderStore(store_.TopLevel()));
    // A load starts over and then brings in every node it reads.
    const fs::path file =
        fs::temp_directory_path() / ("vz-favorites-mirror-" + std::to_string(::getpid()) + ".txt");
    store_.SaveFavToFile(file.string());
    store_.LoadFavFromFile(file.string());
    fs::remove(file);
    EXPECT_EQ(mirror_.Render(), MirrorObserver::RenderStore(store_.TopLevel()));
    EXPECT_NE(mirror_.Render(), "");
    store_.Clear();
    EXPECT_EQ(mirror_.Render(), "");
    store_.AddFavCategory("After", "");
}

// ---- Search
// ---------------------------------------------------------------------------------------

TEST(FavoritesSearchTest, FindsTheFirstCaptionDepthFirstIgnoringCase) {
    FavoritesStore store;
    FavNode* cat1 = store.AddFavCategory("Reading", "");
    FavNode* folder = store.AddFavFolder(cat1, "Ümlaut Folder", "");
    FavNode* deep = store.AddFavFav(folder, "Deep MATCH", "http://match.example/");
    FavNode* cat2 = store.AddFavCategory("Match at the top", "");
    store.AddFavFav(cat1, "url only", "http://needle.example/");
    const struct {
        std::string text;
        const FavNode* found;
    } cases[] = {
        {"match", deep},  // Before the next category, because children come first.
        {"MATCH AT", cat2},  {"ümlaut", folder},
        {"ÜMLAUT", folder},  {"needle", nullptr},  // Values are not searched.
        {"absent", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.FindByCaption(c.text), c.found) << c.text;
    }
}

// ---- Import
// ----------------------------------------------------------------------------------------

TEST(FavoritesShortcutTest, ReadsTheUrlLineAndTheCaption) {
    const struct {
        std::string text;
        std::string url;
    } urls[] = {
        {"[InternetShortcut]\r\nURL=http://a.example/\r\n", "http://a.example/"},
        {"url=http://b.example/", "http://b.example/"},
        {"Url=first\r\nURL=second", "first"},
        {"[InternetShortcut]\nURL=http://lf.example/\n", "http://lf.example/"},
        {"IconFile=x.ico\r\n", ""},
        {" url=http://indented/", ""},
        {"URL=", ""},
        {"", ""},
    };
    for (const auto& c : urls) {
        EXPECT_EQ(ShortcutUrl(c.text), c.url) << ::testing::PrintToString(c.text);
    }
    const struct {
        std::string name;
        std::string caption;
    } captions[] = {
        {"Site.url", "Site"}, {"My.Site.url", "My"}, {"no extension", ""}, {".hidden", ""}};
    for (const auto& c : captions) {
        EXPECT_EQ(ShortcutCaption(c.name), c.caption) << c.name;
    }
}

TEST_F(FavoritesStoreTest, ImportCopiesAFolderTreeOfShortcuts) {
    const fs::path root = dir_ / "IE";
    fs::create_directories(root / "Sub" / "Deeper");
    fs::create_directories(root / "Empty");
    Put((root / "a.url").string(), "[InternetShortcut]\r\nURL=http://a.example/\r\n");
    Put((root / "My.Site.url").string(), "[InternetShortcut]\r\nurl=http://my.example/\r\n");
    Put((root / "nourl.url").string(), "[InternetShortcut]\r\nIconFile=x.ico\r\n");
    Put((root / "noext").string(), "URL=http://noext.example/");
    Put((root / "Sub" / "b.url").string(), "URL=http://b.example/|x");
    Put((root / "Sub" / "Deeper" / "c.url").string(), "URL=http://c.example/");
    // Neither a link back up nor a pipe may hang the import.
    fs::create_directory_symlink(root, root / "Sub" / "loop");
    ASSERT_EQ(::mkfifo((root / "pipe.url").c_str(), 0600), 0);
    Put((root / "big.url").string(),
        "URL=http://big.example/\r\n" + std::string(FavoritesStore::kMaxShortcutFileBytes, 'x'));

    FavoritesStore store;
    FavNode* cat = store.AddFavCategory("Cat", "");
    FavNode* target = store.AddFavFolder(cat, "IE", "", false, 1);
    EXPECT_EQ(store.ImportIEFavoritesFromPath(root.string(), target), 5);
    // Folders go first (the later name first), links follow in name order.
    EXPECT_EQ(Render(target->children),
              "Sub:3106[Deeper:3107[c:3108],b:3109],Empty:3104,My:3105,a:3110,:3111");
    EXPECT_EQ(store.GetUrlFromCollection(3106), "Sub");
    EXPECT_EQ(store.GetUrlFromCollection(3104), "Empty");
    EXPECT_EQ(store.GetUrlFromCollection(3105), "http://my.example/");
    EXPECT_EQ(store.GetUrlFromCollection(3109), "http://b.example/%7Cx");
    for (int id = 3104; id <= 3111; ++id) {
        EXPECT_EQ(store.FindNode(id)->stateImage, kStateUnchecked) << id;
    }

    EXPECT_EQ(store.ImportIEFavoritesFromPath((root / "Empty").string(), target), 0);
    EXPECT_EQ(store.ImportIEFavoritesFromPath("", target), 0);
    EXPECT_EQ(store.ImportIEFavoritesFromPath(root.string(), nullptr), 0);
    EXPECT_EQ(store.ImportIEFavoritesFromPath((dir_ / "missing").string(), target), 0);
    EXPECT_EQ(store.NodeCount(), 10u);
}

// ---- The children list
// ------------------------------------------------------------------------------

TEST(DoubleEndedVectorTest, BehavesLikeADequeUnderMixedOperations) {
    std::mt19937 random(20260613);
    DoubleEndedVector<std::unique_ptr<int>> list;
    std::deque<int> reference;
    for (int step = 0; step < 5000; ++step) {
        const unsigned op = random() % 5;
        if (op <= 1) {
            list.push_front(std::make_unique<int>(step));
            reference.push_front(step);
        } else if (op <= 3) {
            list.push_back(std::make_unique<int>(step));
            reference.push_back(step);
        } else if (!reference.empty()) {
            const std::size_t at = random() % reference.size();
            list.erase(list.begin() + at);
            reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ASSERT_EQ(list.size(), reference.size());
        for (std::size_t i = 0; i < reference.size(); ++i) {
            ASSERT_EQ(*list[i], reference[i]) << "step " << step << " index " << i;
        }
    }
    DoubleEndedVector<std::unique_ptr<int>> moved = std::move(list);
    EXPECT_EQ(moved.size(), reference.size());
    EXPECT_TRUE(list.empty());
    moved.clear();
    EXPECT_TRUE(moved.empty());
    moved.push_front(std::make_unique<int>(7));
    EXPECT_EQ(*moved.front(), 7);
}

}  // namespace
}  // namespace vz

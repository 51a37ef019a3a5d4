/*
 * Tests drive FavoritesStore through its public calls. They cover the id-keyed URL collection, the
 * fixed and rebuilt favorites menu, check-box propagation, drag-and-drop moves and copies, caption
 * search, importing a directory of shortcut files, and the DoubleEndedVector that holds children
 * lists. The FavoritesFolderTest fixture supplies dir_, favFile_, Put and Get for file work.
 * Render writes a tree as caption and id text, and MirrorObserver keeps a copy of the tree from
 * what the store reports to it. FavoritesDragTest checks after each test that the mirror matches
 * the store and that every tree node, and no other, is found by id. So every drag case also checks
 * notifications and the id index.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "favorites/FavoritesStore.h"
#include "unit/FavoritesTestSupport.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

using FavoritesStoreTest = FavoritesFolderTest;

TEST(FavoritesCollectionTest, KeysAreAddedOnceAndAbsentKeysReadEmpty) {
    FavoritesStore store;
    // A key is accepted once. A second add to it, an add to key 0, and a value that is empty or
    // only a line break are all refused, and a refused key reads empty.
    EXPECT_TRUE(store.AddToUrlCollection(5000, "http://a/"));
    EXPECT_FALSE(store.AddToUrlCollection(5000, "http://b/"));
    EXPECT_EQ(store.GetUrlFromCollection(5000), "http://a/");
    EXPECT_FALSE(store.AddToUrlCollection(0, "http://c/"));
    EXPECT_FALSE(store.AddToUrlCollection(5001, ""));
    EXPECT_FALSE(store.AddToUrlCollection(5001, "\r\n"));
    EXPECT_EQ(store.GetUrlFromCollection(5001), "");
    EXPECT_EQ(store.GetUrlFromCollection(0), "");
    // Removal frees the key, so a fresh add to 5000 succeeds again.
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

// ---- Menu -------------------------------------------------------------------------------
TEST_F(FavoritesStoreTest, MenuHasItsFixedEntriesAndFollowsTheTreeAfterARefresh) {
    // A fresh store holds only the three fixed entries (add, open and a separator), and its item
    // counter starts at kFirstFavoritesId.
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

    // One tab per depth level sets the nesting. The fifth field is 0 here but, as the saved lines
    // below show, is written back as the assigned id; ids are handed out in load order, Cat 3102,
    // A 3103, B 3104, L 3105.
    Put(favFile_,
        FileText({"Cat|2|2|1|0||", "\tA|0|1|1|0||", "\tB|0|1|1|0||", "\t\tL|3|3|1|0|http://l/|"}));
    int rebuilt = 0;
    store.SetOnMenuRebuilt([&rebuilt] { ++rebuilt; });
    store.SetFavFile(favFile_);
    // The load rebuilds the menu once, firing the callback set just before it.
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
    // After the refresh B renders ahead of A, and New has id 3106, the next after L.
    EXPECT_EQ(RenderFavorites(store), "Cat#3102[B#3104[L=3105],A#3103[New#3106[]]]");
    ASSERT_NE(store.SubmenuOf(added->id), nullptr);
    EXPECT_EQ(store.SubmenuOf(added->id)->caption, "New");
    // Cat's submenu holds its two folders only.
    EXPECT_EQ(store.SubmenuOf(3102)->items.size(), 2u);
    // The worker fills a menu from a run of siblings on, in tree order.
    std::vector<FavMenuItem> run;
    // run is appended to, not cleared. From A, the last child, only A is added; from B, B and A
    // follow, giving A, B, A, so B sits at index 1 with L as its first item.
    store.ReloadFavMenus(store.FindNode(3103), run);
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0].caption, "A");
    store.ReloadFavMenus(store.FindNode(3104), run);
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[1].caption, "B");
    EXPECT_EQ(run[1].items.front().commandId, 3105);
    // The refresh wrote the file, in tree order.
    EXPECT_EQ(Get(favFile_), store.FavFileText());
    // The saved lines now carry the assigned ids in place of the zeros that were loaded.
    EXPECT_TRUE(Get(favFile_).starts_with(FileText({"Cat|2|2|1|3102||", "\tB|0|1|1|3104||"})));

    // An add that asks for a refresh rebuilds and writes too; ids do not change.
    store.AddFavFav(store.FindNode(3104), "M", "http://m/", true, 1);
    EXPECT_EQ(rebuilt, 3);
    EXPECT_EQ(RenderFavorites(store), "Cat#3102[B#3104[L=3105,M=3107],A#3103[New#3106[]]]");
    EXPECT_NE(Get(favFile_).find("\t\tM|3|3|1|3107|http://m/|"), std::string::npos);

    // Picks run from 3101 up to the latest id given out, 3107; 3099, 3100 and 3108 fall outside.
    const struct {
        int command;
        bool pick;
    } picks[] = {{3099, false}, {3100, false}, {3101, true},
                 {3102, true},  {3107, true},  {3108, false}};
    for (const auto& p : picks) {
        EXPECT_EQ(store.IsFavoritesPick(p.command), p.pick) << p.command;
    }
    // Called with false, the menu drops back to the three fixed entries and the counter returns to
    // its start.
    store.CreateFormTopLevelFavMenu(false);
    EXPECT_EQ(store.Menu().size(), 3u);
    EXPECT_EQ(store.ItemCounter(), kFirstFavoritesId);
}

// ---- Check boxes ------------------------------------------------------------------------

TEST(FavoritesCheckTest, PropagationFollowsTheClickedNode) {
    // Cat[F[A, B], C]; the caller has set the clicked node's own state already.
    enum { kCat, kF, kA, kB, kC };
    // States are written as numbers here; the drag tests below show that 2 is kStateChecked. In
    // the first row, A turns checked beside checked B, so F turns checked, while Cat ends
    // unchecked because its link C is unchecked.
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
        // Each row gets a new store, so no state carries over between rows.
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
        // The clicked node's own state is set first, as CheckUncheckNodes only updates the nodes
        // around it.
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
    // A null parent makes a top-level link with nothing above it to update.
    FavNode* loose = store.AddFavFav(nullptr, "Loose", "http://l/", false, 2);
    store.CheckUncheckNodes(loose, 2);
    EXPECT_EQ(cat->stateImage, 2);
}

// ---- Drag and drop ----------------------------------------------------------------------
class FavoritesDragTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The observer is attached before any add, so the mirror sees every node. F2 is added
        // after L1 yet renders ahead of it, so an added folder goes before its parent's links.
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
        // The lambda takes itself as an argument so it can recurse. It counts every node and
        // checks its id lookup; matching NodeCount against that count shows stale index entries
        // left by a move, copy or delete.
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
    // A move keeps ids and collection values and does not advance the counter, which stays at
    // 3108. F1 lands after L3, at the end of Cat2; every moved node is unchecked, while L3 stays
    // checked.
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
    // The moved category takes a folder's closed and open images and loses its bold caption.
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
    // Unlike the nodes of a moved folder, a moved link keeps its checked state.
    EXPECT_EQ(l3_->stateImage, kStateChecked);
    EXPECT_EQ(store_.GetUrlFromCollection(3108), "http://l3/");
    // A folder dropped on a link beside it goes to the end of their folder.
    ASSERT_TRUE(store_.DragTreeNodes(f2_, l1_, true));
    EXPECT_EQ(Render(store_.TopLevel()),
              "Cat1:3102[F1:3103[L1:3104,L3:3108,F2:3105[L2:3106]]],Cat2:3107");
}

TEST_F(FavoritesDragTest, CopyingGivesNewIdsAndKeepsStatesAndValues) {
    // A copy gets fresh ids from 3109 in depth-first order: F1, F2, L2, then L1. It keeps states,
    // images and collection values, and as a folder it is placed ahead of Cat2's link L3.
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

    // A copied link goes to the end of the target's children and takes the next id, 3113.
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
    // Each refusal is tried both as a move and as a copy, and the rendered tree must not change.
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
    // Seven nodes means no refused drop created or lost one.
    EXPECT_EQ(store_.NodeCount(), 7u);
}

TEST_F(FavoritesDragTest, TheMirrorFollowsEveryKindOfChange) {
    // Renames, state changes, copies, moves, deletes and adds each have to reach the observer, and
    // the mirror is compared after each batch.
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
    // Clear must empty the mirror too. An add after it is still checked by TearDown's comparison.
    store_.Clear();
    EXPECT_EQ(mirror_.Render(), "");
    store_.AddFavCategory("After", "");
}

// ---- Search -----------------------------------------------------------------------------
TEST(FavoritesSearchTest, FindsTheFirstCaptionDepthFirstIgnoringCase) {
    // Matching is a substring test that ignores case, including for non-ASCII letters such as Ü.
    // An empty query finds nothing.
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

// ---- Import -----------------------------------------------------------------------------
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
    // The URL comes from the first line starting with URL= in any case, with CRLF or LF endings. A
    // leading space, an empty value or no such line gives an empty string.
    for (const auto& c : urls) {
        EXPECT_EQ(ShortcutUrl(c.text), c.url) << ::testing::PrintToString(c.text);
    }
    const struct {
        std::string name;
        std::string caption;
    } captions[] = {
        {"Site.url", "Site"}, {"My.Site.url", "My"}, {"no extension", ""}, {".hidden", ""}};
    // The caption stops at the first dot, so My.Site.url gives My. A name with no dot, or one
    // starting with a dot, gives an empty caption.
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
    // The header plus kMaxShortcutFileBytes more bytes puts this file over the size limit, so it
    // is skipped.
    Put((root / "big.url").string(),
        "URL=http://big.example/\r\n" + std::string(FavoritesStore::kMaxShortcutFileBytes, 'x'));

    FavoritesStore store;
    FavNode* cat = store.AddFavCategory("Cat", "");
    FavNode* target = store.AddFavFolder(cat, "IE", "", false, 1);
    // The five links are a, My, b, c and the file without an extension, which gets an empty
    // caption. nourl, the pipe, the oversized file and the loop add no node.
    EXPECT_EQ(store.ImportIEFavoritesFromPath(root.string(), target), 5);
    // Folders go first (the later name first), links follow in name order.
    EXPECT_EQ(Render(target->children),
              "Sub:3106[Deeper:3107[c:3108],b:3109],Empty:3104,My:3105,a:3110,:3111");
    // A folder's collection value is its name. A pipe in a URL is stored as %7C, as the b line
    // shows.
    EXPECT_EQ(store.GetUrlFromCollection(3106), "Sub");
    EXPECT_EQ(store.GetUrlFromCollection(3104), "Empty");
    EXPECT_EQ(store.GetUrlFromCollection(3105), "http://my.example/");
    EXPECT_EQ(store.GetUrlFromCollection(3109), "http://b.example/%7Cx");
    for (int id = 3104; id <= 3111; ++id) {
        EXPECT_EQ(store.FindNode(id)->stateImage, kStateUnchecked) << id;
    }

    // An empty folder, an empty path, a null target or a missing folder each import nothing. The
    // count stays at 10: Cat, IE and the eight imported nodes.
    EXPECT_EQ(store.ImportIEFavoritesFromPath((root / "Empty").string(), target), 0);
    EXPECT_EQ(store.ImportIEFavoritesFromPath("", target), 0);
    EXPECT_EQ(store.ImportIEFavoritesFromPath(root.string(), nullptr), 0);
    EXPECT_EQ(store.ImportIEFavoritesFromPath((dir_ / "missing").string(), target), 0);
    EXPECT_EQ(store.NodeCount(), 10u);
}

// ---- The children list ------------------------------------------------------------------
TEST(DoubleEndedVectorTest, BehavesLikeADequeUnderMixedOperations) {
    // A fixed seed makes the mix repeatable. Ops 0 and 1 push to the front, 2 and 3 push to the
    // back, and 4 erases at a random index when the list is not empty.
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
        // After every step the list must match a std::deque element for element.
        ASSERT_EQ(list.size(), reference.size());
        for (std::size_t i = 0; i < reference.size(); ++i) {
            ASSERT_EQ(*list[i], reference[i]) << "step " << step << " index " << i;
        }
    }
    std::vector<int> backwards;
    // Reverse iteration must give the deque's order backwards.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        backwards.push_back(**it);
    }
    EXPECT_TRUE(
        std::equal(backwards.begin(), backwards.end(), reference.rbegin(), reference.rend()));
    // at() past the end throws std::out_of_range rather than reading out of bounds.
    EXPECT_THROW(list.at(list.size()), std::out_of_range);
    // The moved-from list is left empty, and a cleared list still accepts new pushes.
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

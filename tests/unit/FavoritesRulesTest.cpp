/*
 * Table-driven tests pin down the favorites rules that need no store. They cover how a check-box
 * click changes a state, what a node's context menu reads, which drop targets are accepted, how
 * drop-menu captions and tips are cut, where new nodes go and how an imported folder is named.
 * Each test runs a table of inputs through one free function and streams the input or row index
 * into the failure message. SmallTree links nodes only through parent pointers, so rules that
 * climb toward the top get a real ancestry without a store.
 */
#include <gtest/gtest.h>

#include <string>

#include "favorites/FavoritesRules.h"

namespace vz {
namespace {

// Only kStateUnchecked leads to checked. Every other state, including partly and none, goes to
// unchecked, so a click on a partly checked node clears it rather than completing it.
TEST(FavoritesRulesTest, ACheckBoxClickChecksOnlyAnUncheckedNode) {
    const struct {
        int before;
        int after;
    } cases[] = {
        {kStateUnchecked, kStateChecked},
        {kStateChecked, kStateUnchecked},
        {kStatePartly, kStateUnchecked},
        {kStateNone, kStateUnchecked},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextCheckState(c.before), c.after) << c.before;
    }
}

TEST(FavoritesRulesTest, ContextMenuTextsFollowTheNode) {
    FavNode node;
    node.caption = "News";
    const struct {
        int state;
        bool onQuickLinks;
        const char* autoStart;
        bool checked;
        const char* quickLink;
        const char* tag;
    } cases[] = {
        {kStateUnchecked, false, "Auto Start URL Off", false, "Add to Quick Link Toolbar", "a"},
        {kStateChecked, true, "Auto Start URL On", true, "Remove from Quick Link Toolbar", "r"},
        // Anything but unchecked shows as on.
        {kStatePartly, false, "Auto Start URL On", true, "Add to Quick Link Toolbar", "a"},
        {kStateNone, true, "Auto Start URL On", true, "Remove from Quick Link Toolbar", "r"},
    };
    for (const auto& c : cases) {
        node.stateImage = c.state;
        // The same node is reused with only its state and toolbar flag changed. So the edit and
        // delete captions stay fixed while the auto-start and quick-link texts follow each row.
        const FavContextMenuTexts t = MakeFavContextMenuTexts(&node, c.onQuickLinks);
        EXPECT_TRUE(t.forNode);
        EXPECT_EQ(t.edit, "Edit: News");
        EXPECT_EQ(t.remove, "Delete: News");
        EXPECT_EQ(t.autoStart, c.autoStart) << c.state;
        EXPECT_EQ(t.autoStartChecked, c.checked) << c.state;
        EXPECT_EQ(t.quickLink, c.quickLink);
        EXPECT_EQ(t.quickLinkTag, c.tag);
        EXPECT_TRUE(t.addFolderOrLink);
    }

    // With no node the menu falls back to generic captions and turns off the node-only and add
    // entries.
    const FavContextMenuTexts none = MakeFavContextMenuTexts(nullptr, false);
    EXPECT_FALSE(none.forNode);
    EXPECT_FALSE(none.addFolderOrLink);
    EXPECT_EQ(none.edit, "Edit...URL");
    EXPECT_EQ(none.remove, "Delete...Group-Url");
    EXPECT_EQ(none.autoStart, "Auto Start Url On/Off");
    EXPECT_EQ(none.quickLink, "Add to Quick Link Toolbar");
}

// Category > Folder > {Sub > Deep link, Link}; Other category > Other link.
struct SmallTree {
    // Only images and parent pointers are set and children lists stay empty, so these nodes suit
    // rules that read images and walk upward, not ones that walk down.
    SmallTree() {
        category.image = category.selectedImage = kImgCategory;
        folder.image = kImgFolderClosed;
        folder.parent = &category;
        sub.image = kImgFolderClosed;
        sub.parent = &folder;
        deep.image = kImgLink;
        deep.parent = &sub;
        link.image = kImgLink;
        link.parent = &folder;
        other.image = kImgCategory;
        otherLink.image = kImgLink;
        otherLink.parent = &other;
        // A top-level node saved with a folder's picture is still a category.
        looseTop.image = kImgFolderClosed;
    }
    FavNode category, folder, sub, deep, link, other, otherLink, looseTop;
};

// A drop is refused when the target is the source, its direct parent or anything under it. A
// grandparent is still accepted, as the link-on-category row shows.
TEST(FavoritesRulesTest, DropsThatChangeNothingAreRefused) {
    SmallTree t;
    const struct {
        const FavNode* source;
        const FavNode* target;
        DropVerdict verdict;
    } cases[] = {
        {nullptr, &t.folder, DropVerdict::kNothing},
        {&t.folder, &t.folder, DropVerdict::kNothing},    // on itself
        {&t.folder, &t.category, DropVerdict::kNothing},  // on its parent
        {&t.folder, &t.sub, DropVerdict::kNothing},       // on its child
        {&t.folder, &t.deep, DropVerdict::kNothing},      // deeper inside itself
        {&t.category, &t.deep, DropVerdict::kNothing},
        {&t.folder, &t.other, DropVerdict::kOnTarget},
        {&t.folder, &t.otherLink, DropVerdict::kOnTarget},
        {&t.deep, &t.link, DropVerdict::kOnTarget},
        {&t.link, &t.category, DropVerdict::kOnTarget},  // on its grandparent
        {&t.sub, &t.category, DropVerdict::kOnTarget},
        // Empty space: only a folder may go there, as a new category.
        {&t.folder, nullptr, DropVerdict::kNewCategory},
        {&t.sub, nullptr, DropVerdict::kNewCategory},
        {&t.link, nullptr, DropVerdict::kNothing},
        {&t.category, nullptr, DropVerdict::kNothing},
        {&t.looseTop, nullptr, DropVerdict::kNothing},
    };
    int i = 0;
    for (const auto& c : cases) {
        // The row index is streamed because the node pointers give no readable failure message.
        EXPECT_EQ(JudgeDrop(c.source, c.target), c.verdict) << "case " << i;
        ++i;
    }
}

// Cutting starts at 35 characters. A 34-character name passes whole, while 35- and 40-character
// names both come out as their first 35 characters plus "...", on either side of the caption.
TEST(FavoritesRulesTest, DropMenuCutsCaptionsOfThirtyFiveCharactersOrMore) {
    const std::string n34(34, 'a');
    const std::string n35(35, 'b');
    const std::string n40(40, 'c');
    EXPECT_EQ(DropMoveCaption(n34, "Home"), "Move: " + n34 + " To: Home");
    EXPECT_EQ(DropMoveCaption(n35, n40),
              "Move: " + n35 + "... To: " + std::string(35, 'c') + "...");
    EXPECT_EQ(DropCopyCaption("Link", n35), "Copy: Link To: " + n35 + "...");
}

// A folder or category is its own container, a link hands back its parent, and null stays null.
TEST(FavoritesRulesTest, NewNodesGoIntoAContainerOrBesideALink) {
    SmallTree t;
    EXPECT_EQ(ContainerFor(&t.folder), &t.folder);
    EXPECT_EQ(ContainerFor(&t.category), &t.category);
    EXPECT_EQ(ContainerFor(&t.link), &t.folder);
    EXPECT_EQ(ContainerFor(nullptr), nullptr);
}

// A trailing slash is dropped before the last part is taken. A bare root, or a path with no slash
// at all, gives an empty name.
TEST(FavoritesRulesTest, AnImportedFolderIsNamedAfterTheChosenFolder) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/kiosk/Favorites", "Favorites"},
        {"/home/kiosk/Favorites/", "Favorites"},
        {"/media/usb/My Links", "My Links"},
        {"/", ""},
        {"relative", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImportFolderName(c.path), c.name) << c.path;
    }
}

TEST(FavoritesRulesTest, TipsHoldTheValueUpToWhatATipCanShow) {
    EXPECT_EQ(FavTipText("http://example.com/"), "http://example.com/");
    const std::string longValue(2000, 'x');
    // 2000 ASCII characters come back as the first 1024.
    EXPECT_EQ(FavTipText(longValue), std::string(1024, 'x'));
    // Cut between characters, never inside one.
    std::string accented;
    // 1100 two-byte UTF-8 characters make 2200 bytes, more than the 1024-character limit.
    for (int i = 0; i < 1100; ++i) {
        accented += "\xC3\xA9";
    }
    // 1024 whole characters of two bytes each give 2048 bytes, so the limit counts characters, not
    // bytes.
    EXPECT_EQ(FavTipText(accented).size(), 2048u);
}

}  // namespace
}  // namespace vz

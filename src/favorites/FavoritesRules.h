#pragma once

#include <string>

#include "favorites/FavoritesStore.h"

namespace vz {

// The decisions of the favorites window, apart from its widgets.

// A click on a node's check box: unchecked becomes checked, any other state unchecked.
int NextCheckState(int state);

// The context menu's entries as they are shown for a node (or for none).
struct FavContextMenuTexts {
    // Whether the entries that act on the node (edit, delete, auto start, quick link,
    // import) can be used.
    bool forNode = false;
    std::string edit;
    std::string remove;
    std::string autoStart;
    bool autoStartChecked = false;
    std::string quickLink;
    // "r" when the entry removes the node's quick-link button, "a" when it adds one.
    std::string quickLinkTag;
    // Which entries of "Add New ..." can be used. Without a node only a category can be
    // placed: a folder or a link at the top level would be read back as a category.
    bool addFolderOrLink = false;
};
FavContextMenuTexts MakeFavContextMenuTexts(const FavNode* node, bool onQuickLinks);

// True when node lies below ancestor (not when they are the same node).
bool IsBelow(const FavNode* node, const FavNode* ancestor);

// What a drop of source on target (null: empty space) does.
enum class DropVerdict {
    kNothing,      // not a drop that changes anything
    kOnTarget,     // ask to move or copy source to target
    kNewCategory,  // a folder dropped on empty space: it becomes a new category first
};
DropVerdict JudgeDrop(const FavNode* source, const FavNode* target);

// The drop menu's first two entries.
std::string DropMoveCaption(const std::string& source, const std::string& target);
std::string DropCopyCaption(const std::string& source, const std::string& target);

// Where dropped or added nodes go for a target node: the node itself when it is a
// category or folder, else its parent.
FavNode* ContainerFor(FavNode* node);

// The name of the folder node an import creates: the chosen folder's last name. A root
// has none.
std::string ImportFolderName(const std::string& path);

// The tip of a node: its value, cut to what a tip can hold.
std::string FavTipText(const std::string& value);

}  // namespace vz

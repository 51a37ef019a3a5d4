/*
 * Small rules behind the favorites tree's actions: toggling a node's auto-start check, the texts
 * of its context menu, whether a dragged node may be dropped and where, the drop menu's captions,
 * the container a new item goes into, an imported folder's name and the cut tip text. None of the
 * functions keeps state or changes a node; each reads only its arguments.
 */
#include "favorites/FavoritesRules.h"

#include <glib.h>

#include "browser/MainWindowTexts.h"

namespace vz {

namespace {

// Captions in the drop menu are cut as on the tabs.
constexpr int kDropCaptionLength = 35;
// The tree's tip buffer held this many characters.
constexpr long kTipLength = 1024;

}  // namespace

// Any state other than unchecked, not only checked, turns into unchecked.
int NextCheckState(int state) {
    return state == kStateUnchecked ? kStateChecked : kStateUnchecked;
}

// Without a node the menu gets generic texts and no quick-link tag, and forNode and
// addFolderOrLink are not set here.
FavContextMenuTexts MakeFavContextMenuTexts(const FavNode* node, bool onQuickLinks) {
    FavContextMenuTexts t;
    if (!node) {
        t.edit = "Edit...URL";
        t.remove = "Delete...Group-Url";
        t.autoStart = "Auto Start Url On/Off";
        t.quickLink = "Add to Quick Link Toolbar";
        return t;
    }
    t.forNode = true;
    t.addFolderOrLink = true;
    t.edit = "Edit: " + node->caption;
    t.remove = "Delete: " + node->caption;
    // Any state but unchecked counts as on, matching NextCheckState.
    if (node->stateImage == kStateUnchecked) {
        t.autoStart = "Auto Start URL Off";
        t.autoStartChecked = false;
    } else {
        t.autoStart = "Auto Start URL On";
        t.autoStartChecked = true;
    }
    if (onQuickLinks) {
        t.quickLink = "Remove from Quick Link Toolbar";
        t.quickLinkTag = "r";
    } else {
        t.quickLink = "Add to Quick Link Toolbar";
        t.quickLinkTag = "a";
    }
    return t;
}

bool IsBelow(const FavNode* node, const FavNode* ancestor) {
    if (!node || !ancestor) {
        return false;
    }
    for (const FavNode* p = node->parent; p; p = p->parent) {
        if (p == ancestor) {
            return true;
        }
    }
    return false;
}

// A null source or a drop onto itself does nothing; a null target can only make a new category;
// every other allowed case drops on the target.
DropVerdict JudgeDrop(const FavNode* source, const FavNode* target) {
    if (!source || source == target) {
        return DropVerdict::kNothing;
    }
    if (!target) {
        // Only a folder may become a category of its own; a top-level node is a category
        // already, whatever its picture.
        return source->parent && source->image < kImgCategory ? DropVerdict::kNewCategory
                                                              : DropVerdict::kNothing;
    }
    // A drop on the current parent would leave the node where it is; a direct child of the source
    // is refused here before the full ancestor walk below.
    if (target == source->parent || target->parent == source) {
        return DropVerdict::kNothing;
    }
    // A node cannot go inside itself: copying a folder into its own subtree would walk
    // into the copies it makes.
    if (IsBelow(target, source)) {
        return DropVerdict::kNothing;
    }
    return DropVerdict::kOnTarget;
}

std::string DropMoveCaption(const std::string& source, const std::string& target) {
    return "Move: " + Shorten(source, kDropCaptionLength) +
           " To: " + Shorten(target, kDropCaptionLength);
}

std::string DropCopyCaption(const std::string& source, const std::string& target) {
    return "Copy: " + Shorten(source, kDropCaptionLength) +
           " To: " + Shorten(target, kDropCaptionLength);
}

// A link gives its parent, which is null for a node without one.
FavNode* ContainerFor(FavNode* node) {
    if (!node) {
        return nullptr;
    }
    return node->IsContainer() ? node : node->parent;
}

// One trailing slash is dropped first, so "/home/u/Links/" gives "Links"; a path with no slash
// gives the empty string.
std::string ImportFolderName(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.back() == '/') {
        p.pop_back();
    }
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return p.substr(slash + 1);
}

// Text that is not valid UTF-8 is returned whole, since its characters cannot be counted.
std::string FavTipText(const std::string& value) {
    if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr) ||
        g_utf8_strlen(value.data(), static_cast<gssize>(value.size())) <= kTipLength) {
        return value;
    }
    // The offset counts characters, not bytes, so the cut never splits a multi-byte character.
    const char* end = g_utf8_offset_to_pointer(value.data(), kTipLength);
    return std::string(value.data(), static_cast<std::size_t>(end - value.data()));
}

}  // namespace vz

#pragma once

#include <array>
#include <string>

namespace vz {

// ---- Context menu ----------------------------------------------------------------------

// Which menu a right click gets: the kiosk's own, the engine's standard one (trimmed to
// what keeps the visitor inside the kiosk), or none at all.
enum class ContextMenuChoice { None, Own, Standard };

// The element kinds of the own menu: 0 link, 1 image, 2 image inside a link, 3 any other
// element, 4 none yet.
namespace ctxkind {
inline constexpr int kLink = 0;
inline constexpr int kImage = 1;
inline constexpr int kImageInLink = 2;
inline constexpr int kOther = 3;
inline constexpr int kNone = 4;
}  // namespace ctxkind

// The "chkCtxMnu" check boxes of the options, by index: 0 "ALinks", 1 "Images",
// 2 "Controls (Edit,...)", 3 "Scrollbars", 4 "Text Select", 5 "Default", 6 "Unknown".
using ContextMenuChecks = std::array<bool, 7>;

struct ContextMenuVerdict {
    ContextMenuChoice choice = ContextMenuChoice::None;
    int kind = ctxkind::kNone;
};

// The menu for a right click on an element of the given context type (the document-host
// codes: 5 anchor, 1 image, 4 text selection, 2 control, 10 and 11 (and the engine's 9)
// scroll bars, anything else an ordinary element). parentIsLink tells an image inside a
// link from a plain one. An unchecked kind gets no menu.
ContextMenuVerdict JudgeContextMenu(long contextType, bool parentIsLink,
                                    const ContextMenuChecks& checks);

// The items of the own menu, index 0 to 15, for a kind. href is the link's address (for an
// image inside a link, the link around it); tabCount the number of open tabs.
struct ContextMenuItems {
    std::array<bool, 16> visible{};
    std::string caption0;
    std::string caption1;
    bool closeAllEnabled = true;
    // False when the kind has no menu (items stay hidden, the menu is not shown).
    bool show = false;
};
ContextMenuItems SetUpContextMenuItems(int kind, const std::string& href, int tabCount);

// The captions of the own menu's items as they are designed ("-" for a separator).
extern const std::array<const char*, 16> kContextMenuCaptions;

// ---- Keyboard accelerators -------------------------------------------------------------

// The "chkAccelKeys" check boxes, by index: 0 "Ctrl + A", 1 "Ctrl + C", 2 "Ctrl + E",
// 3 "Ctrl + F", 4 "Ctrl + H", 5 "Ctrl + I", 6 "Ctrl + N", 7 "Ctrl + O", 8 "Ctrl + P",
// 9 "Ctrl + V", 10 "Ctrl + X", 11 "Alt + VK_HOME", 12 "Alt + VK_LEFT", 13 "Alt + VK_RIGHT".
using AcceleratorChecks = std::array<bool, 14>;

// What becomes of a key pressed in a page.
enum class KeyVerdict {
    Pass,              // the page gets the key
    Block,             // nobody gets it
    ShowFind,          // blocked; the find window opens instead
    NewTabOnStartUrl,  // blocked; a new tab opens on the start address
    NewTabOnCurrent,   // blocked; a new tab opens on the current page's address
};

// keyCode is a Windows virtual-key code, modifier 17 Ctrl, 18 Alt, 0 or less none.
KeyVerdict JudgeAccelerator(long modifier, long keyCode, const AcceleratorChecks& checks);

// ---- Save As Bitmap --------------------------------------------------------------------

// The file name a typed answer gives: the answer without control characters, path
// separators, ".." and leading dots, cut to a length every file system takes, followed by
// ".bmp". Nothing of the answer can lead out of the folder the file is written to; an
// empty answer gives ".bmp".
std::string BitmapFileName(const std::string& typed);

// ---- Replace HTML Content --------------------------------------------------------------

std::string ReplacementHtml();
inline constexpr const char* kReplacementBaseUrl = "http://www.example.com/";

}  // namespace vz

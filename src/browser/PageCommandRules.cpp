/*
 * Decides what the right-click menu and the shortcut keys may do, and cleans names for saved
 * bitmaps. JudgeContextMenu turns the engine's context type and six checks into a menu kind and
 * choice. SetUpContextMenuItems turns that kind into visible items, indexed like
 * kContextMenuCaptions. JudgeAccelerator maps keys to verdicts through fourteen checks.
 */
#include "browser/PageCommandRules.h"

#include <glib.h>

#include "browser/AddressParser.h"
#include "downloads/DownloadRules.h"

namespace vz {

namespace {

// Case is folded for ASCII only; bytes above 0x7f are compared as they are. Both GLib copies are
// freed before returning.
bool ContainsIgnoringCase(const std::string& text, const std::string& part) {
    gchar* t = g_ascii_strdown(text.c_str(), -1);
    gchar* p = g_ascii_strdown(part.c_str(), -1);
    const bool found = std::string(t).find(p) != std::string::npos;
    g_free(t);
    g_free(p);
    return found;
}

// The same three schemes the before-navigate check accepts, compared ignoring ASCII case.
bool IsWebScheme(const std::string& scheme) {
    return g_ascii_strcasecmp(scheme.c_str(), "javascript") == 0 ||
           g_ascii_strcasecmp(scheme.c_str(), "https") == 0 ||
           g_ascii_strcasecmp(scheme.c_str(), "http") == 0;
}

// The longest stem a bitmap name keeps, in bytes; with ".bmp" it stays well below the
// 255 bytes of the file systems.
constexpr std::size_t kMaxBitmapStemBytes = 200;

}  // namespace

// Position matters: SetUpContextMenuItems addresses items by index. The "-" entries at 2, 5, 8, 11
// and 13 are separators with their own visible flags.
const std::array<const char*, 16> kContextMenuCaptions = {"Copy URL",
                                                          "Copy URL Text",
                                                          "-",
                                                          "Open in New Window",
                                                          "Open in SandBox",
                                                          "-",
                                                          "Add to Download Manager",
                                                          "Download Now",
                                                          "-",
                                                          "Properties",
                                                          "Document Properties",
                                                          "-",
                                                          "Add to Favorites",
                                                          "-",
                                                          "Close Current Browser",
                                                          "Close All Browsers"};

ContextMenuVerdict JudgeContextMenu(long contextType, bool parentIsLink,
                                    const ContextMenuChecks& checks) {
    // kind starts at kNone, which SetUpContextMenuItems answers with no menu. Text selections,
    // controls and scroll bars keep kNone even when their check lets the standard menu through.
    ContextMenuVerdict v;
    v.kind = ctxkind::kNone;
    switch (contextType) {
        case 5:  // anchor
            // Check indexes: 0 links, 1 images, 2 controls, 3 scroll bars, 4 text selections, 5
            // anything else. A check that is off leaves choice as the verdict starts it.
            if (checks[0]) {
                v.kind = ctxkind::kLink;
                v.choice = ContextMenuChoice::Own;
            }
            break;
        case 1:  // image
            if (checks[1]) {
                // An image inside a link gets its own kind, whose menu mixes image and link items.
                v.kind = parentIsLink ? ctxkind::kImageInLink : ctxkind::kImage;
                v.choice = ContextMenuChoice::Own;
            }
            break;
        case 4:  // text selection
            if (checks[4]) {
                v.choice = ContextMenuChoice::Standard;
            }
            break;
        case 2:  // control
            if (checks[2]) {
                v.choice = ContextMenuChoice::Standard;
            }
            break;
        case 9:  // the engine reports every scroll bar with the vertical one's code
        case 10:
        case 11:
            if (checks[3]) {
                v.choice = ContextMenuChoice::Standard;
            }
            break;
        default:
            v.kind = ctxkind::kOther;
            if (checks[5]) {
                v.choice = ContextMenuChoice::Own;
            }
            break;
    }
    return v;
}

ContextMenuItems SetUpContextMenuItems(int kind, const std::string& href, int tabCount) {
    ContextMenuItems m;
    // The two close items are always listed. Closing all is disabled only when exactly one tab is
    // open, so zero tabs leave it enabled.
    m.visible[14] = true;
    m.visible[15] = true;
    m.closeAllEnabled = tabCount != 1;
    auto show = [&](std::initializer_list<int> indexes) {
        for (int i : indexes) {
            m.visible[static_cast<std::size_t>(i)] = true;
        }
    };
    // The address decides whether the link can be downloaded and opened elsewhere.
    auto linkItems = [&](bool fileNameTest) {
        // An empty or unparsable href adds no link items.
        if (href.empty()) {
            return;
        }
        const ParsedAddress a = ParseAddress(href);
        if (!a.valid) {
            return;
        }
        // Only the download-manager item (6) depends on the file: a name containing "showzip.asp"
        // or an extension IsUrlDownloadable accepts. The name test is skipped for images in links.
        if ((fileNameTest && ContainsIgnoringCase(a.fileName, "showzip.asp")) ||
            IsUrlDownloadable(a.extension)) {
            show({6});
        }
        if (IsWebScheme(a.scheme)) {
            // The separator, new-window and sandbox items need a scheme the browser may open.
            show({2, 3, 4});
        }
    };
    switch (kind) {
        case ctxkind::kImage:
            m.caption0 = "Copy Image Src";
            m.caption1 = "Copy Alt Text";
            // Image: both copy items, both download items, Properties and Document Properties,
            // with their separators.
            show({0, 1, 5, 6, 7, 8, 9, 10, 11});
            break;
        case ctxkind::kLink:
            m.caption0 = "Copy URL";
            m.caption1 = "Copy URL Text";
            show({0, 1});
            linkItems(true);
            // Link: its link items, then Properties, Document Properties and Add to Favorites with
            // separators.
            show({8, 9, 10, 11, 12, 13});
            break;
        case ctxkind::kImageInLink:
            m.caption0 = "Copy Image Src";
            m.caption1 = "Copy URL Text";
            show({0, 1});
            linkItems(false);
            // Same as a link, but without Properties (9).
            show({8, 10, 11, 12, 13});
            break;
        case ctxkind::kOther:
            show({10, 11});
            break;
        // kNone and unknown kinds return with show false and only the close items marked visible.
        default:
            return m;
    }
    m.show = true;
    return m;
}

KeyVerdict JudgeAccelerator(long modifier, long keyCode, const AcceleratorChecks& checks) {
    // keyCode is compared with upper-case character values, so any other code under this modifier
    // is blocked. Modifiers other than these two always pass.
    if (modifier == 17) {
        switch (keyCode) {
            case 'A':
                return checks[0] ? KeyVerdict::Pass : KeyVerdict::Block;
            case 'C':
                return checks[1] ? KeyVerdict::Pass : KeyVerdict::Block;
            case 'E':
                return checks[2] ? KeyVerdict::Pass : KeyVerdict::Block;
            case 'F':
                // Three checks turn a key into an action rather than passing it on: F opens find,
                // N opens a new tab on the start address, and O opens one on the current address.
                return checks[3] ? KeyVerdict::ShowFind : KeyVerdict::Block;
            case 'H':
                return checks[4] ? KeyVerdict::Pass : KeyVerdict::Block;
            case 'I':
                return checks[5] ? KeyVerdict::Pass : KeyVerdict::Block;
            case 'N':
                return checks[6] ? KeyVerdict::NewTabOnStartUrl : KeyVerdict::Block;
            case 'O':
                return checks[7] ? KeyVerdict::NewTabOnCurrent : KeyVerdict::Block;
            case 'P':
                return checks[8] ? KeyVerdict::Pass : KeyVerdict::Block;
            case 'V':
                return checks[9] ? KeyVerdict::Pass : KeyVerdict::Block;
            case 'X':
                return checks[10] ? KeyVerdict::Pass : KeyVerdict::Block;
            default:
                return KeyVerdict::Block;
        }
    }
    if (modifier == 18) {
        switch (keyCode) {
            case 36:  // Home
                // Checks 11 to 13 cover Home, Left and Right; any other key under this modifier is
                // blocked.
                return checks[11] ? KeyVerdict::Pass : KeyVerdict::Block;
            case 37:  // Left
                return checks[12] ? KeyVerdict::Pass : KeyVerdict::Block;
            case 39:  // Right
                return checks[13] ? KeyVerdict::Pass : KeyVerdict::Block;
            default:
                return KeyVerdict::Block;
        }
    }
    return KeyVerdict::Pass;
}

std::string BitmapFileName(const std::string& typed) {
    std::string name;
    name.reserve(typed.size());
    for (char c : typed) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters and both kinds of slash are dropped, so the name holds no directory
        // separator.
        if (u < 0x20 || u == 0x7f || c == '/' || c == '\\') {
            continue;
        }
        name.push_back(c);
    }
    // Removing one ".." can join two dots into a new one ("..." → "."; ".x." stays), so
    // the removal repeats until none is left.
    for (std::size_t at = name.find(".."); at != std::string::npos; at = name.find("..")) {
        name.erase(at, 2);
    }
    // Leading dots go last. For example, "../a/b..c" becomes "..ab..c", then "abc", giving
    // "abc.bmp". Text made only of dots leaves an empty stem, so the result is ".bmp".
    const std::size_t first = name.find_first_not_of('.');
    name.erase(0, first == std::string::npos ? name.size() : first);
    if (name.size() > kMaxBitmapStemBytes) {
        std::size_t cut = kMaxBitmapStemBytes;
        // Never in the middle of a character.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    return name + ".bmp";
}

// A fixed test page: a heading, one plain paragraph and eleven numbered paragraphs of the same
// sentence.
std::string ReplacementHtml() {
    std::string html =
        "<html><body><base><h1>Stream Test</h1><p>This HTML content is being loaded from a "
        "stream.</p>";
    for (int i = 1; i <= 10; ++i) {
        html += "<p>" + std::to_string(i) + " This HTML content is being loaded from a stream.</p>";
    }
    html += "<p>11 This HTML content is being loaded from a stream.</p></body></html>";
    return html;
}

}  // namespace vz

// The engine's own right-click menu, where the options ask for it, trimmed to the items
// that keep the visitor inside the kiosk.

#include "browser/control/kwWBPrivate.h"

namespace vz {

bool KeepsVisitorInside(WebKitContextMenuAction action) {
    switch (action) {
        // Editing and the selection.
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
        // Addresses onto the clipboard.
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
        // The same browser, through the navigation policy like every navigation.
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        // Media in the page.
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
            return true;
        // Everything else leaves the kiosk's rules behind: new windows past the popup
        // policy, downloads past the download options and into a file chooser, the
        // inspector, the input-method and Unicode submenus, items a page or another program
        // adds, and whatever a newer engine brings.
        default:
            return false;
    }
}

void TrimStandardContextMenu(WebKitContextMenu* menu) {
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* l = items; l; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        const bool separator = webkit_context_menu_item_is_separator(item);
        if (!separator && (webkit_context_menu_item_get_submenu(item) ||
                           !KeepsVisitorInside(webkit_context_menu_item_get_stock_action(item)))) {
            webkit_context_menu_remove(menu, item);
        }
    }
    g_list_free(items);
    // No separator at either end or next to another.
    bool lastWasSeparator = true;
    items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* l = items; l; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        const bool separator = webkit_context_menu_item_is_separator(item);
        if (separator && (lastWasSeparator || !l->next)) {
            webkit_context_menu_remove(menu, item);
            continue;
        }
        lastWasSeparator = separator;
    }
    g_list_free(items);
    // A separator left last once the one after it went.
    const guint n = webkit_context_menu_get_n_items(menu);
    if (n > 0) {
        WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, n - 1);
        if (webkit_context_menu_item_is_separator(last)) {
            webkit_context_menu_remove(menu, last);
        }
    }
}

}  // namespace vz

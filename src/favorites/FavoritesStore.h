#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/cFastCat.h"
#include "favorites/DoubleEndedVector.h"

namespace vz {

// Node images: the picture index of a favorites node, which also tells its kind.
inline constexpr int kImgFolderClosed = 0;
inline constexpr int kImgFolderOpen = 1;
inline constexpr int kImgCategory = 2;
inline constexpr int kImgLink = 3;

// Check-state images.
inline constexpr int kStateNone = 0;
inline constexpr int kStateUnchecked = 1;
inline constexpr int kStateChecked = 2;
inline constexpr int kStatePartly = 3;

// Command ids of the favorites menu's fixed entries and of the first favorite.
inline constexpr int kFavMenuAddId = 3098;
inline constexpr int kFavMenuOpenId = 3099;
inline constexpr int kFavMenuSeparatorId = 3100;
inline constexpr int kFirstFavoritesId = 3101;

struct FavNode;
class FavTextGatherer;
// The children of a node, and the top-level nodes: read like a vector (index, iterate,
// size); new folders go to the front in constant time.
using FavNodeList = DoubleEndedVector<std::unique_ptr<FavNode>>;

// One category, folder or link. Kinds are told by position and image, never by a stored
// type: a node whose image is 2 or less is a container, any other a link.
struct FavNode {
    std::string caption;
    int image = kImgCategory;
    int selectedImage = kImgCategory;
    int stateImage = kStateUnchecked;
    int id = 0;
    bool bold = false;
    FavNode* parent = nullptr;
    FavNodeList children;
    // The list that holds the node: its parent's children, or the store's top level. Set
    // by the store when it places the node.
    const FavNodeList* siblings = nullptr;

    bool IsContainer() const { return image <= kImgCategory; }
    // The node's index among its siblings (searched from both ends, so that it is quick
    // for the first and the last child, where the store inserts).
    std::size_t Index() const;
};

// The favorites menu as plain data; the favorites window mirrors it into a real menu. A
// link entry carries its node id as command id (and as nodeId); a submenu carries the id of
// the category or folder it shows (nodeId) and no command of its own. The separator among
// the fixed entries has an empty caption and command id 3100.
struct FavMenuItem {
    std::string caption;
    int commandId = 0;
    int nodeId = 0;
    bool submenu = false;
    std::vector<FavMenuItem> items;
};

// What the store needs of the main window's quick-link toolbar. Without one (null), no
// button is added and no node is on the toolbar.
class QuickLinkBar {
  public:
    virtual ~QuickLinkBar() = default;
    virtual bool HasButton(int commandId) const = 0;
    virtual int ButtonCount() const = 0;
    // A link button opens its favorite; a container button drops down the submenu of the
    // container with that node id.
    virtual void AddLinkButton(int nodeId, const std::string& caption) = 0;
    virtual void AddContainerButton(int nodeId, const std::string& caption) = 0;
    virtual void RemoveButton(int commandId) = 0;
    // Shows the quick-link band when it holds a button, hides it otherwise, and sets the
    // main window's "Quick Links Toolbar" check mark to match. True when shown.
    virtual bool QuickLinkVisible() = 0;
};

// Told of every change of the tree, so that a view can mirror it node by node. A view
// keys its rows by node address: a moved node is told as OnRemoving and then OnInserted of
// the same node in its new place, followed by its children.
class FavTreeObserver {
  public:
    virtual ~FavTreeObserver() = default;
    // The node is in place (its parent and position are final); its children follow as
    // insertions of their own.
    virtual void OnInserted(const FavNode& node) = 0;
    // Called before the node and its subtree leave the tree.
    virtual void OnRemoving(const FavNode& node) = 0;
    // Caption, images or state of the node changed.
    virtual void OnChanged(const FavNode& node) = 0;
    // Every node is gone.
    virtual void OnCleared() = 0;
};

// The outcome of reading the favorites file.
struct FavLoadResult {
    bool fileFound = false;
    // Lines that became nodes.
    std::size_t nodesRead = 0;
    // Set when a malformed line ended the load: its number (from 1) and the error that a
    // caller logs. The lines from that one on are kept (see FavoritesStore::UnreadLines).
    // A file that exists but cannot be read gives error 75 with no line number: the store
    // is empty and never writes over that file (see FavoritesStore::SaveFavToFile).
    std::size_t stoppedAtLine = 0;
    long errorNumber = 0;
    std::string errorDescription;
};

// The kiosk's favorites: a forest of categories, folders and links, the URL collection
// that holds each node's value under "k" + id, the run's id counter, the auto-start list,
// and the favorites menu built from them. Plain data, no toolkit: the favorites window
// mirrors the tree into its tree view and the menu into a real menu.
//
// Text that reaches the store from outside (page titles, imported file names, pasted
// text) may hold characters the file format cannot carry; every entry point replaces them
// (see CleanFavoriteCaption and CleanFavoriteValue), so a save never corrupts the file.
class FavoritesStore {
  public:
    FavoritesStore();
    ~FavoritesStore();
    FavoritesStore(const FavoritesStore&) = delete;
    FavoritesStore& operator=(const FavoritesStore&) = delete;

    // ---- Collaborators -------------------------------------------------------------
    void SetObserver(FavTreeObserver* observer) { observer_ = observer; }
    void SetQuickLinkBar(QuickLinkBar* bar) { quickLinks_ = bar; }
    // The file the refresh writes ("Fav.txt" in the data folder).
    void SetFavFile(const std::string& path) { favFile_ = path; }
    const std::string& FavFile() const { return favFile_; }
    // Called after every refresh of the menu, so that the window rebuilds its menu.
    void SetOnMenuRebuilt(std::function<void()> callback) { onMenuRebuilt_ = std::move(callback); }

    // ---- Tree ------------------------------------------------------------------------
    const FavNodeList& TopLevel() const { return roots_; }
    FavNode* FirstTopLevel() const;
    FavNode* FindNode(int id) const;
    std::size_t NodeCount() const { return nodeCount_; }
    // The captions from the node's top-level node down to the node, joined with "\".
    std::string FullPath(const FavNode& node) const;
    // The depth-first search of the favorites window: the first node whose caption holds
    // text, ignoring letter case (captions only). Null for an empty text.
    FavNode* FindByCaption(const std::string& text) const;

    // ---- The operations of the favorites window ---------------------------------------
    // Each returns the new node, or null on failure. A refresh, when asked, rebuilds the
    // menu and writes the file (ReloadTopLevelFavMenu). A null parent puts a folder or link
    // at the top level; a link as parent fails, since only containers have children.
    FavNode* AddFavCategory(const std::string& sCaption, const std::string& sDescription,
                            bool RefreshFavMenu = false, int lStateImg = 0);
    FavNode* AddFavFolder(FavNode* hParent, const std::string& sCaption,
                          const std::string& sDescription, bool RefreshFavMenu = false,
                          int lStateImg = 0);
    FavNode* AddFavFav(FavNode* hParent, const std::string& sCaption, const std::string& sUrl,
                       bool RefreshFavMenu = false, int lStateImg = 0);
    // False, and nothing stored, for id 0, an empty value or a key already present; the
    // store reports nothing itself, its callers decide what to log.
    bool AddToUrlCollection(int lID, const std::string& sUrl);
    std::string GetUrlFromCollection(int MenuID) const;
    // A node's value is changed by removing its key and adding it again.
    void RemoveFromUrlCollection(int lID);
    void SetCaption(FavNode& node, const std::string& caption);
    void SetStateImage(FavNode& node, int state);
    // Removes the node and its subtree; their collection entries stay.
    void DeleteNode(FavNode* node);

    // Reads the file (an empty path or a missing file gives an empty store). Builds the
    // tree, the menu (in file order), the quick-link buttons and the auto-start list. A
    // line nested deeper than the lines before it goes under the last container read at
    // the nearest shallower depth (never under a link), or with none to the top level as a
    // category.
    FavLoadResult LoadFavFromFile(const std::string& path);
    // Writes the tree from hStartup (or from the first top-level node) to the file in one
    // atomic write. An empty text writes nothing. Lines a stopped load left unread are
    // written after the tree's lines, so that they are never lost. A file that the load
    // found but could not read is never written.
    void SaveFavToFile(const std::string& sFilename, FavNode* hStartup = nullptr);
    // The text SaveFavToFile writes.
    std::string FavFileText(FavNode* hStartup = nullptr) const;

    void CheckUncheckNodes(FavNode* lNode, int lNewCheckState);
    void CheckUncheckChildren(FavNode* node, int newState);

    // ---- Menu --------------------------------------------------------------------------
    // Empties the menu to its three fixed entries; without keepIds the id counter starts
    // over at the first favorites id.
    void CreateFormTopLevelFavMenu(bool keepIds);
    // The refresh: rebuilds the menu from the tree (tree order) and writes the file.
    void ReloadTopLevelFavMenu();
    // The refresh's worker: appends the entries of first and of each sibling after it,
    // with everything below them, to menu, in tree order.
    void ReloadFavMenus(const FavNode* first, std::vector<FavMenuItem>& menu) const;
    // The fixed entries followed by one entry per top-level node.
    const std::vector<FavMenuItem>& Menu() const { return menu_; }
    // The submenu of the container with that node id in the current menu, or null.
    const FavMenuItem* SubmenuOf(int nodeId) const;
    int FirstFavoritesId() const { return firstFavId_; }
    // The last node id given out.
    int ItemCounter() const { return itemCounter_; }
    // True for a command id that picks a favorite.
    bool IsFavoritesPick(int commandId) const;

    bool DoesQuickLinkBtnExists(int lBtnCommandID) const;

    // ---- Auto-start list ---------------------------------------------------------------
    const std::vector<std::string>& AutoStartUrls() const { return autoStart_; }

    // ---- Drag and drop -----------------------------------------------------------------
    // Move keeps the ids of the moved nodes (their menu picks and quick-link buttons stay
    // valid); the nodes of a moved category or folder are unchecked, a moved link keeps its
    // check state. Copy gives new ids and keeps check states. The new parent is the target
    // when it is a container, else the target's parent. Dropping a node on itself, on its
    // parent, on its child or anywhere inside its own subtree does nothing and fails.
    // Returns success.
    //
    // A move takes the nodes themselves to their new place, so every pointer to them stays
    // valid, no two nodes ever share an id, and there is no source left to delete
    // afterwards. DragTreeLink and DragTreeFolder are the workers of DragTreeNodes; the
    // window calls DragTreeNodes.
    bool DragTreeNodes(FavNode* source, FavNode* target, bool move);
    bool DragTreeLink(FavNode* source, FavNode* target, bool move);
    // Moves or copies the source, its following siblings up to stopNode (null: to the
    // end), and their subtrees under newParent (appended on a move; a copied container is
    // a new folder, which goes first). Fails without a change when stopNode is not among
    // the following siblings or newParent lies inside one of the moved subtrees.
    bool DragTreeFolder(FavNode* source, FavNode* newParent, bool move, FavNode* stopNode);

    // ---- Import ------------------------------------------------------------------------
    // Imports a folder of Internet shortcut files under parent: every sub-folder becomes
    // a folder node, every file with a "url=" line a link. Returns the links created.
    // Entries are taken in name order; links to folders are not followed, and only
    // regular files of up to kMaxShortcutFileBytes are read.
    static constexpr std::uintmax_t kMaxShortcutFileBytes = 1 << 20;
    long ImportIEFavoritesFromPath(const std::string& path, FavNode* parent);

    // Lines a load that stopped at a malformed line did not read, from that line on.
    const std::vector<std::string>& UnreadLines() const { return unread_; }

    // Everything goes: tree, collection, menu, auto-start list, unread lines.
    void Clear();

  private:
    struct LoadState;
    // What the store keeps under one id: the node that has it, and the collection's value.
    struct IdSlot {
        FavNode* node = nullptr;
        bool hasValue = false;
        std::string value;
    };

    int NextId();
    IdSlot* FindSlot(int id);
    const IdSlot* FindSlot(int id) const;
    IdSlot& SlotOf(int id);
    // The value under the node's key without a copy; empty when there is none.
    const std::string& ValueOf(int id) const;
    void SetValue(int id, std::string value);
    // A new node goes into the tree; Place also puts back a node that a move took out.
    FavNode* Insert(FavNode* parent, std::unique_ptr<FavNode> node, bool first);
    FavNode* Place(FavNode* parent, std::unique_ptr<FavNode> node, bool first);
    std::unique_ptr<FavNode> Detach(FavNode& node);
    FavNodeList& SiblingsOf(FavNode* parent) { return parent ? parent->children : roots_; }
    void Unindex(const FavNode& node);
    void NotifyInsertedChildren(const FavNode& node);
    void AppendLines(FavTextGatherer& out, std::string& line, const FavNode& node,
                     std::size_t depth) const;
    void SetState(FavNode& node, int state);
    bool ReadLine(std::string_view line, LoadState& state);
    void BuildMenu(bool fileOrder);
    void MoveNode(FavNode& node, FavNode* newParent, bool folderMove);
    bool CopySubtree(const FavNode& source, FavNode* newParent);
    long ImportFolder(const std::filesystem::path& folder, FavNode* parent);

    FavNodeList roots_;
    // The id index and the URL collection, whose keys are "k" + id. Ids are given out one
    // after another from the first favorites id, so both live in one array indexed by
    // id - kFirstFavoritesId, which the counter bounds; a value added under any other id,
    // which no node holds, goes to otherValues_.
    std::vector<IdSlot> slots_;
    std::unordered_map<int, std::string> otherValues_;
    std::size_t nodeCount_ = 0;
    std::vector<FavMenuItem> menu_;
    std::unordered_map<int, const FavMenuItem*> submenus_;
    std::vector<std::string> autoStart_;
    std::vector<std::string> unread_;
    // The favorites file when the load found it but could not read it.
    std::string unreadableFile_;
    // The save buffer; it keeps its pages between saves.
    mutable cFastCat saveBuffer_;
    int firstFavId_ = 0;
    int itemCounter_ = 0;
    std::string favFile_;
    FavTreeObserver* observer_ = nullptr;
    QuickLinkBar* quickLinks_ = nullptr;
    std::function<void()> onMenuRebuilt_;
};

// Text from outside made fit for the file: "|" and "\" and control characters replaced.
std::string CleanFavoriteCaption(const std::string& text);
// A value (URL or description): "|" and "\" percent-encoded in a URL so that the address
// stays the same one, control characters dropped.
std::string CleanFavoriteValue(const std::string& text);

// The URL of an Internet shortcut file's text: what follows the first line that starts
// with "url=" in any letter case; empty when there is none.
std::string ShortcutUrl(const std::string& fileText);
// A link's caption from a shortcut's file name: up to the first ".".
std::string ShortcutCaption(const std::string& fileName);

}  // namespace vz

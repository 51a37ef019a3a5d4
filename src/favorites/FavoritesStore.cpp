/*
 * Keeps the favorites as a tree of uniquely owned nodes, each list being either a node's children
 * or the top level, with every placed node holding its parent and its list. Ids drawn from one
 * counter index an array of slots, each holding the node with that id and its collection value.
 * Values under ids the counter has not given out wait in a map and move into a slot if the counter
 * reaches them. Nodes enter and leave lists through Insert, Place and Detach (except Clear, which
 * drops them all at once); these keep those links and slots current and tell the observer of a
 * removal before it happens and of an insertion after. Menus are plain data rebuilt from the tree,
 * and drags either move nodes themselves or copy them under new ids.
 */
#include "favorites/FavoritesStore.h"

#include <glib.h>

#include <algorithm>
#include <unordered_map>

#include "core/TextCodec.h"

namespace vz {

namespace {

// Folds letter case with GLib's Unicode case folding. GLib takes the length, so the view need not
// end in a null. The folded copy GLib allocates is freed once it has been copied into the result.
std::string CaseFold(std::string_view text) {
    gchar* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    std::string result(folded);
    g_free(folded);
    return result;
}

// Builds one entry per node, recursively. A link becomes a command whose id is its node id; a
// category or folder becomes a submenu carrying its node id and an entry for each child. The node
// is only read, so file order is restored on a list of pointers, never in the tree.
FavMenuItem MenuItemFor(const FavNode& node, bool fileOrder) {
    FavMenuItem item;
    item.caption = node.caption;
    item.nodeId = node.id;
    if (!node.IsContainer()) {
        item.commandId = node.id;
        return item;
    }
    item.submenu = true;
    item.items.reserve(node.children.size());
    const auto byId = [](const std::unique_ptr<FavNode>& a, const std::unique_ptr<FavNode>& b) {
        return a->id < b->id;
    };
    // A load gives ids in file order, so sorting a node's children by id restores the file
    // order that the front insertion of folders reversed in the tree.
    if (fileOrder && !std::is_sorted(node.children.begin(), node.children.end(), byId)) {
        // Example: a load reading folder A (id 3102) and then folder B (id 3103) holds B, A in the
        // tree. Sorting the pointers by id gives A, B again.
        std::vector<const FavNode*> ordered;
        ordered.reserve(node.children.size());
        for (const auto& child : node.children) {
            ordered.push_back(child.get());
        }
        std::sort(ordered.begin(), ordered.end(),
                  [](const FavNode* a, const FavNode* b) { return a->id < b->id; });
        for (const FavNode* child : ordered) {
            item.items.push_back(MenuItemFor(*child, fileOrder));
        }
        return item;
    }
    // Tree order, used by the refresh and whenever the children already run by id.
    for (const auto& child : node.children) {
        item.items.push_back(MenuItemFor(*child, fileOrder));
    }
    return item;
}

// Maps each submenu's node id to its entry at every depth; links are left out. The pointers aim
// into the item vectors, so they hold only while those vectors stay unchanged.
void IndexSubmenus(const std::vector<FavMenuItem>& items,
                   std::unordered_map<int, const FavMenuItem*>& index) {
    for (const FavMenuItem& item : items) {
        if (item.submenu) {
            index[item.nodeId] = &item;
            IndexSubmenus(item.items, index);
        }
    }
}

// Unlike IsBelow, a node counts as inside itself, because the walk starts at the node. A null
// ancestor gives false, since the walk ends before it ever compares a null.
bool IsInside(const FavNode* node, const FavNode* ancestor) {
    for (; node != nullptr; node = node->parent) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

// A link at the top level has no parent, so this gives null and the drag callers fail.
FavNode* NewParentFor(FavNode* target) {
    return target->IsContainer() ? target : target->parent;
}

}  // namespace

// ---- Nodes ------------------------------------------------------------------------------

std::size_t FavNode::Index() const {
    // A node that is in no list counts as index 0.
    if (siblings == nullptr) {
        return 0;
    }
    const FavNodeList& list = *siblings;
    // Each pass checks one entry from the front and one from the back, moving both ends inward.
    // Example: with five siblings and this node last, the first pass checks index 0, then index 4,
    // and returns 4. With three siblings and the node in the middle, the second pass finds it at
    // index 1.
    for (std::size_t front = 0, back = list.size(); front < back; ++front) {
        if (list[front].get() == this) {
            return front;
        }
        --back;
        if (list[back].get() == this) {
            return back;
        }
    }
    return 0;
}

FavoritesStore::FavoritesStore() {
    // The menu and the counters exist from the start, so that a node added before any load
    // still gets an id past the menu's fixed ids.
    CreateFormTopLevelFavMenu(false);
}

FavoritesStore::~FavoritesStore() = default;

// Pre-increments the counter. Right after the constructor has set the counter to 3101, the first
// node therefore gets 3102, and slot 0 never holds a node. SlotOf grows the array to cover the new
// id before any waiting value is moved into it.
int FavoritesStore::NextId() {
    const int id = ++itemCounter_;
    IdSlot& slot = SlotOf(id);
    // A value added under this id before any node had it is the new node's now.
    if (!otherValues_.empty()) {
        const auto found = otherValues_.find(id);
        if (found != otherValues_.end()) {
            slot.hasValue = true;
            slot.value = std::move(found->second);
            otherValues_.erase(found);
        }
    }
    return id;
}

// Ids below 3101 (0, the fixed menu ids, negatives) and ids past the array give null. The lower
// bound is checked before the subtraction is cast, so no id wraps to a huge index.
FavoritesStore::IdSlot* FavoritesStore::FindSlot(int id) {
    if (id < kFirstFavoritesId) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(id - kFirstFavoritesId);
    return index < slots_.size() ? &slots_[index] : nullptr;
}

// Shares the lookup of the non-const overload, which only reads.
const FavoritesStore::IdSlot* FavoritesStore::FindSlot(int id) const {
    return const_cast<FavoritesStore*>(this)->FindSlot(id);
}

// Only for ids the counter has given out, so the array never outgrows the counter.
FavoritesStore::IdSlot& FavoritesStore::SlotOf(int id) {
    // Growing the array can reallocate it, so a slot reference from an earlier call is invalid
    // after any call that adds a slot. An id below 3101 would wrap to a huge index.
    const auto index = static_cast<std::size_t>(id - kFirstFavoritesId);
    if (index >= slots_.size()) {
        slots_.resize(index + 1);
    }
    return slots_[index];
}

// Looks in the slot first, then among the values waiting in the map. The function-local empty
// string lets every path return a reference. The reference lasts only until the slot array or the
// map changes.
const std::string& FavoritesStore::ValueOf(int id) const {
    static const std::string kNone;
    if (const IdSlot* slot = FindSlot(id); slot != nullptr && slot->hasValue) {
        return slot->value;
    }
    if (!otherValues_.empty()) {
        const auto found = otherValues_.find(id);
        if (found != otherValues_.end()) {
            return found->second;
        }
    }
    return kNone;
}

// For a node's own id: the node's value replaces whatever stood under its key.
void FavoritesStore::SetValue(int id, std::string value) {
    // Unlike AddToUrlCollection, this overwrites a value already present and also stores an empty
    // one.
    IdSlot& slot = SlotOf(id);
    slot.hasValue = true;
    slot.value = std::move(value);
}

FavNode* FavoritesStore::Insert(FavNode* parent, std::unique_ptr<FavNode> node, bool first) {
    // Only new nodes are counted; a moved node goes through Place alone, because it is already
    // counted.
    ++nodeCount_;
    return Place(parent, std::move(node), first);
}

// The parent and list are set before the push, and the id slot is updated after it. By the time
// the observer hears of the node, its position, parent and FindNode lookup are therefore final.
// Ids below 3101 get no slot. The node's children are not announced here.
FavNode* FavoritesStore::Place(FavNode* parent, std::unique_ptr<FavNode> node, bool first) {
    FavNode* raw = node.get();
    FavNodeList& list = SiblingsOf(parent);
    raw->parent = parent;
    raw->siblings = &list;
    if (first) {
        list.push_front(std::move(node));
    } else {
        list.push_back(std::move(node));
    }
    if (raw->id >= kFirstFavoritesId) {
        SlotOf(raw->id).node = raw;
    }
    if (observer_ != nullptr) {
        observer_->OnInserted(*raw);
    }
    return raw;
}

// The observer is told while the node still sits in its list, so a view can still find its row.
// The id slot and the node count are left alone: a moved node keeps both, and DeleteNode clears
// them through Unindex. The subtree stays linked below the returned node.
std::unique_ptr<FavNode> FavoritesStore::Detach(FavNode& node) {
    if (observer_ != nullptr) {
        observer_->OnRemoving(node);
    }
    FavNodeList& list = SiblingsOf(node.parent);
    const auto position = list.begin() + node.Index();
    std::unique_ptr<FavNode> owned = std::move(*position);
    list.erase(position);
    owned->parent = nullptr;
    owned->siblings = nullptr;
    return owned;
}

// Called for a subtree that leaves the tree for good.
void FavoritesStore::Unindex(const FavNode& node) {
    // Counts down once per node of the subtree. A slot's node is cleared only when it is this
    // node; the slot's value stays.
    --nodeCount_;
    if (IdSlot* slot = FindSlot(node.id); slot != nullptr && slot->node == &node) {
        slot->node = nullptr;
    }
    for (const auto& child : node.children) {
        Unindex(*child);
    }
}

// Works in pre-order: each child is announced, then its own children. observer_ is used without a
// null check, so callers check it first.
void FavoritesStore::NotifyInsertedChildren(const FavNode& node) {
    for (const auto& child : node.children) {
        observer_->OnInserted(*child);
        NotifyInsertedChildren(*child);
    }
}

// Setting the state a node already has tells the observer nothing.
void FavoritesStore::SetState(FavNode& node, int state) {
    if (node.stateImage == state) {
        return;
    }
    node.stateImage = state;
    if (observer_ != nullptr) {
        observer_->OnChanged(node);
    }
}

FavNode* FavoritesStore::FirstTopLevel() const {
    return roots_.empty() ? nullptr : roots_.front().get();
}

FavNode* FavoritesStore::FindNode(int id) const {
    const IdSlot* slot = FindSlot(id);
    return slot != nullptr ? slot->node : nullptr;
}

// Collects the captions from the node up to its top-level node, then joins them starting from the
// top. Example: link "Paper" in folder "Local" in category "News" gives News\Local\Paper; a
// top-level node gives only its own caption.
std::string FavoritesStore::FullPath(const FavNode& node) const {
    std::vector<const std::string*> captions;
    for (const FavNode* n = &node; n != nullptr; n = n->parent) {
        captions.push_back(&n->caption);
    }
    std::string path;
    for (auto it = captions.rbegin(); it != captions.rend(); ++it) {
        if (it != captions.rbegin()) {
            path += '\\';
        }
        path += **it;
    }
    return path;
}

FavNode* FavoritesStore::FindByCaption(const std::string& text) const {
    if (text.empty()) {
        return nullptr;
    }
    // The text is decoded and case-folded once. Each caption is folded as the search meets it, so
    // a match is a substring test on folded text: "news" finds "Local NEWS".
    const std::string needle = CaseFold(DecodeSystemText(text));
    // A node, then its children, then its next sibling: the order the tree shows them.
    const auto search = [&needle](const auto& self, const FavNodeList& list) -> FavNode* {
        for (const auto& node : list) {
            if (CaseFold(node->caption).find(needle) != std::string::npos) {
                return node.get();
            }
            if (FavNode* found = self(self, node->children)) {
                return found;
            }
        }
        return nullptr;
    };
    return search(search, roots_);
}

// ---- Adding and changing ----------------------------------------------------------------

FavNode* FavoritesStore::AddFavCategory(const std::string& sCaption,
                                        const std::string& sDescription, bool RefreshFavMenu,
                                        int /*lStateImg*/) {
    // Categories always go to the end of the top level, bold and unchecked; the state argument is
    // ignored. The id is drawn before the node exists in the tree, so the value can be stored
    // first.
    auto node = std::make_unique<FavNode>();
    node->id = NextId();
    node->caption = CleanFavoriteCaption(sCaption);
    node->image = kImgCategory;
    node->selectedImage = kImgCategory;
    node->stateImage = kStateUnchecked;
    node->bold = true;
    // The value is in place before the node, so that an observer finds it at once.
    SetValue(node->id, CleanFavoriteValue(sDescription));
    FavNode* added = Insert(nullptr, std::move(node), false);
    if (RefreshFavMenu) {
        ReloadTopLevelFavMenu();
    }
    return added;
}

FavNode* FavoritesStore::AddFavFolder(FavNode* hParent, const std::string& sCaption,
                                      const std::string& sDescription, bool RefreshFavMenu,
                                      int lStateImg) {
    // A link parent fails before NextId is called, so a failed add uses up no id.
    if (hParent != nullptr && !hParent->IsContainer()) {
        return nullptr;
    }
    auto node = std::make_unique<FavNode>();
    node->id = NextId();
    node->caption = CleanFavoriteCaption(sCaption);
    node->image = kImgFolderClosed;
    node->selectedImage = kImgFolderOpen;
    node->stateImage = lStateImg;
    SetValue(node->id, CleanFavoriteValue(sDescription));
    // Folders go to the front of their list and links to the back; the file-order menu undoes this
    // by sorting on id.
    FavNode* added = Insert(hParent, std::move(node), true);
    if (RefreshFavMenu) {
        ReloadTopLevelFavMenu();
    }
    return added;
}

FavNode* FavoritesStore::AddFavFav(FavNode* hParent, const std::string& sCaption,
                                   const std::string& sUrl, bool RefreshFavMenu, int lStateImg) {
    if (hParent != nullptr && !hParent->IsContainer()) {
        return nullptr;
    }
    auto node = std::make_unique<FavNode>();
    node->id = NextId();
    node->caption = CleanFavoriteCaption(sCaption);
    node->image = kImgLink;
    node->selectedImage = kImgLink;
    node->stateImage = lStateImg;
    SetValue(node->id, CleanFavoriteValue(sUrl));
    FavNode* added = Insert(hParent, std::move(node), false);
    if (RefreshFavMenu) {
        ReloadTopLevelFavMenu();
    }
    return added;
}

// Ids the counter has given out store their value in their slot. Any other nonzero id goes to
// otherValues_, where NextId picks it up if the counter reaches it. Example: with the counter at
// 3120, id 5000 goes to the map and becomes the value of the node that later draws 5000. Id 3105,
// whose slot already has a value, returns false.
bool FavoritesStore::AddToUrlCollection(int lID, const std::string& sUrl) {
    if (lID == 0) {
        return false;
    }
    std::string value = CleanFavoriteValue(sUrl);
    if (value.empty()) {
        return false;
    }
    if (lID >= kFirstFavoritesId && lID <= itemCounter_) {
        IdSlot& slot = SlotOf(lID);
        if (slot.hasValue) {
            return false;
        }
        slot.hasValue = true;
        slot.value = std::move(value);
        return true;
    }
    if (const IdSlot* slot = FindSlot(lID); slot != nullptr && slot->hasValue) {
        return false;
    }
    // emplace leaves an existing map entry untouched and reports false.
    return otherValues_.emplace(lID, std::move(value)).second;
}

std::string FavoritesStore::GetUrlFromCollection(int MenuID) const {
    // Zero and negative ids give an empty string without any lookup; the value is returned as a
    // copy.
    if (MenuID < 1) {
        return {};
    }
    return ValueOf(MenuID);
}

void FavoritesStore::RemoveFromUrlCollection(int lID) {
    // The id may sit in either store, so both are cleared; an unknown id changes nothing.
    if (IdSlot* slot = FindSlot(lID)) {
        slot->hasValue = false;
        slot->value.clear();
    }
    otherValues_.erase(lID);
}

void FavoritesStore::SetCaption(FavNode& node, const std::string& caption) {
    node.caption = CleanFavoriteCaption(caption);
    if (observer_ != nullptr) {
        observer_->OnChanged(node);
    }
}

void FavoritesStore::SetStateImage(FavNode& node, int state) {
    SetState(node, state);
}

void FavoritesStore::DeleteNode(FavNode* node) {
    if (node == nullptr) {
        return;
    }
    // The observer hears of the removal while the subtree is still whole and indexed.
    const std::unique_ptr<FavNode> gone = Detach(*node);
    // The detached subtree is freed when gone leaves scope. The menu is not rebuilt and the file
    // is not written here.
    Unindex(*gone);
}

void FavoritesStore::Clear() {
    // The observer hears first, while every node still exists. Because the menu is reset with
    // keepIds, the counter goes on, so ids drawn after a clear never repeat earlier ones; the slot
    // array regrows as those ids are drawn.
    if (observer_ != nullptr) {
        observer_->OnCleared();
    }
    roots_.clear();
    slots_.clear();
    otherValues_.clear();
    nodeCount_ = 0;
    autoStart_.clear();
    unread_.clear();
    CreateFormTopLevelFavMenu(true);
}

// ---- Check propagation ------------------------------------------------------------------

void FavoritesStore::CheckUncheckNodes(FavNode* lNode, int lNewCheckState) {
    // A container passes the state down to its descendants and leaves its ancestors alone. For a
    // link, the parent takes the new state only when every sibling already has it. The link's own
    // state is read as it stands, so the caller sets it first; otherwise the parent becomes
    // unchecked. Example: with link A checked, setting link B to checked makes their folder
    // checked, and unchecking B makes it unchecked. Higher ancestors are only ever unchecked,
    // never checked.
    if (lNode == nullptr) {
        return;
    }
    if (lNode->IsContainer()) {
        CheckUncheckChildren(lNode, lNewCheckState);
        return;
    }
    FavNode* parent = lNode->parent;
    if (parent == nullptr || parent->children.empty()) {
        return;
    }
    const bool all = std::all_of(
        parent->children.begin(), parent->children.end(),
        [lNewCheckState](const auto& child) { return child->stateImage == lNewCheckState; });
    SetState(*parent, all ? lNewCheckState : kStateUnchecked);
    for (FavNode* up = parent->parent; up != nullptr; up = up->parent) {
        if (up->stateImage == kStateChecked) {
            SetState(*up, kStateUnchecked);
        }
    }
}

// The node itself keeps its state; only its descendants change, and each changed one tells the
// observer.
void FavoritesStore::CheckUncheckChildren(FavNode* node, int newState) {
    if (node == nullptr) {
        return;
    }
    for (const auto& child : node->children) {
        SetState(*child, newState);
        if (child->IsContainer()) {
            CheckUncheckChildren(child.get(), newState);
        }
    }
}

// ---- Menu -------------------------------------------------------------------------------

void FavoritesStore::CreateFormTopLevelFavMenu(bool keepIds) {
    // The submenu index is cleared first, because its pointers aim into the menu being emptied.
    // The fixed entries are Add, Open and the separator, in that order. Their ids lie below 3101,
    // so IsFavoritesPick never takes them.
    submenus_.clear();
    menu_.clear();
    if (!keepIds) {
        firstFavId_ = kFirstFavoritesId;
        itemCounter_ = kFirstFavoritesId;
    }
    menu_.push_back(FavMenuItem{"Add to Favorites...", kFavMenuAddId, 0, false, {}});
    menu_.push_back(FavMenuItem{"Open Favorites...", kFavMenuOpenId, 0, false, {}});
    menu_.push_back(FavMenuItem{"", kFavMenuSeparatorId, 0, false, {}});
}

// Appends after whatever the menu already holds, so callers reset it first. The reserve can move
// the entries, so the submenu index can only be built once every entry is in place.
void FavoritesStore::BuildMenu(bool fileOrder) {
    menu_.reserve(menu_.size() + roots_.size());
    for (const auto& node : roots_) {
        menu_.push_back(MenuItemFor(*node, fileOrder));
    }
    // The menu does not change until it is rebuilt, so pointers into it stay valid.
    submenus_.clear();
    IndexSubmenus(menu_, submenus_);
}

void FavoritesStore::ReloadFavMenus(const FavNode* first, std::vector<FavMenuItem>& menu) const {
    // A null node, or a node in no list, adds nothing. Entries before first are skipped, and tree
    // order is used rather than file order.
    if (!first || !first->siblings) {
        return;
    }
    const FavNodeList& run = *first->siblings;
    for (std::size_t i = first->Index(); i < run.size(); ++i) {
        menu.push_back(MenuItemFor(*run[i], false));
    }
}

void FavoritesStore::ReloadTopLevelFavMenu() {
    // The order matters: the menu is reset with the counter kept, rebuilt in tree order and
    // written to the file, and only then is the window told, so it mirrors a finished menu.
    CreateFormTopLevelFavMenu(true);
    BuildMenu(false);
    SaveFavToFile(favFile_);
    if (onMenuRebuilt_) {
        onMenuRebuilt_();
    }
}

const FavMenuItem* FavoritesStore::SubmenuOf(int nodeId) const {
    const auto found = submenus_.find(nodeId);
    return found == submenus_.end() ? nullptr : found->second;
}

bool FavoritesStore::IsFavoritesPick(int commandId) const {
    // The constructor sets firstFavId_ to 3101. Example: with the counter at 3110, 3105 is a pick
    // and 3100, the separator, is not. An in-range id counts even when no node holds it any more.
    return firstFavId_ > 0 && commandId >= firstFavId_ && commandId <= itemCounter_;
}

bool FavoritesStore::DoesQuickLinkBtnExists(int lBtnCommandID) const {
    // Without a bar, or with an empty one, no button lookup is made.
    return quickLinks_ != nullptr && quickLinks_->ButtonCount() > 0 &&
           quickLinks_->HasButton(lBtnCommandID);
}

// ---- Drag and drop ----------------------------------------------------------------------

void FavoritesStore::MoveNode(FavNode& node, FavNode* newParent, bool folderMove) {
    // The node keeps its id and stays counted; Place points its slot at it again. A folder move
    // reshapes the whole subtree: a moved category becomes a folder, loses bold, and every node in
    // it is unchecked. A link move keeps its check state. The moved node is appended, even when it
    // is a folder.
    std::unique_ptr<FavNode> owned = Detach(node);
    if (folderMove) {
        // Everything a folder move takes along becomes a folder or a link, unchecked.
        const auto reshape = [](const auto& self, FavNode& n) -> void {
            const bool container = n.IsContainer();
            n.image = container ? kImgFolderClosed : kImgLink;
            n.selectedImage = container ? kImgFolderOpen : kImgLink;
            n.stateImage = kStateUnchecked;
            n.bold = false;
            for (const auto& child : n.children) {
                self(self, *child);
            }
        };
        reshape(reshape, *owned);
    } else {
        owned->image = kImgLink;
        owned->selectedImage = kImgLink;
        owned->bold = false;
    }
    FavNode* moved = Place(newParent, std::move(owned), false);
    // Place announces only the moved node, so its descendants are announced after it, as the
    // observer expects.
    if (observer_ != nullptr) {
        NotifyInsertedChildren(*moved);
    }
}

// The copy draws new ids through AddFavFolder or AddFavFav and takes the source's value and check
// state. A copied category becomes a folder at the front of the new parent; a copied link goes to
// the back. No refresh is asked for.
bool FavoritesStore::CopySubtree(const FavNode& source, FavNode* newParent) {
    const std::string value = GetUrlFromCollection(source.id);
    FavNode* copy = source.IsContainer()
                        ? AddFavFolder(newParent, source.caption, value, false, source.stateImage)
                        : AddFavFav(newParent, source.caption, value, false, source.stateImage);
    if (copy == nullptr) {
        return false;
    }
    // The children are listed before any copy is made, so the walk covers only the nodes that were
    // there when it began.
    std::vector<const FavNode*> children;
    children.reserve(source.children.size());
    for (const auto& child : source.children) {
        children.push_back(child.get());
    }
    for (const FavNode* child : children) {
        if (!CopySubtree(*child, copy)) {
            return false;
        }
    }
    return true;
}

bool FavoritesStore::DragTreeNodes(FavNode* source, FavNode* target, bool move) {
    // IsInside also covers the target being the source's child or the source itself, so each
    // listed case fails before anything changes.
    if (source == nullptr || target == nullptr || source == target || target == source->parent ||
        source == target->parent || IsInside(target, source)) {
        return false;
    }
    if (!source->IsContainer()) {
        return DragTreeLink(source, target, move);
    }
    FavNode* newParent = NewParentFor(target);
    if (newParent == nullptr || source->siblings == nullptr) {
        return false;
    }
    const FavNodeList& siblings = *source->siblings;
    // The stop is the source's next sibling, so a container drag moves a run of one. Example: a
    // folder at index 2 of five siblings stops at index 3. A last child stops at null, the list's
    // end, which again leaves only the folder.
    const std::size_t next = source->Index() + 1;
    FavNode* stop = next < siblings.size() ? siblings[next].get() : nullptr;
    return DragTreeFolder(source, newParent, move, stop);
}

bool FavoritesStore::DragTreeLink(FavNode* source, FavNode* target, bool move) {
    if (source == nullptr || target == nullptr || source->IsContainer()) {
        return false;
    }
    FavNode* newParent = NewParentFor(target);
    if (newParent == nullptr) {
        return false;
    }
    // A copy appends a new link with a new id and the same value and check state; a move keeps the
    // node and its id.
    if (!move) {
        return AddFavFav(newParent, source->caption, GetUrlFromCollection(source->id), false,
                         source->stateImage) != nullptr;
    }
    MoveNode(*source, newParent, false);
    return true;
}

bool FavoritesStore::DragTreeFolder(FavNode* source, FavNode* newParent, bool move,
                                    FavNode* stopNode) {
    if (source == nullptr || newParent == nullptr || !newParent->IsContainer() ||
        source->siblings == nullptr) {
        return false;
    }
    // The run is fixed before anything changes: a move appends to the new parent, which
    // may be the run's own parent, and the walk must not meet the nodes it placed.
    const FavNodeList& siblings = *source->siblings;
    std::vector<FavNode*> run;
    // A null stop counts as reached at once, so the run takes every following sibling. Example:
    // with siblings A, B, C, D, source B and stop D, the run is B, C. With stop A, the stop is
    // never met, so the call fails with no change.
    bool reachedStop = stopNode == nullptr;
    for (std::size_t i = source->Index(); i < siblings.size(); ++i) {
        if (siblings[i].get() == stopNode) {
            reachedStop = true;
            break;
        }
        run.push_back(siblings[i].get());
    }
    if (!reachedStop) {
        return false;
    }
    // A node cannot go inside itself: the walk would never end, and a move would cut the
    // subtree off the tree.
    for (const FavNode* node : run) {
        if (IsInside(newParent, node)) {
            return false;
        }
    }
    // On a move, each node is appended to the new parent in run order, so the run keeps its order
    // there.
    for (FavNode* node : run) {
        if (move) {
            MoveNode(*node, newParent, true);
        } else if (!CopySubtree(*node, newParent)) {
            return false;
        }
    }
    return true;
}

}  // namespace vz

#include "favorites/FavoritesStore.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <system_error>

#include "core/TextCodec.h"
#include "core/TextFiles.h"
#include "core/VbError.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr char kFieldSeparator = '|';
constexpr std::size_t kFieldCount = 7;
// The classic runtime's "Path/File access error".
constexpr long kErrPathFileAccess = 75;

constexpr bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// U+0080 to U+009F, the second set of control characters, is C2 80 to C2 9F in UTF-8.
bool IsC1ControlAt(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

// The bytes that may need cleaning: the two separators, the control characters and the
// lead byte of the second set of control characters. A table keeps the scan of every
// caption and value of a large file quick.
constexpr std::array<bool, 256> kSuspectBytes = [] {
    std::array<bool, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = IsControl(static_cast<unsigned char>(b)) || b == '|' || b == '\\' || b == 0xC2;
    }
    return table;
}();

bool NeedsCleaning(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (kSuspectBytes[b] && (b != 0xC2 || IsC1ControlAt(text, i))) {
            return true;
        }
    }
    return false;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The replacements of one kind of text; an empty replacement drops the character.
struct Cleaning {
    std::string_view bar;
    std::string_view backslash;
    std::string_view control;
};
constexpr Cleaning kCaptionCleaning{"\xC2\xA6", "/", " "};
constexpr Cleaning kValueCleaning{"%7C", "%5C", ""};

// Replaces or drops the characters the file cannot carry. Text read from the favorites file
// is known to be UTF-8 already (ReadTextFile decodes it), which spares a second check.
std::string CleanText(std::string_view raw, const Cleaning& how, bool knownUtf8) {
    // Text from outside may be in the Windows code page (a file name copied from a Windows
    // disk): stored as it is, one such byte would make the whole saved file read back as
    // Windows-1252 and garble every other non-ASCII caption.
    std::string text =
        knownUtf8 || IsAscii(raw) || IsValidUtf8(raw) ? std::string(raw) : DecodeWindows1252(raw);
    if (!NeedsCleaning(text)) {
        return text;
    }
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '|') {
            out += how.bar;
        } else if (c == '\\') {
            out += how.backslash;
        } else if (IsControl(static_cast<unsigned char>(c))) {
            out += how.control;
        } else if (IsC1ControlAt(text, i)) {
            out += how.control;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// An image or state field. Plain small numbers, which is what the program writes, are read
// directly; everything else goes through the classic conversion with its rules and errors.
int ReadImageField(std::string_view field) {
    if (!field.empty() && field.size() <= 4 &&
        std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int value = 0;
        std::from_chars(field.data(), field.data() + field.size(), value);
        return value;
    }
    return CInt(std::string(field));
}

// Splits a line into its seven fields; a line with more keeps only the first seven.
// Returns the number of fields found, at most seven.
std::size_t SplitFields(std::string_view line, std::string_view (&fields)[kFieldCount]) {
    std::size_t count = 0;
    while (count < kFieldCount) {
        const std::size_t bar = line.find(kFieldSeparator);
        fields[count++] = line.substr(0, bar);
        if (bar == std::string_view::npos) {
            break;
        }
        line.remove_prefix(bar + 1);
    }
    return count;
}

void AppendNumber(std::string& out, int value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t end = text.find(kLineBreak);
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return lines;
        }
        text.remove_prefix(end + kLineBreak.size());
    }
}

// ReadTextFile gives the empty text both for a file that holds nothing (or only line
// breaks) and for one it could not read. Only the first may be taken as an empty store;
// the second must be kept as it is.
bool HoldsNothingReadable(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    char c = 0;
    while (in.get(c)) {
        if (c != '\r' && c != '\n') {
            return false;
        }
    }
    return !in.bad();
}

std::string CaseFold(std::string_view text) {
    gchar* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    std::string result(folded);
    g_free(folded);
    return result;
}

bool HasPrefixIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Gathers the text of a save. The paged builder holds a limited number of characters; a
// store whose text does not fit goes on in a plain string, so that the file is always
// written whole and never cut at the builder's end.
class FavTextGatherer {
  public:
    FavTextGatherer(cFastCat& buffer, std::size_t expectedLines)
        : buffer_(buffer), expectedLines_(expectedLines) {
        buffer_.Clear();
    }
    ~FavTextGatherer() { buffer_.Clear(); }
    FavTextGatherer(const FavTextGatherer&) = delete;
    FavTextGatherer& operator=(const FavTextGatherer&) = delete;

    void Append(std::string_view text) {
        ++lines_;
        if (!spilled_) {
            try {
                buffer_.Append(text);
                return;
            } catch (const VbError& e) {
                if (e.number != kErrSubscript) {
                    throw;
                }
            }
            // The builder refused the text whole and holds what it held before. The string
            // gets room for the whole text at the length of the lines so far, so that a
            // large store is not copied again and again as the string grows.
            const std::string gathered = buffer_.Value();
            const double perLine =
                static_cast<double>(gathered.size() + text.size()) / static_cast<double>(lines_);
            overflow_.reserve(static_cast<std::size_t>(
                perLine * static_cast<double>(std::max(expectedLines_, lines_)) * 1.1));
            overflow_.append(gathered);
            buffer_.Clear();
            spilled_ = true;
        }
        overflow_.append(text);
    }

    std::string Take() { return spilled_ ? std::move(overflow_) : buffer_.Value(); }

  private:
    cFastCat& buffer_;
    std::size_t expectedLines_;
    std::size_t lines_ = 0;
    std::string overflow_;
    bool spilled_ = false;
};

namespace {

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
    for (const auto& child : node.children) {
        item.items.push_back(MenuItemFor(*child, fileOrder));
    }
    return item;
}

void IndexSubmenus(const std::vector<FavMenuItem>& items,
                   std::unordered_map<int, const FavMenuItem*>& index) {
    for (const FavMenuItem& item : items) {
        if (item.submenu) {
            index[item.nodeId] = &item;
            IndexSubmenus(item.items, index);
        }
    }
}

bool IsInside(const FavNode* node, const FavNode* ancestor) {
    for (; node != nullptr; node = node->parent) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

FavNode* NewParentFor(FavNode* target) {
    return target->IsContainer() ? target : target->parent;
}

}  // namespace

// ---- Text cleaning and shortcut files -------------------------------------------------

// Captions keep their look: "|" becomes the broken bar and "\" a slash, and a control
// character a space, so that a page title stays readable in the menu.
std::string CleanFavoriteCaption(const std::string& text) {
    return CleanText(text, kCaptionCleaning, false);
}

// Values are mostly addresses, whose meaning a visible substitute would change; the
// percent-encoded form keeps the character in the way an address may carry it.
std::string CleanFavoriteValue(const std::string& text) {
    return CleanText(text, kValueCleaning, false);
}

std::string ShortcutUrl(const std::string& fileText) {
    std::string_view rest = fileText;
    // Shortcut files come with CR LF; one written on this system may have bare LF ends,
    // which read the same here because the CR is taken off each line.
    for (;;) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (HasPrefixIgnoringCase(line, "url=")) {
            return std::string(line.substr(4));
        }
        if (end == std::string_view::npos) {
            return {};
        }
        rest.remove_prefix(end + 1);
    }
}

std::string ShortcutCaption(const std::string& fileName) {
    const std::size_t dot = fileName.find('.');
    return dot == std::string::npos ? std::string() : fileName.substr(0, dot);
}

// ---- Nodes ---------------------------------------------------------------------------------

std::size_t FavNode::Index() const {
    if (siblings == nullptr) {
        return 0;
    }
    const FavNodeList& list = *siblings;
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

FavoritesStore::IdSlot* FavoritesStore::FindSlot(int id) {
    if (id < kFirstFavoritesId) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(id - kFirstFavoritesId);
    return index < slots_.size() ? &slots_[index] : nullptr;
}

const FavoritesStore::IdSlot* FavoritesStore::FindSlot(int id) const {
    return const_cast<FavoritesStore*>(this)->FindSlot(id);
}

// Only for ids the counter has given out, so the array never outgrows the counter.
FavoritesStore::IdSlot& FavoritesStore::SlotOf(int id) {
    const auto index = static_cast<std::size_t>(id - kFirstFavoritesId);
    if (index >= slots_.size()) {
        slots_.resize(index + 1);
    }
    return slots_[index];
}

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
    IdSlot& slot = SlotOf(id);
    slot.hasValue = true;
    slot.value = std::move(value);
}

FavNode* FavoritesStore::Insert(FavNode* parent, std::unique_ptr<FavNode> node, bool first) {
    ++nodeCount_;
    return Place(parent, std::move(node), first);
}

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
    --nodeCount_;
    if (IdSlot* slot = FindSlot(node.id); slot != nullptr && slot->node == &node) {
        slot->node = nullptr;
    }
    for (const auto& child : node.children) {
        Unindex(*child);
    }
}

void FavoritesStore::NotifyInsertedChildren(const FavNode& node) {
    for (const auto& child : node.children) {
        observer_->OnInserted(*child);
        NotifyInsertedChildren(*child);
    }
}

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

// ---- Adding and changing ---------------------------------------------------------------

FavNode* FavoritesStore::AddFavCategory(const std::string& sCaption,
                                        const std::string& sDescription, bool RefreshFavMenu,
                                        int /*lStateImg*/) {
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
    return otherValues_.emplace(lID, std::move(value)).second;
}

std::string FavoritesStore::GetUrlFromCollection(int MenuID) const {
    if (MenuID < 1) {
        return {};
    }
    return ValueOf(MenuID);
}

void FavoritesStore::RemoveFromUrlCollection(int lID) {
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
    Unindex(*gone);
}

void FavoritesStore::Clear() {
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

// ---- Check propagation -------------------------------------------------------------------

void FavoritesStore::CheckUncheckNodes(FavNode* lNode, int lNewCheckState) {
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

// ---- Menu ------------------------------------------------------------------------------------

void FavoritesStore::CreateFormTopLevelFavMenu(bool keepIds) {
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

void FavoritesStore::BuildMenu(bool fileOrder) {
    menu_.reserve(menu_.size() + roots_.size());
    for (const auto& node : roots_) {
        menu_.push_back(MenuItemFor(*node, fileOrder));
    }
    // The menu does not change until it is rebuilt, so pointers into it stay valid.
    submenus_.clear();
    IndexSubmenus(menu_, submenus_);
}

void FavoritesStore::ReloadTopLevelFavMenu() {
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
    return firstFavId_ > 0 && commandId >= firstFavId_ && commandId <= itemCounter_;
}

bool FavoritesStore::DoesQuickLinkBtnExists(int lBtnCommandID) const {
    return quickLinks_ != nullptr && quickLinks_->ButtonCount() > 0 &&
           quickLinks_->HasButton(lBtnCommandID);
}

// ---- The file ------------------------------------------------------------------------------

// What a load keeps while it reads: for each depth of the current line's ancestry, the
// last node read at that depth.
struct FavoritesStore::LoadState {
    std::vector<FavNode*> lastAtDepth;
};

FavLoadResult FavoritesStore::LoadFavFromFile(const std::string& path) {
    FavLoadResult result;
    Clear();
    unreadableFile_.clear();
    CreateFormTopLevelFavMenu(false);

    std::string text;
    if (!path.empty() && FileExists(path)) {
        result.fileFound = true;
        text = ReadTextFile(path);
        if (text.empty() && !HoldsNothingReadable(path)) {
            // The favorites are still in that file; an empty store saved over it would
            // lose them. The run goes on without favorites and leaves the file alone.
            unreadableFile_ = path;
            result.errorNumber = kErrPathFileAccess;
            result.errorDescription = "Path/File access error";
        }
    }

    // Every line is about one node; room for all of them at once spares the id index and
    // the collection their step-by-step growth.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    slots_.reserve(lines);

    LoadState state;
    std::string_view rest = text;
    std::size_t lineNumber = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find(kLineBreak);
        const std::string_view line = rest.substr(0, end);
        ++lineNumber;
        try {
            if (ReadLine(line, state)) {
                ++result.nodesRead;
            }
        } catch (const VbError& e) {
            result.stoppedAtLine = lineNumber;
            result.errorNumber = e.number;
            result.errorDescription = e.description;
            // The rest of the file is kept as it stands and written back by every save,
            // so that a line the program cannot read is repaired by hand, not lost.
            unread_ = SplitLines(rest);
            break;
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + kLineBreak.size());
    }

    BuildMenu(true);
    if (onMenuRebuilt_) {
        onMenuRebuilt_();
    }
    return result;
}

bool FavoritesStore::ReadLine(std::string_view line, LoadState& state) {
    const std::size_t tabs = line.find_first_not_of('\t');
    if (tabs == std::string_view::npos) {
        return false;
    }
    const std::string_view body = line.substr(tabs);
    if (body.find(kFieldSeparator) == std::string_view::npos) {
        return false;
    }
    std::string_view fields[kFieldCount];
    if (SplitFields(body, fields) < kFieldCount) {
        RaiseSubscriptOutOfRange();
    }
    // Converted before the line takes an id: a line that fails here uses up nothing.
    const int image = ReadImageField(fields[1]);
    const int selectedImage = ReadImageField(fields[2]);
    const int stateImage = ReadImageField(fields[3]);

    const std::size_t depth = tabs + 1;
    std::vector<FavNode*>& last = state.lastAtDepth;
    // Nodes read deeper than this line are closed: no later line may land in them.
    last.resize(depth, nullptr);
    // The parent is the last node read at the nearest shallower depth that is a container.
    // In a well-formed file that is the node one level up; a line nested deeper than the
    // lines before it, or below a link, still finds a home instead of being lost.
    FavNode* parent = nullptr;
    for (std::size_t d = depth - 1; d-- > 0;) {
        if (last[d] != nullptr && last[d]->IsContainer()) {
            parent = last[d];
            break;
        }
    }

    auto node = std::make_unique<FavNode>();
    node->id = NextId();
    node->caption = CleanText(fields[0], kCaptionCleaning, true);
    node->stateImage = stateImage;
    std::string value = CleanText(fields[5], kValueCleaning, true);
    const bool quickLink = !fields[6].empty();
    bool first = false;
    if (parent == nullptr) {
        // A top-level node is a category whatever image it was saved with.
        const bool keepImages = depth == 1 && image <= kImgCategory;
        node->image = keepImages ? image : kImgCategory;
        node->selectedImage = keepImages ? selectedImage : kImgCategory;
        node->bold = true;
    } else {
        node->image = image;
        node->selectedImage = selectedImage;
        first = node->IsContainer();
        if (!first && stateImage == kStateChecked) {
            autoStart_.push_back(value);
        }
    }
    SetValue(node->id, std::move(value));
    FavNode* added = Insert(parent, std::move(node), first);
    if (quickLink && quickLinks_ != nullptr) {
        if (added->IsContainer()) {
            quickLinks_->AddContainerButton(added->id, added->caption);
        } else {
            quickLinks_->AddLinkButton(added->id, added->caption);
        }
    }
    last[depth - 1] = added;
    return true;
}

// Writes a node's line and then its subtree's lines. The level count of a line is the
// number of "\" in the node's full path; since no caption holds a "\", that is the node's
// depth below the top level, which the walk carries instead of building every path.
void FavoritesStore::AppendLines(FavTextGatherer& out, std::string& line, const FavNode& node,
                                 std::size_t depth) const {
    line.assign(depth, '\t');
    line += node.caption;
    line += kFieldSeparator;
    AppendNumber(line, node.image);
    line += kFieldSeparator;
    AppendNumber(line, node.selectedImage);
    line += kFieldSeparator;
    AppendNumber(line, node.stateImage);
    line += kFieldSeparator;
    AppendNumber(line, node.id);
    line += kFieldSeparator;
    if (node.id > 0) {
        line += ValueOf(node.id);
    }
    line += kFieldSeparator;
    if (DoesQuickLinkBtnExists(node.id)) {
        line += '1';
    }
    line += kLineBreak;
    out.Append(line);
    for (const auto& child : node.children) {
        AppendLines(out, line, *child, depth + 1);
    }
}

std::string FavoritesStore::FavFileText(FavNode* hStartup) const {
    FavTextGatherer out(saveBuffer_, NodeCount() + unread_.size());
    std::string line;
    const FavNode* start = hStartup != nullptr ? hStartup : FirstTopLevel();
    if (start != nullptr && start->siblings != nullptr) {
        std::size_t depth = 0;
        for (const FavNode* up = start->parent; up != nullptr; up = up->parent) {
            ++depth;
        }
        const FavNodeList& siblings = *start->siblings;
        for (std::size_t i = start->Index(); i < siblings.size(); ++i) {
            AppendLines(out, line, *siblings[i], depth);
        }
    }
    for (const std::string& unread : unread_) {
        line.assign(unread);
        line += kLineBreak;
        out.Append(line);
    }
    return out.Take();
}

void FavoritesStore::SaveFavToFile(const std::string& sFilename, FavNode* hStartup) {
    if (sFilename.empty() || sFilename == unreadableFile_) {
        return;
    }
    // An empty text is not written, so an emptied store leaves the old file in place. This
    // is what WriteTextFile does without a line break, minus its copy of a text that may be
    // many megabytes long.
    const std::string text = FavFileText(hStartup);
    if (!text.empty()) {
        AtomicWriteFile(sFilename, text);
    }
}

// ---- Drag and drop ----------------------------------------------------------------------------

void FavoritesStore::MoveNode(FavNode& node, FavNode* newParent, bool folderMove) {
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
    if (observer_ != nullptr) {
        NotifyInsertedChildren(*moved);
    }
}

bool FavoritesStore::CopySubtree(const FavNode& source, FavNode* newParent) {
    const std::string value = GetUrlFromCollection(source.id);
    FavNode* copy = source.IsContainer()
                        ? AddFavFolder(newParent, source.caption, value, false, source.stateImage)
                        : AddFavFav(newParent, source.caption, value, false, source.stateImage);
    if (copy == nullptr) {
        return false;
    }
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
    for (FavNode* node : run) {
        if (move) {
            MoveNode(*node, newParent, true);
        } else if (!CopySubtree(*node, newParent)) {
            return false;
        }
    }
    return true;
}

// ---- Import -----------------------------------------------------------------------------------

long FavoritesStore::ImportIEFavoritesFromPath(const std::string& path, FavNode* parent) {
    if (path.empty() || parent == nullptr || !parent->IsContainer()) {
        return 0;
    }
    return ImportFolder(fs::path(path), parent);
}

long FavoritesStore::ImportFolder(const fs::path& folder, FavNode* parent) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return 0;
    }
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        entries.push_back(*it);
    }
    // The file system's own order differs between file systems and runs; name order gives
    // every import of the same folder the same tree.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path().filename() < b.path().filename();
              });

    long count = 0;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // A link to a folder is not followed: one that points back up would never end.
        if (!entry.is_symlink(ec) && entry.is_directory(ec)) {
            if (FavNode* sub = AddFavFolder(parent, name, name, false, kStateUnchecked)) {
                count += ImportFolder(entry.path(), sub);
            }
            continue;
        }
        // Only ordinary files of a shortcut's size are read: a device or a pipe could block
        // the window for good, and a huge file is no shortcut.
        if (!entry.is_regular_file(ec) || entry.file_size(ec) > kMaxShortcutFileBytes || ec) {
            continue;
        }
        const std::string url = ShortcutUrl(ReadTextFile(entry.path().string()));
        if (!url.empty() &&
            AddFavFav(parent, ShortcutCaption(name), url, false, kStateUnchecked) != nullptr) {
            ++count;
        }
    }
    return count;
}

}  // namespace vz

#include "favorites/FavoritesStore.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <system_error>

#include "core/TextCodec.h"
#include "core/TextFiles.h"
#include "core/VbError.h"

// The favorites file: reading it into the store, writing the store back, and the cleaning
// that keeps text from outside fit for the file's format.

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

// ---- Text cleaning ----------------------------------------------------------------------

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

// ---- The file ---------------------------------------------------------------------------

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
}  // namespace vz

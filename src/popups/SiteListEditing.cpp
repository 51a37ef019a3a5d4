#include "popups/SiteListEditing.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "core/VbError.h"

namespace vz {

namespace {

// The selection as increasing positions inside a list of the given size, each once.
std::vector<int> Positions(const std::vector<int>& selected, std::size_t size) {
    std::vector<int> positions;
    for (int index : selected) {
        if (index >= 0 && static_cast<std::size_t>(index) < size) {
            positions.push_back(index);
        }
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

// A dragged part names a position only when it is written with decimal digits alone;
// anything else did not come from a drag between the lists.
std::size_t ParsePosition(std::string_view part) {
    if (part.empty() || part.size() > 9 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        RaiseTypeMismatch();
    }
    std::size_t value = 0;
    for (char c : part) {
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

}  // namespace

bool AddEntry(SiteList& list, const std::string& text) {
    if (text.empty() || FindSite(list, text) >= 0) {
        return false;
    }
    list.push_back(text);
    return true;
}

void RemoveSelected(SiteList& list, const std::vector<int>& selected) {
    list.RemoveAt(Positions(selected, list.size()));
}

void CopySelected(const SiteList& from, const std::vector<int>& selected, SiteList& to) {
    // The source and the target may be the same list; copy the entries out first so that
    // appending cannot invalidate them.
    std::vector<std::string> entries;
    for (int index : Positions(selected, from.size())) {
        entries.push_back(from[static_cast<std::size_t>(index)]);
    }
    for (const std::string& entry : entries) {
        AddEntry(to, entry);
    }
}

std::string DragText(const std::vector<int>& selected) {
    std::vector<int> positions = selected;
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::string text;
    for (int index : positions) {
        if (index < 0) {
            continue;
        }
        if (!text.empty()) {
            text += '|';
        }
        text += std::to_string(index);
    }
    return text;
}

void DropText(const std::string& text, const SiteList& other, SiteList& target) {
    if (text.empty()) {
        return;
    }
    std::string_view rest = text;
    while (true) {
        const std::size_t bar = rest.find('|');
        const std::size_t position = ParsePosition(rest.substr(0, bar));
        if (position >= other.size()) {
            RaiseSubscriptOutOfRange();
        }
        // Copied, because other and target may be the same list.
        const std::string entry = other[position];
        AddEntry(target, entry);
        if (bar == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(bar + 1);
    }
}

}  // namespace vz

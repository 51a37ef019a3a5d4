#pragma once

// What the favorites tests share: file texts, the tree and the menu written out as short
// strings, a quick-link bar that records its buttons, and an observer that mirrors the tree.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "favorites/FavoritesStore.h"

namespace vz {

using Lines = std::vector<std::string>;

// The file text of the lines, each ended by CR LF.
inline std::string FileText(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// "caption:id" per node, children in brackets: the tree at a glance.
inline std::string Render(const FavNodeList& list) {
    std::string out;
    for (const auto& node : list) {
        if (!out.empty()) {
            out += ",";
        }
        out += node->caption + ":" + std::to_string(node->id);
        if (!node->children.empty()) {
            out += "[" + Render(node->children) + "]";
        }
    }
    return out;
}

// The favorites entries of a menu (the fixed ones left out): "caption#node[...]" for a
// submenu, "caption=command" for a link.
inline std::string RenderMenu(const std::vector<FavMenuItem>& items, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < items.size(); ++i) {
        const FavMenuItem& item = items[i];
        if (!out.empty()) {
            out += ",";
        }
        if (item.submenu) {
            out += item.caption + "#" + std::to_string(item.nodeId) + "[" + RenderMenu(item.items) +
                   "]";
        } else {
            out += item.caption + "=" + std::to_string(item.commandId);
        }
    }
    return out;
}

inline std::string RenderFavorites(const FavoritesStore& store) {
    return RenderMenu(store.Menu(), 3);
}

class FakeQuickLinkBar : public QuickLinkBar {
  public:
    struct Button {
        int id;
        std::string caption;
        bool container;
        bool operator==(const Button&) const = default;
    };

    bool HasButton(int commandId) const override {
        return std::any_of(buttons.begin(), buttons.end(),
                           [commandId](const Button& b) { return b.id == commandId; });
    }
    int ButtonCount() const override { return static_cast<int>(buttons.size()); }
    void AddLinkButton(int nodeId, const std::string& caption) override {
        buttons.push_back({nodeId, caption, false});
    }
    void AddContainerButton(int nodeId, const std::string& caption) override {
        buttons.push_back({nodeId, caption, true});
    }
    void RemoveButton(int commandId) override {
        std::erase_if(buttons, [commandId](const Button& b) { return b.id == commandId; });
    }
    bool QuickLinkVisible() override { return !buttons.empty(); }

    std::vector<Button> buttons;
};

// Mirrors the store from its notifications alone, as a tree view does, placing each new
// node at the position the node reports. A test compares the mirror with the store.
class MirrorObserver : public FavTreeObserver {
  public:
    struct Item {
        const FavNode* node;
        std::string caption;
        int state;
        std::vector<std::unique_ptr<Item>> children;
        Item* parent;
    };

    void OnInserted(const FavNode& node) override {
        ASSERT_EQ(items_.count(&node), 0u) << "inserted twice: " << node.caption;
        Item* parent = nullptr;
        if (node.parent != nullptr) {
            ASSERT_EQ(items_.count(node.parent), 1u) << "parent unknown: " << node.caption;
            parent = items_[node.parent];
        }
        auto& list = parent ? parent->children : roots_;
        ASSERT_LE(node.Index(), list.size()) << node.caption;
        auto item = std::make_unique<Item>(Item{&node, node.caption, node.stateImage, {}, parent});
        items_[&node] = item.get();
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(node.Index()), std::move(item));
    }
    void OnRemoving(const FavNode& node) override {
        ASSERT_EQ(items_.count(&node), 1u) << "removing an unknown node: " << node.caption;
        Item* item = items_[&node];
        Forget(*item);
        auto& list = item->parent ? item->parent->children : roots_;
        std::erase_if(list, [item](const auto& i) { return i.get() == item; });
    }
    void OnChanged(const FavNode& node) override {
        ASSERT_EQ(items_.count(&node), 1u) << "changing an unknown node: " << node.caption;
        items_[&node]->caption = node.caption;
        items_[&node]->state = node.stateImage;
    }
    void OnCleared() override {
        roots_.clear();
        items_.clear();
    }

    std::string Render() const { return RenderItems(roots_); }

    // The store's tree in the mirror's notation.
    static std::string RenderStore(const FavNodeList& list) {
        std::string out;
        for (const auto& node : list) {
            out += "(" + node->caption + " " + std::to_string(node->stateImage) + " " +
                   RenderStore(node->children) + ")";
        }
        return out;
    }

  private:
    void Forget(const Item& item) {
        items_.erase(item.node);
        for (const auto& child : item.children) {
            Forget(*child);
        }
    }
    static std::string RenderItems(const std::vector<std::unique_ptr<Item>>& list) {
        std::string out;
        for (const auto& item : list) {
            out += "(" + item->caption + " " + std::to_string(item->state) + " " +
                   RenderItems(item->children) + ")";
        }
        return out;
    }

    std::vector<std::unique_ptr<Item>> roots_;
    std::unordered_map<const FavNode*, Item*> items_;
};

// A scratch folder with the path of a favorites file in it.
class FavoritesFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vz-favorites-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        favFile_ = (dir_ / "Fav.txt").string();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::all, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir_;
    std::string favFile_;
};

}  // namespace vz

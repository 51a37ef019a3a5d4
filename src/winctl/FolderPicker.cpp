/*
 * Runs a modal folder chooser over a tree of folders. The rules' paths are first resolved to real
 * paths and roots nested in other roots are dropped; FolderTree then lists the roots, giving each
 * row a placeholder child so it can be expanded. Expanding a row calls Fill, which replaces the
 * placeholder with the resolved subfolders that OfferFolder lists. OK works only on a row marked
 * choosable. While the process-wide answer queue is non-empty, it replaces the dialog.
 */
#include "winctl/FolderPicker.h"

#include <glib.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>

#include "core/DataPaths.h"
#include "winctl/DialogSupport.h"

namespace vz::winctl {

namespace fs = std::filesystem;

namespace {

struct Seam {
    // nullopt stands for Cancel; answers are used first in, first out.
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> shown;
};

Seam& GetSeam() {
    // One seam per process, shared by every call and emptied only by ResetFolderPickerSeam.
    static Seam seam;
    return seam;
}

// The path with its links followed, or "" when it cannot be resolved.
std::string Resolved(const fs::path& path) {
    std::error_code ec;
    // canonical needs the path to exist, so a missing path or a broken link resolves to "" and
    // ResolvedAll drops it.
    fs::path resolved = fs::canonical(path, ec);
    return ec ? std::string() : resolved.string();
}

std::vector<std::string> ResolvedAll(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& p : paths) {
        if (std::string r = Resolved(p); !r.empty()) {
            out.push_back(r);
        }
    }
    return out;
}

// Roots that lie inside another root would be listed twice.
std::vector<std::string> OutermostRoots(std::vector<std::string> roots) {
    std::vector<std::string> kept;
    for (const std::string& root : roots) {
        // A root is dropped when IsPathWithin(root, other) holds for any different root. An exact
        // duplicate does not count as lying inside itself, and the check on kept keeps a single
        // copy of it.
        const bool inside = std::any_of(roots.begin(), roots.end(), [&](const std::string& other) {
            return other != root && IsPathWithin(root, other);
        });
        if (!inside && std::find(kept.begin(), kept.end(), root) == kept.end()) {
            kept.push_back(root);
        }
    }
    return kept;
}

class FolderColumns : public Gtk::TreeModelColumnRecord {
  public:
    // The order of add sets the column numbers (name 0, path 1, choosable 2, filled 3); path must
    // stay second to match kFolderPickerPathColumn.
    FolderColumns() {
        add(name);
        add(path);
        add(choosable);
        add(filled);
    }
    Gtk::TreeModelColumn<Glib::ustring> name;
    Gtk::TreeModelColumn<std::string> path;  // column kFolderPickerPathColumn
    Gtk::TreeModelColumn<bool> choosable;
    Gtk::TreeModelColumn<bool> filled;  // its subfolders have been listed
};

// The tree of folders, filled one level at a time as folders are opened.
class FolderTree {
  public:
    explicit FolderTree(FolderPickerRules rules)
        : rules_(std::move(rules)), store_(Gtk::TreeStore::create(columns_)) {}

    const FolderColumns& Columns() const { return columns_; }
    Glib::RefPtr<Gtk::TreeStore> Store() const { return store_; }

    void AddRoots() {
        for (const std::string& root : rules_.roots) {
            // A root is judged and shown by its own full path, since it has no parent to be named
            // within.
            const FolderOffer offer = OfferFolder(rules_, root, root);
            if (offer != FolderOffer::kNotListed) {
                AddRow(store_->append(), DisplayName(root), root, offer);
            }
        }
    }

    // Lists the subfolders of the row, once.
    void Fill(const Gtk::TreeModel::iterator& row) {
        // The flag is set before listing, so a folder is read only once even if it is closed and
        // opened again; a folder that can't be read is left with no children.
        if ((*row)[columns_.filled]) {
            return;
        }
        (*row)[columns_.filled] = true;
        // The placeholder that gave the row its expander goes.
        while (!row->children().empty()) {
            store_->erase(row->children().begin());
        }
        const std::string folder = (*row)[columns_.path];
        std::vector<std::pair<std::string, std::string>> found;  // name, resolved path
        std::error_code ec;
        // With the error code and skip_permission_denied, an unreadable folder or a failed step
        // ends the listing instead of throwing.
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // Resolved before anything else: the rules judge where a link leads, not where
            // it stands.
            const std::string resolved = Resolved(it->path());
            std::error_code typeError;
            if (resolved.empty() || !fs::is_directory(resolved, typeError) ||
                OfferFolder(rules_, name, resolved) == FolderOffer::kNotListed) {
                continue;
            }
            found.emplace_back(name, resolved);
        }
        // Sorted by locale-aware collation of the shown names before any row is added, since the
        // store keeps insertion order.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return g_utf8_collate(DisplayName(a.first).c_str(), DisplayName(b.first).c_str()) < 0;
        });
        for (const auto& [name, resolved] : found) {
            // OfferFolder is asked again to set the choosable flag; entries it marks as not listed
            // were already filtered out.
            AddRow(store_->append(row->children()), DisplayName(name), resolved,
                   OfferFolder(rules_, name, resolved));
        }
    }

  private:
    void AddRow(const Gtk::TreeModel::iterator& row, const std::string& name,
                const std::string& path, FolderOffer offer) {
        (*row)[columns_.name] = name;
        (*row)[columns_.path] = path;
        (*row)[columns_.choosable] = offer == FolderOffer::kChoosable;
        (*row)[columns_.filled] = false;
        // An empty placeholder, so the folder can be opened; it is replaced by the real
        // subfolders (or by nothing) when it is.
        store_->append(row->children());
    }

    FolderPickerRules rules_;
    FolderColumns columns_;
    Glib::RefPtr<Gtk::TreeStore> store_;
};

std::optional<std::string> RunPicker(Gtk::Window* owner, const std::string& title,
                                     const FolderPickerRules& rules) {
    // The rules are resolved here as well, so callers may pass paths as written; only the roots
    // are filtered for nesting.
    FolderPickerRules resolved;
    resolved.roots = OutermostRoots(ResolvedAll(rules.roots));
    resolved.unselectable = ResolvedAll(rules.unselectable);
    resolved.excluded = ResolvedAll(rules.excluded);
    FolderTree tree(resolved);
    tree.AddRoots();

    Gtk::Dialog dialog(title, true);
    dialog.set_default_size(480, 480);
    PlaceDialog(dialog, owner);
    Gtk::TreeView view(tree.Store());
    view.set_name(kFolderPickerTree);
    view.set_headers_visible(false);
    // No type-ahead box either: nothing in the picker takes typed text.
    view.set_enable_search(false);
    view.append_column("Folder", tree.Columns().name);
    Gtk::ScrolledWindow scroller;
    scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller.set_shadow_type(Gtk::SHADOW_IN);
    scroller.set_vexpand(true);
    scroller.add(view);
    Gtk::Box* content = dialog.get_content_area();
    content->set_border_width(12);
    content->pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);

    Gtk::Button* cancel = dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    cancel->set_name(kFolderPickerCancel);
    Gtk::Button* ok = dialog.add_button("_OK", Gtk::RESPONSE_OK);
    ok->set_name(kFolderPickerOk);
    dialog.set_default_response(Gtk::RESPONSE_OK);
    // OK stays disabled until a choosable row is selected.
    ok->set_sensitive(false);

    // Connected before the default handler (the false argument), so the subfolders are in place
    // before the row opens; returning false lets the expansion go on.
    view.signal_test_expand_row().connect(
        [&tree](const Gtk::TreeModel::iterator& row, const Gtk::TreeModel::Path&) {
            tree.Fill(row);
            return false;  // let it open
        },
        false);
    // The lambdas capture locals by reference; they are only called while run() below is in
    // progress, inside this scope.
    auto selected = [&]() -> Gtk::TreeModel::iterator {
        return view.get_selection()->get_selected();
    };
    view.get_selection()->signal_changed().connect([&] {
        Gtk::TreeModel::iterator row = selected();
        ok->set_sensitive(row && (*row)[tree.Columns().choosable]);
    });

    dialog.show_all();
    view.grab_focus();
    dialog.present();
    // An OK response without a choosable row selected runs the dialog again; Cancel, closing the
    // window or any other response returns nothing.
    while (dialog.run() == Gtk::RESPONSE_OK) {
        Gtk::TreeModel::iterator row = selected();
        if (row && (*row)[tree.Columns().choosable]) {
            const std::string path = (*row)[tree.Columns().path];
            return path;
        }
    }
    return std::nullopt;
}

}  // namespace

FolderPickerRules DefaultFolderPickerRules() {
    FolderPickerRules rules;
    const std::string& app = Paths().appFolder;
    for (const char* root : {g_get_home_dir(), app.c_str(), "/media", "/run/media"}) {
        // Null or empty candidates are skipped, e.g. an empty application folder path.
        if (root && *root) {
            rules.roots.push_back(root);
        }
    }
    if (!app.empty()) {
        // The application folder is listed as a root and also put on the unselectable list.
        rules.unselectable.push_back(app);
    }
    if (!Paths().dataFolder.empty()) {
        rules.excluded.push_back(Paths().dataFolder);
    }
    // Resolving drops candidates that don't exist, e.g. /run/media on a system without it; when
    // RunPicker resolves these paths again, they stay unchanged.
    rules.roots = OutermostRoots(ResolvedAll(rules.roots));
    rules.unselectable = ResolvedAll(rules.unselectable);
    rules.excluded = ResolvedAll(rules.excluded);
    return rules;
}

std::optional<std::string> ShowFolderPicker(Gtk::Window* owner, const std::string& title) {
    return ShowFolderPicker(owner, title, DefaultFolderPickerRules());
}

std::optional<std::string> ShowFolderPicker(Gtk::Window* owner, const std::string& title,
                                            const FolderPickerRules& rules) {
    Seam& seam = GetSeam();
    // Queued answers take over before the rules are looked at, so the rules passed in are ignored
    // while answers remain.
    if (!seam.answers.empty()) {
        seam.shown.push_back(title);
        std::optional<std::string> answer = seam.answers.front();
        seam.answers.pop_front();
        return answer;
    }
    return RunPicker(owner, title, rules);
}

void QueueFolderPickerAnswer(std::optional<std::string> answer) {
    GetSeam().answers.push_back(std::move(answer));
}

const std::vector<std::string>& ShownFolderPickers() {
    return GetSeam().shown;
}

void ResetFolderPickerSeam() {
    GetSeam().answers.clear();
    GetSeam().shown.clear();
}

}  // namespace vz::winctl

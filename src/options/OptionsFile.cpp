/*
 * Keeps the options dialog's controls as a model, writes the model out as the options file text,
 * reads that text back, and turns the model into the option globals. Defaults builds the state of
 * a fresh dialog. SaveOptionsText writes one pipe-separated line per control, in model order.
 * ReadOptionsText looks up each line's control by name and index and applies the line's fields,
 * passing over whatever fails. FillGlobalFlags reads only check values and option selections, so
 * it works the same on the defaults or on a model just read. The two Add functions extend the item
 * lists that the save writes out.
 */
#include "options/OptionsFile.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

#include "core/VbError.h"
#include "core/cFastCat.h"
#include "core/modMain.h"

namespace vz {

namespace {

// Ends every saved line, and ReadOptionsText splits on the same pair, so a text whose lines end in
// a bare LF is read as one single line.
constexpr std::string_view kLineBreak = "\r\n";

// The extensions the picker offers on a fresh dialog. ".wmv" appears twice, and stays so:
// files written by earlier versions carry the same list.
const char* const kGlobalExtensions[] = {
    ".arj", ".exe", ".ice",  ".m1v", ".m3u", ".mid", ".midi", ".mov", ".mp2", ".mp2v", ".mp3",
    ".mpa", ".mpe", ".mpeg", ".mpg", ".pdf", ".rar", ".rmi",  ".sfv", ".snd", ".wax",  ".wm",
    ".wma", ".wmd", ".wmp",  ".wmv", ".wmv", ".wmx", ".wvx",  ".xlf", ".zip",
};

// Bits of the download-control flags, by the index of the check box that adds them.
constexpr std::uint32_t kDownloadBits[] = {
    0x10,        // Allow Image Download
    0x40,        // Allow Sound Download
    0x20,        // Allow Video Download
    0x80,        // No Script Execution
    0x100,       // No Java Applet Execution
    0x200,       // No ActiveX Control Execution
    0x400,       // No Download ActiveX Controls
    0x1000,      // No Download Frames
    0x8000,      // No Download Behavoirs
    0x40000000,  // No UI During Download
};

// Builds a control with the member defaults: value 0, not selected, no items, enabled.
OptionControl Make(ControlKind kind, std::string name, int index) {
    OptionControl c;
    c.kind = kind;
    c.name = std::move(name);
    c.index = index;
    return c;
}

OptionControl Check(std::string name, int index, int value) {
    OptionControl c = Make(ControlKind::Check, std::move(name), index);
    c.value = value;
    return c;
}

OptionControl Option(std::string name, int index, bool selected) {
    OptionControl c = Make(ControlKind::Option, std::move(name), index);
    c.selected = selected;
    return c;
}

// Splits at every occurrence and keeps empty pieces, so there is always one more piece than
// separators: "a|b|" gives "a", "b" and "", and an empty text gives one empty piece.
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// The words written for option selections and for the enabled field.
const char* BoolText(bool value) {
    return value ? "True" : "False";
}

// The control a line names; an unknown name or index is an error, as a missing control
// array element was.
OptionControl& Lookup(OptionsModel& model, const std::string& name, long index) {
    // Any negative index is looked up as -1, so it finds a control outside an array. The readers
    // call this under IgnoringErrors and return when control stays null.
    OptionControl* control = model.Find(name, index >= 0 ? static_cast<int>(index) : -1);
    if (!control) {
        RaiseSubscriptOutOfRange();
    }
    return *control;
}

// A check box accepts only its three states; anything else is refused and the box keeps
// its value.
int CheckBoxValue(const std::string& text) {
    // Example: "3" or "-1" raises error 380. ReadValueLine runs this under IgnoringErrors, so the
    // box keeps its old value.
    long value = CLng(text);
    if (value < 0 || value > 2) {
        throw VbError(380, "Invalid property value");
    }
    return static_cast<int>(value);
}

// Reads a Combo or List line, whose fields are kind, name, index, items and enabled. Unlike value
// lines, the index comes before the data.
void ReadListLine(OptionsModel& model, const std::vector<std::string>& fields) {
    OptionControl* control = nullptr;
    IgnoringErrors([&] { control = &Lookup(model, At(fields, 1), CLng(At(fields, 2))); });
    if (!control) {
        return;
    }
    IgnoringErrors([&] {
        const std::string& items = At(fields, 3);
        // An empty items field leaves the list as it was, and a list line that names a control of
        // another kind changes no items.
        if (items.empty() ||
            (control->kind != ControlKind::Combo && control->kind != ControlKind::List)) {
            return;
        }
        // Several entries are joined by ":"; a text with no ":" after its first character
        // is one entry, which is added to what the list already holds.
        if (items.find(':', 1) != std::string::npos) {
            // Example: ".zip:.rar" replaces the items with two entries. A single ".zip" is
            // appended instead, so reading one saved entry onto the defaults puts it after the
            // combo's 31 entries.
            control->items = Split(items, ":");
        } else {
            control->items.push_back(items);
        }
    });
    // Runs even when the items step failed or was skipped, so the enabled state applies to
    // whatever control the line names.
    IgnoringErrors([&] { control->enabled = CBool(At(fields, 4)); });
}

// Reads a Text, Check or Option line, whose fields are kind, name, value, index and enabled.
void ReadValueLine(OptionsModel& model, const std::vector<std::string>& fields) {
    OptionControl* control = nullptr;
    IgnoringErrors([&] { control = &Lookup(model, At(fields, 1), CLng(At(fields, 3))); });
    if (!control) {
        return;
    }
    const std::string& kind = fields[0];
    IgnoringErrors([&] {
        // The line's kind must match the control's kind. On a mismatch no value is set, but the
        // enabled step below still runs.
        if (kind == "Text" && control->kind == ControlKind::Text) {
            control->text = At(fields, 2);
        } else if (kind == "Check" && control->kind == ControlKind::Check) {
            control->value = CheckBoxValue(At(fields, 2));
        } else if (kind == "Option" && control->kind == ControlKind::Option) {
            // Goes through SetOption, so a True line deselects the rest of the group. A False line
            // clears only this button, which can leave the group with none selected.
            model.SetOption(control->name, control->index, CBool(At(fields, 2)));
        }
    });
    IgnoringErrors([&] { control->enabled = CBool(At(fields, 4)); });
}

}  // namespace

// Builds the controls in the order SaveOptionsText writes them, 53 in all. Each name and index
// pair appears once, so the first match Find returns is the only match.
OptionsModel OptionsModel::Defaults() {
    OptionsModel m;
    auto& c = m.controls_;

    // Context menu.
    for (int i = 0; i < 3; ++i) {
        c.push_back(Option("optCtxMnuAction", i, i == 0));
    }
    for (int i = 0; i < 7; ++i) {
        c.push_back(Check("chkCtxMnu", i, i < 5 ? 1 : 0));
    }
    // UI control.
    for (int i = 0; i < 8; ++i) {
        c.push_back(Check("chkUICtl", i, 1));
    }
    // Browser download control: the three "Allow" boxes are checked.
    for (int i = 0; i < 10; ++i) {
        c.push_back(Check("chkDLCtl", i, i < 3 ? 1 : 0));
    }
    // Accelerator keys: A, C, F, V, X and the three Alt keys are allowed.
    for (int i = 0; i < 3; ++i) {
        c.push_back(Option("optAccelKeys", i, i == 0));
    }
    constexpr int kAccelDefaults[14] = {1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < 14; ++i) {
        c.push_back(Check("chkAccelKeys", i, kAccelDefaults[i]));
    }
    // File download.
    c.push_back(Check("chkPromptDlComplete", -1, 0));
    c.push_back(Make(ControlKind::Text, "txtDownloadDir", -1));
    c.push_back(Option("optDownloadFileName", 0, true));
    c.push_back(Option("optDownloadFileName", 1, false));
    c.push_back(Check("chkAllowFileDownload", -1, 0));
    c.push_back(Check("chkDisallowedExts", -1, 0));
    // Starts empty and is filled by AddPickedFileType and AddFileTypeExtension.
    c.push_back(Make(ControlKind::List, "lisFileTypess", -1));
    OptionControl combo = Make(ControlKind::Combo, "comboGlobalExtList", -1);
    // Copies all 31 entries, the repeated ".wmv" included.
    combo.items.assign(std::begin(kGlobalExtensions), std::end(kGlobalExtensions));
    c.push_back(std::move(combo));
    return m;
}

OptionControl* OptionsModel::Find(std::string_view name, int index) {
    // A linear search that returns the first control with exactly this name and index.
    auto it = std::find_if(controls_.begin(), controls_.end(), [&](const OptionControl& c) {
        return c.name == name && c.index == index;
    });
    return it == controls_.end() ? nullptr : &*it;
}

const OptionControl* OptionsModel::Find(std::string_view name, int index) const {
    // Shares the lookup of the non-const overload, which only reads the controls.
    return const_cast<OptionsModel*>(this)->Find(name, index);
}

bool OptionsModel::Checked(std::string_view name, int index) const {
    return CheckValue(name, index) == 1;
}

int OptionsModel::CheckValue(std::string_view name, int index) const {
    const OptionControl* c = Find(name, index);
    // A control that exists but is not a check box also gives -1.
    return c && c->kind == ControlKind::Check ? c->value : -1;
}

int OptionsModel::SelectedOption(std::string_view groupName) const {
    for (const OptionControl& c : controls_) {
        // Returns the first selected button in model order; selecting a button through SetOption
        // clears the others of its group.
        if (c.kind == ControlKind::Option && c.name == groupName && c.selected) {
            return c.index;
        }
    }
    return -1;
}

void OptionsModel::SetOption(std::string_view name, int index, bool selected) {
    OptionControl* target = Find(name, index);
    if (!target || target->kind != ControlKind::Option) {
        return;
    }
    // Only a selection clears the group. Example: selecting optAccelKeys 2 clears 0 and 1, while
    // clearing 2 leaves 0 and 1 as they were.
    if (selected) {
        for (OptionControl& c : controls_) {
            if (c.kind == ControlKind::Option && c.name == name) {
                c.selected = false;
            }
        }
    }
    target->selected = selected;
}

std::string OptionsModel::Text(std::string_view name) const {
    const OptionControl* c = Find(name, -1);
    // Finds only a text box outside an array, since the lookup uses index -1.
    return c && c->kind == ControlKind::Text ? c->text : std::string();
}

std::string SaveOptionsText(const OptionsModel& model) {
    std::string file;
    // One buffer is reused for every line and cleared at the start of each.
    cFastCat line;
    for (const OptionControl& c : model.Controls()) {
        line.Clear();
        // Each piece is appended on its own so that one that does not fit costs only
        // itself, as the save runs with errors ignored statement by statement.
        auto add = [&line](std::string_view piece) { IgnoringErrors([&] { line.Append(piece); }); };
        // Example: the first UI box of the defaults is written as "Check|chkUICtl|1|0|True", with
        // the value before the index.
        const std::string index = std::to_string(c.index);
        switch (c.kind) {
            case ControlKind::Text:
                add("Text|");
                add(c.name);
                add("|");
                add(c.text);
                add("|");
                add(index);
                break;
            case ControlKind::Check:
                add("Check|");
                add(c.name);
                add("|");
                add(std::to_string(c.value));
                add("|");
                add(index);
                break;
            case ControlKind::Option:
                add("Option|");
                add(c.name);
                add("|");
                add(BoolText(c.selected));
                add("|");
                add(index);
                break;
            case ControlKind::Combo:
            case ControlKind::List: {
                // List lines put the index before the items, as in
                // "List|lisFileTypess|-1|.exe:.zip|True". An empty list writes an empty field,
                // which reading leaves alone.
                add(c.kind == ControlKind::Combo ? "Combo|" : "List|");
                add(c.name);
                add("|");
                add(index);
                add("|");
                for (std::size_t i = 0; i < c.items.size(); ++i) {
                    if (i > 0) {
                        add(":");
                    }
                    add(c.items[i]);
                }
                break;
            }
        }
        add("|");
        add(BoolText(c.enabled));
        file += line.Value();
        // Every line, the last one included, ends with CR LF. Splitting the file therefore yields
        // a trailing empty piece, which ReadOptionsText skips.
        file += kLineBreak;
    }
    return file;
}

void ReadOptionsText(OptionsModel& model, const std::string& text) {
    // An empty text leaves the model unchanged, and so does any line with no "|" or with a kind
    // this reader does not know.
    if (text.empty()) {
        return;
    }
    for (const std::string& line : Split(text, kLineBreak)) {
        if (line.empty() || line.find('|') == std::string::npos) {
            continue;
        }
        const std::vector<std::string> fields = Split(line, "|");
        // Split always returns at least one piece, so fields[0] exists.
        const std::string& kind = fields[0];
        if (kind == "Combo" || kind == "List") {
            ReadListLine(model, fields);
        } else if (kind == "Text" || kind == "Check" || kind == "Option") {
            ReadValueLine(model, fields);
        }
    }
}

// Starts from zero rather than from the struct's defaults, so every flag comes from the boxes
// alone. With the default model, uiFlags = 0x40000 + 0x4 + 0x80 = 0x40084 and downloadFlags = 0x10
// + 0x40 + 0x20 = 0x70. silent, htmlMessages and navigationErrors all end up true, which matches
// the initial values of OptionGlobals.
OptionGlobals FillGlobalFlags(const OptionsModel& model) {
    OptionGlobals g;
    g.uiFlags = 0;
    g.downloadFlags = 0;
    g.contextMenuMode = 0;
    g.silent = true;
    g.htmlMessages = false;
    g.navigationErrors = false;

    // A grey box is neither checked nor unchecked, so it sets no bit either way.
    auto ui = [&](int index) { return model.CheckValue("chkUICtl", index); };
    // Only an unchecked first box turns silence off; any other value keeps it on.
    if (ui(0) == 0) {
        g.silent = false;
    }
    g.uiFlags += 0x40000;  // themed
    if (ui(2) == 0) {
        g.uiFlags += 0x1;  // no text selection: the page behaves as a dialog
    }
    if (ui(3) == 1) {
        g.uiFlags += 0x4;  // no 3-D border
    }
    if (ui(4) == 0) {
        g.uiFlags += 0x8;  // no scroll bars
    }
    if (ui(5) == 1) {
        g.uiFlags += 0x80;  // flat scroll bars
    }
    if (ui(6) == 1) {
        g.htmlMessages = true;
    }
    if (ui(7) == 1) {
        g.navigationErrors = true;
    }
    // Each checked box adds its own distinct bit, so the sum equals a bitwise OR. A grey or
    // missing box adds nothing.
    for (int i = 0; i < static_cast<int>(std::size(kDownloadBits)); ++i) {
        if (model.CheckValue("chkDLCtl", i) == 1) {
            g.downloadFlags += kDownloadBits[i];
        }
    }

    auto selected = [&](int index) {
        const OptionControl* c = model.Find("optCtxMnuAction", index);
        return c && c->selected;
    };
    // The first selected of the three buttons wins; with none selected, the mode stays 0.
    if (selected(0)) {
        g.contextMenuMode = 0;
    } else if (selected(1)) {
        g.contextMenuMode = 1;
    } else if (selected(2)) {
        g.contextMenuMode = 2;
    }
    return g;
}

std::string DefaultDownloadFolderFor(const char* desktopFolder, const std::string& appFolder) {
    std::string folder;
    // A null or empty desktop folder falls back to the application folder.
    if (!desktopFolder || !*desktopFolder) {
        folder = appFolder;
    } else {
        folder = desktopFolder;
    }
    // Adds a slash only when one is missing: "/home/u/Desktop" and "/home/u/Desktop/" both give
    // "/home/u/Desktop/DeraDavidar-FileDl", and an empty folder gives "/DeraDavidar-FileDl".
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder + "DeraDavidar-FileDl";
}

std::string DefaultDownloadFolder(const std::string& appFolder) {
    return DefaultDownloadFolderFor(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP), appFolder);
}

bool AddFileTypeExtension(OptionsModel& model, const std::string& extension) {
    if (extension.empty()) {
        return false;
    }
    // g_utf8_strdown returns a newly allocated string, which the unique_ptr frees with g_free on
    // every path.
    std::unique_ptr<gchar, decltype(&g_free)> lowered(
        g_utf8_strdown(extension.c_str(), static_cast<gssize>(extension.size())), &g_free);
    // Falls back to the text as given when no lowered copy is returned.
    const std::string ext = lowered ? lowered.get() : extension;
    auto addUnlessPresent = [&ext](OptionControl* c) {
        // The comparison is exact, so a typed ".ZIP" becomes ".zip" and matches an existing
        // ".zip".
        if (c && std::find(c->items.begin(), c->items.end(), ext) == c->items.end()) {
            c->items.push_back(ext);
        }
    };
    // Each of the two lists is checked on its own, so an extension already in the picker is still
    // added to the extension list.
    addUnlessPresent(model.Find("comboGlobalExtList", -1));
    addUnlessPresent(model.Find("lisFileTypess", -1));
    return true;
}

void AddPickedFileType(OptionsModel& model, const std::string& extension) {
    // No lower-casing happens here, unlike in AddFileTypeExtension, so the duplicate test is
    // case-sensitive and ".ZIP" is added beside ".zip".
    OptionControl* list = model.Find("lisFileTypess", -1);
    if (list && std::find(list->items.begin(), list->items.end(), extension) == list->items.end()) {
        list->items.push_back(extension);
    }
}

}  // namespace vz

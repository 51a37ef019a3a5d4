#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options/OptionGlobals.h"

namespace vz {

// The kinds of control the options dialog stores in its file.
enum class ControlKind { Text, Check, Option, Combo, List };

// One control of the options dialog as the options file sees it. The dialog's widgets
// mirror these, so what is saved is always what the model holds.
struct OptionControl {
    ControlKind kind;
    std::string name;
    int index;                       // -1 when the control is not part of a control array
    std::string text;                // text box
    int value = 0;                   // check box: 0 unchecked, 1 checked, 2 grey
    bool selected = false;           // option button
    std::vector<std::string> items;  // combo and list boxes
    bool enabled = true;
};

// The controls of the options dialog in the dialog's own order: the panels in the order of
// the page list (context menu, UI control, browser download control, accelerator keys,
// file download), and inside each panel the order in which the controls were placed.
class OptionsModel {
  public:
    // The state of a fresh dialog, which is also what a missing options file is made from.
    static OptionsModel Defaults();

    // The control with this name and index (-1 for a control outside an array), or null.
    OptionControl* Find(std::string_view name, int index);
    const OptionControl* Find(std::string_view name, int index) const;

    // True only for a check box that is checked (a grey one is neither checked nor
    // unchecked).
    bool Checked(std::string_view name, int index) const;
    // The check box value (0, 1, 2), or -1 when there is no such check box.
    int CheckValue(std::string_view name, int index) const;
    // The index of the selected option button of the group, -1 when none is selected.
    int SelectedOption(std::string_view groupName) const;
    // Selecting an option button clears the others of its group, as option buttons in one
    // container do; clearing one leaves the others alone.
    void SetOption(std::string_view name, int index, bool selected);
    // The text of a text box outside an array, empty when there is none.
    std::string Text(std::string_view name) const;

    std::vector<OptionControl>& Controls() { return controls_; }
    const std::vector<OptionControl>& Controls() const { return controls_; }

  private:
    std::vector<OptionControl> controls_;
};

// The options file text: one line per control, fields joined by "|", each line followed by
// CR LF.
std::string SaveOptionsText(const OptionsModel& model);

// Sets the controls from the options file text. Reading never stops at a bad line: a line
// naming an unknown control or carrying a bad index is passed over, a bad value leaves the
// control's old value, and everything else still applies.
void ReadOptionsText(OptionsModel& model, const std::string& text);

// The option globals the controls stand for.
OptionGlobals FillGlobalFlags(const OptionsModel& model);

// The download folder used while the options name none: "DeraDavidar-FileDl" in the
// user's desktop folder, or in the application folder when there is no desktop folder.
std::string DefaultDownloadFolder(const std::string& appFolder);
// The same rule with the desktop folder given (null or empty for none).
std::string DefaultDownloadFolderFor(const char* desktopFolder, const std::string& appFolder);

// Add on the file-download panel: the extension is lower-cased and added to the picker's
// entries and to the extension list, each unless an equal entry is there already. Returns
// false (and changes nothing) for an empty extension.
bool AddFileTypeExtension(OptionsModel& model, const std::string& extension);
// Adds a picked extension to the extension list unless it is there already.
void AddPickedFileType(OptionsModel& model, const std::string& extension);

}  // namespace vz

#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/listbox.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/stack.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "options/OptionsFile.h"

namespace vz {

// The administrator's browser options: five pages of settings that decide what every
// browser control shows, runs and lets through. Loaded hidden at start-up, which reads the
// options file and computes the option globals, then shown modally on demand and hidden
// again by OK or Cancel; it lives as long as the program.
//
// The widgets mirror an OptionsModel: every change of a widget goes into the model at
// once, and the handlers work on the model and then show it, so the model is always what
// is saved.
class frmOptions : public Gtk::Dialog {
  public:
    frmOptions(std::string optionsPath, std::string appFolder);
    ~frmOptions() override;

    // ---- Procedures of the dialog ----------------------------------------------------
    void Form_Load();
    void SaveOptions();
    void ReadOptions();
    // Recomputes the option globals (Options()) from the controls.
    void FillGlobalFlags();
    void cmdResult_Click(int index);
    void cmdSetDownloadDir_Click();
    void cmdFileType_Click(int index);
    void comboGlobalExtList_Click();
    void comboGlobalExtList_KeyPress(guint keyval);
    void lisOptionsList_Click(int index);

    // Shows the dialog modally above owner and returns once OK or Cancel has hidden it:
    // 0 for OK, 1 for Cancel.
    int ShowModal(Gtk::Window* owner);
    // "0" after OK, "1" after Cancel; the caller of ShowModal decides by it.
    std::string ResultTag() const { return resultTag_; }

    // ---- State other windows read ----------------------------------------------------
    // After changing the model directly, call ModelToWidgets so the dialog shows it.
    const OptionsModel& Model() const { return model_; }
    OptionsModel& Model() { return model_; }
    void ModelToWidgets();
    // Reads every widget into the model. Widgets already report each change as it
    // happens; this sweep is for callers that changed widgets with signals blocked.
    void WidgetsToModel();
    int VisiblePanel() const;

    // ---- Widgets, by the control names of the options file -----------------------------
    // The widget of a stored control, or null.
    Gtk::Widget* ControlWidget(const std::string& name, int index) const;
    Gtk::Button& cmdResult(int index) { return *cmdResult_.at(index); }
    Gtk::Button& cmdFileType(int index) { return *cmdFileType_.at(index); }
    Gtk::Button& cmdSetDownloadDir() { return cmdSetDownloadDir_; }
    Gtk::Entry& txtDownloadDir() { return txtDownloadDir_; }
    Gtk::ComboBoxText& comboGlobalExtList() { return comboGlobalExtList_; }
    Gtk::ListBox& lisOptionsList() { return lisOptionsList_; }
    Gtk::ListBox& lisFileTypess() { return lisFileTypess_; }
    // The selected entry of the extension list, -1 when none; selecting -1 clears it.
    int FileTypesListIndex() const;
    void SetFileTypesListIndex(int index);

  protected:
    // There is no close box; the window manager's close request is refused too, so OK and
    // Cancel stay the only ways out.
    bool on_delete_event(GdkEventAny* event) override;
    // Enter presses OK and Esc presses Cancel, wherever the focus is, except that Enter in
    // the extension box adds the extension and Enter on another push button presses it.
    bool on_key_press_event(GdkEventKey* event) override;

  private:
    using ControlKey = std::pair<std::string, int>;

    Gtk::Box* NewPanel(const std::string& heading);
    Gtk::CheckButton* NewCheck(const std::string& name, int index, const std::string& caption);
    Gtk::RadioButton* NewOption(const std::string& name, int index, const std::string& caption);
    void Bind(const std::string& name, int index, Gtk::Widget& widget);
    void BuildContextMenuPanel();
    void BuildUiControlPanel();
    void BuildDownloadControlPanel();
    void BuildAcceleratorKeysPanel();
    void BuildFileDownloadPanel();
    void BuildButtons();
    void SetDownloadDir(const std::string& folder);
    std::string ExtensionBoxText() const;

    std::string optionsPath_;
    std::string appFolder_;
    OptionsModel model_ = OptionsModel::Defaults();
    std::string resultTag_;
    int lastResult_ = -1;
    // Set while the model is being shown, so that the widgets' change signals do not
    // write back into the model or run the click handlers.
    bool syncing_ = false;

    std::map<ControlKey, Gtk::Widget*> controls_;
    std::map<std::string, Gtk::RadioButton::Group> optionGroups_;
    // A hidden button per option group: a group of radio buttons always has one active,
    // and the options file can leave every visible one of a group unselected.
    std::map<std::string, std::unique_ptr<Gtk::RadioButton>> noSelection_;
    std::vector<std::string> shownComboItems_;
    std::vector<std::string> shownListItems_;

    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box body_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::ListBox lisOptionsList_;
    Gtk::Stack picOptions_;
    std::array<Gtk::Box*, 5> panels_{};
    Gtk::Entry txtDownloadDir_;
    Gtk::Button cmdSetDownloadDir_{"..."};
    Gtk::ListBox lisFileTypess_;
    Gtk::ComboBoxText comboGlobalExtList_{true};
    std::array<Gtk::Button*, 2> cmdFileType_{};
    std::array<Gtk::Button*, 2> cmdResult_{};
};

}  // namespace vz

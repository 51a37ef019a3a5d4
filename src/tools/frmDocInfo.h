#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <map>
#include <string>
#include <vector>

#include "browser/control/BrowserControl.h"
#include "tools/DocInfoReport.h"
#include "winctl/KeywordComboBox.h"

namespace vz {

// "Document Information": text reports on the document of the current tab (general
// facts, source, text, links, images, scripts, inline frames, embeds, forms) in an
// editable view with its own context menu, a search, and saving into the download folder.
// Loaded once with the program and shown modally by the main window; closing only hides
// it and forgets the document.
class frmDocInfo : public Gtk::Window {
  public:
    frmDocInfo();
    ~frmDocInfo() override;

    void Form_Load();
    void Form_Unload();

    // Takes the active document of the browser (the focused frame's) and shows its
    // general report; false when the browser has none.
    bool SetDocumentObject(BrowserControl& control, BrowserId id);
    // Shown modally above owner: returns when the window is closed.
    void ShowModal(Gtk::Window* owner);
    // The close box and "Close": the document and its reports are forgotten, the view is
    // emptied and the window hidden.
    void Form_QueryUnload();

    // Picking a section of the list.
    void comboInfo_Click();
    // The find button, and Enter in the keyword box.
    void cmdFind_Click();
    // The context menu's "Save".
    void SaveDocInfoRichEditText();
    // Enables the context menu's items as the view allows, as before it opens.
    void PrepareReportMenu();
    // Carries out a command of the context menu by its number.
    void ReportMenuCommand(int command);

    std::string ReportText() const;
    const DocInfoReports& Reports() const { return reports_; }

    // Context-menu command numbers.
    static constexpr int kCmdSave = 1002;
    static constexpr int kCmdUndo = 1005;
    static constexpr int kCmdRedo = 1006;
    static constexpr int kCmdSelectAll = 1008;
    static constexpr int kCmdCut = 1009;
    static constexpr int kCmdCopy = 1010;
    static constexpr int kCmdPaste = 1011;
    static constexpr int kCmdDelete = 1012;

    Gtk::Box picBtns{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label lblCaption{"Viewing:"};
    Gtk::ComboBoxText comboInfo;
    Gtk::ComboBoxText txtFind{true};
    Gtk::Button cmdFind{"Find"};
    // Closes the window from inside: without a window manager there is no close box.
    Gtk::Button cmdClose{"Close"};
    Gtk::TextView txtReport;
    Gtk::Menu mnuReport;
    // The context menu's items by command number.
    std::map<int, Gtk::MenuItem*> reportItems;

  private:
    void BuildLayout();
    void BuildReportMenu();
    // Puts text into the view as the program's own change: nothing to undo.
    void SetReportText(const std::string& text);
    void Undo();
    void Redo();
    int ShowBox(const std::string& text, int flags);

    DocInfoReports reports_;
    ReportFindState find_;
    winctl::KeywordComboBox keywordBox_{txtFind};
    // Earlier and later texts of the view, for Undo and Redo of the reader's edits.
    std::vector<std::string> undo_;
    std::vector<std::string> redo_;
    bool settingText_ = false;
    bool loaded_ = false;
    bool unloaded_ = false;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::ScrolledWindow scroller_;
};

}  // namespace vz

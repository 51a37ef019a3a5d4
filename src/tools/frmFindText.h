#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "tools/FindText.h"
#include "winctl/KeywordComboBox.h"

namespace vz {

class frmWB;

// "Find": searches the page of the current tab for a keyword, stepping to the next match
// or highlighting every match in a chosen colour, and searches and highlights all open
// tabs at once, listing the tabs with matches so that a click switches to one of them.
// Loaded once with the program, shown modeless above the main window, hidden (never
// unloaded) when closed.
class frmFindText : public Gtk::Window {
  public:
    explicit frmFindText(frmWB& wb);
    ~frmFindText() override;

    // Selects the first colour and fills the keyword box from the keyword file.
    void Form_Load();
    // Tear-down: the result list is emptied and the keyword box leaves the shared list.
    void Form_Unload();
    // Shown modeless above owner; an open window just takes the focus.
    void ShowOwned(Gtk::Window* owner);

    void cmdFind_Click();
    void cmdSearchAllWB_Click();
    void cmdClearFindList_Click();
    // "Exit" and the close box: the caption goes back to "Find", the result list is
    // emptied and the window is hidden, giving the focus to the main window.
    void CloseFindDlg();
    // A click on the line at index of the result list.
    void listResult_Click(int index);
    // The tool tip of the line at index: its browser's address.
    std::string ResultToolTip(int index) const;

    // The result list, line by line (tests read it).
    const std::vector<FindResultLine>& ResultLines() const { return lines_; }
    std::vector<std::string> KeywordItems() const;

    Gtk::ComboBoxText txtFind{true};
    Gtk::Button cmdFind{"Find in current browser"};
    Gtk::Button cmdSearchAllWB{"Find and highlight in all browsers"};
    Gtk::Button cmdClearFindList{"Clear List"};
    Gtk::Button cmdCloseFind{"Exit"};
    Gtk::CheckButton chkMatchWholeWord{"Match whole word only"};
    Gtk::CheckButton chkMatchCase{"Match case"};
    Gtk::RadioButton optFindUp{"Search Upward"};
    Gtk::RadioButton optFindDown{"Search Downward"};
    Gtk::CheckButton chkSearchAndHighlight{"Search and highligh matches"};
    Gtk::CheckButton chkSearchAllFrames{"In All Frames"};
    Gtk::ComboBoxText comFindColor{true};
    Gtk::Label lblListResult{"Browsers with match keywords, click to view"};
    Gtk::ListBox listResult;

  private:
    void BuildLayout();
    int ShowBox(const std::string& text, int flags);
    void ClearResults();
    void AddResultLine(const FindResultLine& line);
    void RemoveResultLine(int index);

    frmWB& wb_;
    winctl::KeywordComboBox keywordBox_{txtFind};
    std::vector<FindResultLine> lines_;
    bool loaded_ = false;
    bool unloaded_ = false;
    Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Grid options_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::ScrolledWindow resultScroller_;
};

}  // namespace vz

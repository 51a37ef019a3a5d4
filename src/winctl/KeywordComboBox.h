#pragma once

#include <gtkmm/comboboxtext.h>

#include <string>
#include <vector>

#include "tools/FindKeywords.h"

namespace vz::winctl {

// An editable drop-down that shows the program's find keywords: the favorites window's,
// the find window's and the document window's find boxes share one history through it.
class KeywordComboBox : public FindKeywordBox {
  public:
    explicit KeywordComboBox(Gtk::ComboBoxText& combo) : combo_(combo) {}
    void SetKeywords(const std::vector<std::string>& keywords) override {
        combo_.remove_all();
        for (const std::string& keyword : keywords) {
            combo_.append(keyword);
        }
    }
    void AddKeyword(const std::string& keyword) override { combo_.append(keyword); }

  private:
    Gtk::ComboBoxText& combo_;
};

}  // namespace vz::winctl

#pragma once

#include <gtkmm/textbuffer.h>

#include <string>

#include "downloads/HeaderLog.h"

namespace vz {

// The header viewer's text: entries are appended at the end and the oldest ones deleted
// at the start, never by rewriting the whole text, so an append costs the same however
// long the log has grown; HeaderLog keeps it within its limit.
class HeaderLogText {
  public:
    explicit HeaderLogText(std::size_t limitBytes = HeaderLog::kDefaultLimitBytes);

    // Appends the entry followed by CR LF, first dropping the oldest entries that no
    // longer fit.
    void AddHeaders(const std::string& entry);
    void Clear();

    Glib::RefPtr<Gtk::TextBuffer> Buffer() const { return buffer_; }
    const HeaderLog& Log() const { return log_; }
    std::string Text() const;

  private:
    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    HeaderLog log_;
};

}  // namespace vz

#include "downloads/HeaderLogText.h"

namespace vz {

HeaderLogText::HeaderLogText(std::size_t limitBytes)
    : buffer_(Gtk::TextBuffer::create()), log_(limitBytes) {}

void HeaderLogText::AddHeaders(const std::string& entry) {
    const HeaderLog::Append append = log_.Add(entry);
    if (append.dropChars > 0) {
        buffer_->erase(buffer_->begin(),
                       buffer_->get_iter_at_offset(static_cast<int>(append.dropChars)));
    }
    // The caret goes to the end of the text and the entry takes its place there.
    buffer_->place_cursor(buffer_->end());
    buffer_->insert_at_cursor(append.text);
}

void HeaderLogText::Clear() {
    buffer_->set_text("");
    log_.Clear();
}

std::string HeaderLogText::Text() const {
    return buffer_->get_text(true);
}

}  // namespace vz

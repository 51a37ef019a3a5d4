/*
 * Builds the document information window's text reports from a DocumentObject, with CR LF line
 * ends, and searches them by character position. DocInfoReports holds the active document, a
 * callback for the main frameset document and one cached string per section. Section asks Compute
 * for a section's report the first time, and that report stays until SetDocument or Clear. Compute
 * sends each section to one of the free report builders. The general report is written through the
 * shared cFastCat builder and the others through plain strings. FindInReport converts between
 * UTF-8 character positions and byte offsets with GLib, so callers count characters and not bytes.
 */
#include "tools/DocInfoReport.h"

#include <glib.h>

#include <memory>
#include <utility>

#include "browser/MainWindowTexts.h"

namespace vz {

namespace {

constexpr const char* kCrLf = "\r\n";

struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};

// g_utf8_casefold returns a newly allocated string that the caller must free, hence GFreeDeleter;
// a null result falls back to the unfolded text. Folding may change byte lengths, so positions in
// the folded text do not map back to the input.
std::string CaseFolded(const std::string& text) {
    std::unique_ptr<gchar, GFreeDeleter> folded(
        g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size())));
    return folded ? std::string(folded.get()) : text;
}

// Deletes every occurrence of piece, found left to right without overlap.
std::string DeleteAll(const std::string& text, const std::string& piece) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // The piece must be non-empty. The search resumes after each match, so a run of the piece is
    // cut whole pieces at a time: deleting "  " from "a    b" removes two matches and gives "ab",
    // while "a   b" loses one match and keeps "a b".
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, from)) {
        out.append(text, from, at - from);
        from = at + piece.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

void AppendFields(cFastCat& b, const DocumentObject& d) {
    // Pointers into d, valid only during this call. Each field becomes its label, CR LF, a tab,
    // the value and CR LF, in this order.
    const std::pair<const char*, const std::string*> fields[] = {
        {"TITLE >> ", &d.title},
        {"DOMAIN >> ", &d.domain},
        {"URL ADDRESS >> ", &d.urlUnencoded},
        {"PROTOCOL >> ", &d.protocol},
        {"COOKIE >> ", &d.cookie},
        {"REFERRER >> ", &d.referrer},
        {"LAST MODIFIED >> ", &d.lastModified}};
    for (const auto& [label, value] : fields) {
        b.Append(label);
        b.Append(kCrLf);
        b.Append("\t");
        b.Append(*value);
        b.Append(kCrLf);
    }
}

// One block per item, the blocks separated by CR LF, the whole ended by CR LF.
template <class Item, class Block>
std::string Blocks(const std::vector<Item>& items, Block block) {
    std::string text;
    for (const Item& item : items) {
        // The separator goes only between blocks, never before the first.
        if (!text.empty()) {
            text += kCrLf;
        }
        text += block(item);
    }
    // Added even when items is empty, so an empty section yields "\r\n".
    text += kCrLf;
    return text;
}

std::string Field(const char* label, const std::string& value) {
    return std::string(label) + kCrLf + "\t" + value + kCrLf;
}

}  // namespace

std::string GeneralInformationReport(cFastCat& b, const DocumentObject& active,
                                     const DocumentObject* framesetTop) {
    // The builder is shared with the window, so it is cleared to keep an earlier report out of
    // this one.
    b.Clear();
    b.Append("<<<<<<<<ACTIVE DOCUMENT INFORMATION>>>>>>>");
    b.Append(kCrLf);
    AppendFields(b, active);
    if (framesetTop) {
        // The leading CR LF pairs leave a blank line between the active document's last field and
        // this heading.
        b.Append("\r\n\r\n<<<<<<<<MAIN FRAMESET DOCUMENT INFORMATION>>>>>>>");
        b.Append(kCrLf);
        AppendFields(b, *framesetTop);
        // A document without a root element has no source to show.
        if (!framesetTop->innerHTML.empty()) {
            b.Append("\r\n<<<<<<<<MAIN FRAMSET SOURCE>>>>>>>\r\n\r\n");
            b.Append(framesetTop->innerHTML);
        }
    }
    return b.Value();
}

std::string CleanDocumentText(const std::string& outerText) {
    // The engine ends lines with LF alone; the report's lines end with CR LF.
    std::string text;
    // Room for roughly one added CR per 16 bytes; the string still grows past that if needed.
    text.reserve(outerText.size() + outerText.size() / 16);
    for (std::size_t i = 0; i < outerText.size(); ++i) {
        const char c = outerText[i];
        // Only a bare LF is widened, so text that already has CR LF is not doubled: "a\nb\r\nc"
        // becomes "a\r\nb\r\nc".
        if (c == '\n' && (i == 0 || outerText[i - 1] != '\r')) {
            text += kCrLf;
        } else {
            text += c;
        }
    }
    // Only spaces are trimmed, not tabs or line breaks; text that is empty or all spaces gives an
    // empty report.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // Double spaces go first, then "\r\n\r\n": "x\r\n\r\n\r\ny" loses one four-byte match at
    // offset 1 and becomes "x\r\ny".
    text = DeleteAll(text, "  ");
    return DeleteAll(text, "\r\n\r\n");
}

std::string AddressListReport(const std::vector<std::string>& addresses) {
    std::string text;
    std::string folded;
    for (const std::string& address : addresses) {
        if (address.empty()) {
            continue;
        }
        const std::string key = CaseFolded(address);
        if (text.empty()) {
            text = address;
        } else if (folded.find(key) == std::string::npos) {
            text += kCrLf;
            text += address;
        } else {
            continue;
        }
        folded = CaseFolded(text);
    }
    text += kCrLf;
    return text;
}

std::string ScriptsReport(const std::vector<DocumentObject::Script>& scripts) {
    return Blocks(scripts, [](const DocumentObject::Script& s) {
        // Unlike embeds and forms, a script block has an extra CR LF after its CODE field, before
        // the end line.
        return std::string("<<<<<<<<<<<<<<<<<<<<BEGIN SCRIPT>>>>>>>>>>>>>>>>>>") + kCrLf +
               Field("SOURCE >>", s.src) + Field("CODE >>", s.text) + kCrLf +
               "<<<<<<<<<<<<<<<<<<<<END SCRIPT>>>>>>>>>>>>>>>>>>";
    });
}

std::string IFramesReport(const std::vector<DocumentObject::Frame>& frames) {
    std::string text;
    for (const DocumentObject::Frame& f : frames) {
        if (!text.empty()) {
            text += kCrLf;
        }
        text += f.src;
    }
    // Unlike Blocks, an empty list gives an empty string, not a lone CR LF.
    if (!frames.empty()) {
        text += kCrLf;
    }
    return text;
}

std::string EmbedsReport(const std::vector<DocumentObject::Embed>& embeds) {
    return Blocks(embeds, [](const DocumentObject::Embed& e) {
        return std::string("<<<<<<<<<<<<<<<<<<<<BEGIN EMBED>>>>>>>>>>>>>>>>>>") + kCrLf +
               Field("SRC >>", e.src) + Field("WIDTH >>", e.width) + Field("HEIGHT >>", e.height) +
               "<<<<<<<<<<<<<<<<<<<<END EMBED>>>>>>>>>>>>>>>>>>";
    });
}

std::string FormsReport(const std::vector<DocumentObject::Form>& forms) {
    return Blocks(forms, [](const DocumentObject::Form& f) {
        return std::string("<<<<<<<<<<<<<<<<<<<<BEGIN FORM>>>>>>>>>>>>>>>>>>") + kCrLf +
               Field("NAME >>", f.name) + Field("ACTION >>", f.action) +
               Field("METHOD >>", f.method) + "<<<<<<<<<<<<<<<<<<<<END FORM>>>>>>>>>>>>>>>>>>";
    });
}

// ---- DocInfoReports ------------------------------------------------------------------

void DocInfoReports::SetDocument(DocumentObject active, FramesetTop framesetTop) {
    active_ = std::move(active);
    framesetTop_ = std::move(framesetTop);
    // Emptying the cache makes every section be computed again for the new document.
    cache_ = {};
}

void DocInfoReports::Clear() {
    active_.reset();
    framesetTop_ = nullptr;
    cache_ = {};
    // The builder is emptied too, so no text of the old document stays in memory.
    builder_.Clear();
}

bool DocInfoReports::IsComputed(int section) const {
    return section >= 0 && section < kDocInfoSectionCount &&
           cache_[static_cast<std::size_t>(section)].has_value();
}

const std::string& DocInfoReports::Section(int section) {
    // A static empty string, so the returned reference stays valid. A reference into cache_ lasts
    // until the next SetDocument or Clear.
    static const std::string kEmpty;
    if (!active_ || section < 0 || section >= kDocInfoSectionCount) {
        return kEmpty;
    }
    auto& cached = cache_[static_cast<std::size_t>(section)];
    // Any result is stored, including an empty one, so section 9 ("Table Rows"), which falls to
    // default, is computed only once.
    if (!cached) {
        cached = Compute(section);
    }
    return *cached;
}

std::string DocInfoReports::Compute(int section) {
    const DocumentObject& d = *active_;
    switch (section) {
        case 0: {
            std::optional<DocumentObject> top;
            if (framesetTop_) {
                // The callback runs only when section 0 is first computed. A nullopt result gives
                // the report without its frameset part, and top keeps the copy alive while its
                // address is used.
                top = framesetTop_();
            }
            return GeneralInformationReport(builder_, d, top ? &*top : nullptr);
        }
        case 1:
            return d.innerHTML;
        case 2:
            return CleanDocumentText(d.outerText);
        case 3: {
            std::vector<std::string> hrefs;
            for (const auto& link : d.links) {
                hrefs.push_back(link.href);
            }
            return AddressListReport(hrefs);
        }
        case 4: {
            std::vector<std::string> hrefs;
            for (const auto& image : d.images) {
                hrefs.push_back(image.src);
            }
            return AddressListReport(hrefs);
        }
        case 5:
            return ScriptsReport(d.scripts);
        case 6:
            return IFramesReport(d.iframes);
        case 7:
            return EmbedsReport(d.embeds);
        case 8:
            return FormsReport(d.forms);
        default:
            return {};
    }
}

// ---- Find in the report -------------------------------------------------------------

long ReportFindStart(const ReportFindState& state) {
    // After a failed search the next one wraps to position 0. Otherwise it starts one past the
    // last match, so the same match is not found again; the initial -1 gives 0.
    if (state.noMoreMatches) {
        return 0;
    }
    return state.lastMatch + 1;
}

long FindInReport(const std::string& text, const std::string& keyword, long start) {
    if (keyword.empty() || start < 0) {
        return -1;
    }
    const char* begin = text.c_str();
    // A start equal to the length is allowed, but a non-empty keyword cannot match there, so the
    // search returns -1.
    const glong length = g_utf8_strlen(begin, static_cast<gssize>(text.size()));
    if (start > length) {
        return -1;
    }
    const char* from = g_utf8_offset_to_pointer(begin, start);
    // A byte search, case-sensitive. The byte offset is converted back to characters: in "é a",
    // "a" lies at byte 3, which is character 2.
    const std::size_t at = text.find(keyword, static_cast<std::size_t>(from - begin));
    if (at == std::string::npos) {
        return -1;
    }
    return static_cast<long>(g_utf8_pointer_to_offset(begin, begin + at));
}

std::string DocInfoFileName(const std::string& caption) {
    return Shorten(caption, 35);
}

}  // namespace vz

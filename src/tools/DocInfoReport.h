#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser/control/DocumentObject.h"
#include "core/cFastCat.h"

namespace vz {

// The text reports of the document information window, one per section of its list.

inline constexpr int kDocInfoSectionCount = 10;
inline constexpr std::array<const char*, kDocInfoSectionCount> kDocInfoSections = {
    "General Information", "Source",  "Text",   "Links", "Images",
    "Java Scripts",        "IFrames", "Embeds", "Forms", "Table Rows"};
// "Table Rows" is listed but has no report: its view stays empty.
inline constexpr int kDocInfoTableRows = 9;

// The general facts of the active document and, for a frameset page, of its main
// frameset document with that document's source. The builder is the window's string
// builder; it is cleared first.
std::string GeneralInformationReport(cFastCat& builder, const DocumentObject& active,
                                     const DocumentObject* framesetTop);
// The page text with blanks trimmed, every pair of blanks and every empty line pair
// deleted. Line ends become CR LF first, as the report view shows and saves them.
std::string CleanDocumentText(const std::string& outerText);
// Addresses one per line, each left out when an earlier line (or part of one) already
// holds it, compared without regard to letter case; always ends with CR LF.
std::string AddressListReport(const std::vector<std::string>& addresses);
std::string ScriptsReport(const std::vector<DocumentObject::Script>& scripts);
std::string IFramesReport(const std::vector<DocumentObject::Frame>& frames);
std::string EmbedsReport(const std::vector<DocumentObject::Embed>& embeds);
std::string FormsReport(const std::vector<DocumentObject::Form>& forms);

// The reports of one document: each section is computed the first time it is asked for
// and kept until another document is set. The main frameset document is fetched only
// when the general report needs it, through framesetTop (nothing for a page that is no
// frameset).
class DocInfoReports {
  public:
    using FramesetTop = std::function<std::optional<DocumentObject>()>;

    void SetDocument(DocumentObject active, FramesetTop framesetTop);
    // Forgets the document and every report.
    void Clear();
    bool HasDocument() const { return active_.has_value(); }
    const DocumentObject* Document() const { return active_ ? &*active_ : nullptr; }
    // The report of a section (empty for an unknown section and for "Table Rows").
    const std::string& Section(int section);
    bool IsComputed(int section) const;

  private:
    std::string Compute(int section);

    std::optional<DocumentObject> active_;
    FramesetTop framesetTop_;
    std::array<std::optional<std::string>, kDocInfoSectionCount> cache_;
    cFastCat builder_;
};

// Where the next search of the report starts, and what it remembers.
struct ReportFindState {
    // The character position of the last match; none before the first.
    long lastMatch = -1;
    // Set when a search reached the end without a match: every later search starts at
    // the beginning again.
    bool noMoreMatches = false;
};
// The position the next search starts from.
long ReportFindStart(const ReportFindState& state);
// Searches text (UTF-8) for keyword from the character position start onward, exactly
// as written; returns the character position of the match or -1.
long FindInReport(const std::string& text, const std::string& keyword, long start);

inline constexpr const char* kNoMoreMatchesText = "No More Matches Found";
inline constexpr const char* kNothingToSaveText = "Nothing to save";
inline constexpr const char* kSaveDocInfoTitle = "Save Document Information";
inline constexpr const char* kNoDocumentText = "Unable to retreive document object.";
inline constexpr const char* kDocInfoNotSavedText = "The document information could not be saved.";

// The name the Save dialog suggests for a report: the window caption, cut to 35
// characters and "..." when longer.
std::string DocInfoFileName(const std::string& caption);

}  // namespace vz

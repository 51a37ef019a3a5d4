#pragma once

#include <string>

#include "popups/SiteLists.h"

namespace vz {

// Where a new window's page goes.
enum class NewWindowOutcome {
    ShowPopup,  // the popup window is shown and receives the page
    ToSandbox,  // the hidden sandbox browser receives the page
    Ask,        // the visitor is asked in the popup prompt
};

// The decision for a new window from the popup action (0 none, 1 allowed list with a
// prompt for unknown sites, 2 all) and the classification of its site key.
NewWindowOutcome JudgeNewWindow(int popupAction, PopupSiteClass siteClass);

// What an answer of the popup prompt means: the outcome, the list the site key joins
// ("A" allowed, "B" disallowed), and whether the window is cancelled (any other answer:
// the prompt was closed).
struct PromptVerdict {
    NewWindowOutcome outcome = NewWindowOutcome::ToSandbox;
    bool cancel = false;
    bool addToAllowed = false;
    bool addToDisallowed = false;
};
PromptVerdict JudgePromptAnswer(const std::string& tag);

// The site key of the newer new-window event: the host of the target URL when it parses,
// the whole URL when it does not, and the opener's URL when that gives nothing.
std::string NewWindow3SiteKey(const std::string& url, const std::string& openerUrl);

// The text of the prompt's label for a site key (nothing added around the key).
std::string PopupPromptText(const std::string& siteKey);

}  // namespace vz

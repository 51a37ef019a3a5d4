#include "popups/NewWindowPolicy.h"

#include "browser/AddressParser.h"

namespace vz {

NewWindowOutcome JudgeNewWindow(int popupAction, PopupSiteClass siteClass) {
    if (popupAction == 2) {
        return NewWindowOutcome::ShowPopup;
    }
    // "Do not allow any popups" still shows allowed sites and still asks for unknown ones;
    // it differs only where nothing else takes the window (the sandbox keeps it).
    switch (siteClass) {
        case PopupSiteClass::Allowed:
            return NewWindowOutcome::ShowPopup;
        case PopupSiteClass::Disallowed:
            return NewWindowOutcome::ToSandbox;
        default:
            return NewWindowOutcome::Ask;
    }
}

PromptVerdict JudgePromptAnswer(const std::string& tag) {
    PromptVerdict v;
    if (tag == "a" || tag == "A") {
        v.outcome = NewWindowOutcome::ShowPopup;
        v.addToAllowed = tag == "A";
    } else if (tag == "b" || tag == "B") {
        v.outcome = NewWindowOutcome::ToSandbox;
        v.addToDisallowed = tag == "B";
    } else {
        v.cancel = true;
    }
    return v;
}

std::string NewWindow3SiteKey(const std::string& url, const std::string& openerUrl) {
    std::string key;
    if (!url.empty()) {
        const ParsedAddress parsed = ParseAddress(url);
        key = parsed.valid ? parsed.host : url;
    }
    return key.empty() ? openerUrl : key;
}

std::string PopupPromptText(const std::string& siteKey) {
    return "Domain >>>" + siteKey +
           "<<< has requested a POPUP window. Please select the appropriate action for the "
           "popup setting for this site from the options below.";
}

}  // namespace vz

/*
 * Tests the popup policy. ClassifyPopupSite places a site using the allow and disallow lists.
 * JudgeNewWindow combines the popup action setting with that class to choose an outcome.
 * JudgePromptAnswer turns the visitor's tagged answer into an outcome plus list updates.
 * NewWindow3SiteKey picks the key a site is remembered by, and PopupPromptText builds the question
 * around it.
 */
#include "popups/NewWindowPolicy.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

TEST(NewWindowPolicyTest, EveryActionAndEveryClassOfSite) {
    using C = PopupSiteClass;
    using O = NewWindowOutcome;
    struct Case {
        int action;
        C site;
        O expected;
    } cases[] = {
        {0, C::Allowed, O::ShowPopup},    {0, C::Disallowed, O::ToSandbox},
        {0, C::Unknown, O::Ask},          {1, C::Allowed, O::ShowPopup},
        {1, C::Disallowed, O::ToSandbox}, {1, C::Unknown, O::Ask},
        {2, C::Allowed, O::ShowPopup},    {2, C::Disallowed, O::ShowPopup},
        {2, C::Unknown, O::ShowPopup},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JudgeNewWindow(c.action, c.site), c.expected)
            << "action " << c.action << " class " << static_cast<int>(c.site);
    }
}

TEST(NewWindowPolicyTest, ASiteInBothListsCountsAsAllowed) {
    SiteLists lists;
    // The allow entry differs from the site only in case, yet it still matches and wins over the
    // exact disallow entry.
    lists.allowed = {"Ads.Example"};
    lists.disallowed = {"ads.example"};
    EXPECT_EQ(JudgeNewWindow(1, ClassifyPopupSite(lists, "ads.example")),
              NewWindowOutcome::ShowPopup);
}

TEST(NewWindowPolicyTest, PromptAnswers) {
    struct Case {
        const char* tag;
        NewWindowOutcome outcome;
        bool cancel, allowed, disallowed;
    } cases[] = {
        {"a", NewWindowOutcome::ShowPopup, false, false, false},
        {"A", NewWindowOutcome::ShowPopup, false, true, false},
        {"b", NewWindowOutcome::ToSandbox, false, false, false},
        {"B", NewWindowOutcome::ToSandbox, false, false, true},
        {"", NewWindowOutcome::ToSandbox, true, false, false},
        {"x", NewWindowOutcome::ToSandbox, true, false, false},
    };
    for (const auto& c : cases) {
        const PromptVerdict v = JudgePromptAnswer(c.tag);
        EXPECT_EQ(v.cancel, c.cancel) << c.tag;
        if (!c.cancel) {
            EXPECT_EQ(v.outcome, c.outcome) << c.tag;
        }
        EXPECT_EQ(v.addToAllowed, c.allowed) << c.tag;
        EXPECT_EQ(v.addToDisallowed, c.disallowed) << c.tag;
    }
}

TEST(NewWindowPolicyTest, SiteKeysOfTheNewerEvent) {
    struct Case {
        const char* url;
        const char* opener;
        const char* key;
    } cases[] = {
        {"http://ads.example/banner?x=1", "http://news.example/", "ads.example"},
        {"", "http://news.example/page", "http://news.example/page"},
        {"not a url", "http://news.example/", "not a url"},
        {"about:blank", "http://news.example/", "http://news.example/"},
        {"javascript:void(0)", "http://news.example/", "http://news.example/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NewWindow3SiteKey(c.url, c.opener), c.key) << c.url;
    }
    // An empty key still gives the whole sentence, with nothing between the markers.
    EXPECT_EQ(PopupPromptText(""),
              "Domain >>><<< has requested a POPUP window. Please select the appropriate action "
              "for the popup setting for this site from the options below.");
}

}  // namespace
}  // namespace vz

/*
 * Checks the message box two ways: as a real GTK dialog pressed by a timer callback, and through
 * queued answers that stand in for the user. PressWhenShown has to be armed before ShowMessageBox,
 * because the box's own modal loop is what runs the timer that finds and presses the button. The
 * table test maps style flags to the button labels shown and to the Win32 id returned.
 */
#include "winctl/MessageBox.h"

#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "core/modMain.h"

namespace vz::winctl {
namespace {

// Finds the message box on screen once it is up and presses the button with the label.
void PressWhenShown(const std::string& label, std::vector<std::string>* seenButtons = nullptr,
                    std::string* seenTitle = nullptr) {
    // Polls every 20 ms. Returning true keeps the timer and returning false removes it. The timer
    // stops after the first visible message dialog it handles, whether or not a button matched the
    // label.
    Glib::signal_timeout().connect(
        [=]() {
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                auto* dialog = dynamic_cast<Gtk::MessageDialog*>(w);
                if (!dialog || !dialog->get_visible()) {
                    continue;
                }
                if (seenTitle) {
                    *seenTitle = dialog->get_title();
                }
                Gtk::Button* target = nullptr;
                // Labels are collected in the order of the action area, which the cases compare.
                // Mnemonic labels keep their underscore, as in "_Yes".
                for (Gtk::Widget* child : dialog->get_action_area()->get_children()) {
                    auto* button = dynamic_cast<Gtk::Button*>(child);
                    if (!button) {
                        continue;
                    }
                    if (seenButtons) {
                        seenButtons->push_back(button->get_label());
                    }
                    if (button->get_label() == label) {
                        target = button;
                    }
                }
                if (target) {
                    target->clicked();
                }
                return false;
            }
            return true;  // not up yet
        },
        20);
}

// Each case gives the flags, the expected labels in order, the label to press and the expected id.
TEST(MessageBoxTest, FlagsChooseTheButtonsAndTheAnswerIsTheWin32Id) {
    struct Case {
        int flags;
        std::vector<std::string> buttons;
        std::string press;
        int expected;
    } cases[] = {
        {mb::kOk | mb::kIconStop, {"OK"}, "OK", mb::kIdOk},
        {mb::kOkCancel, {"OK", "Cancel"}, "Cancel", mb::kIdCancel},
        {mb::kYesNo | mb::kIconQuestion, {"_Yes", "_No"}, "_No", mb::kIdNo},
        {mb::kYesNoCancel | mb::kIconExclamation, {"_Yes", "_No", "Cancel"}, "_Yes", mb::kIdYes},
    };
    for (const auto& c : cases) {
        std::vector<std::string> buttons;
        std::string title;
        PressWhenShown(c.press, &buttons, &title);
        EXPECT_EQ(ShowMessageBox("text", nullptr, c.flags, "Title"), c.expected);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(title, "Title");
    }
}

// The queued id is returned in place of a shown box, and the call is recorded with its text and
// title.
TEST(MessageBoxTest, QueuedAnswersStandInForTheUser) {
    ResetDialogSeams();
    QueueMessageBoxAnswer(mb::kIdNo);
    EXPECT_EQ(ShowMessageBox("Save?", nullptr, mb::kYesNo, "Q"), mb::kIdNo);
    ASSERT_EQ(ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(ShownMessageBoxes()[0].text, "Save?");
    EXPECT_EQ(ShownMessageBoxes()[0].title, "Q");
    ResetDialogSeams();
}

// With the core handler installed, the error thrown inside FormGuard ends in a real stop box whose
// title is captured. The handler is cleared afterwards.
TEST(MessageBoxTest, LogAllErrorsShowsARealStopBox) {
    InstallCoreMessageBox();
    std::string title;
    PressWhenShown("OK", nullptr, &title);
    FormGuard("frmWB", "AddWB", [] { throw VbError(9, "Subscript out of range"); });
    EXPECT_EQ(title, "FATAL ERROR in LogAllErrors");
    SetMessageBoxHandler(nullptr);
}

}  // namespace
}  // namespace vz::winctl

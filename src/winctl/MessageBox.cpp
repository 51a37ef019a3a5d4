/*
 * Shows a modal message dialog whose flags pick the buttons (low four bits) and the icon (next
 * four bits), and returns the id of the chosen button. Queued answers replace the dialog;
 * ResetDialogSeams clears this queue and those of the other dialogs. InstallCoreMessageBox sends
 * the core's message boxes here without an owner.
 */
#include "winctl/MessageBox.h"

#include <gtkmm/messagedialog.h>

#include "core/modMain.h"
#include "winctl/DialogSupport.h"
#include "winctl/FolderPicker.h"
#include "winctl/InputBox.h"
#include "winctl/SaveFileDialog.h"

namespace vz::winctl {

namespace {

struct Seams {
    std::deque<int> answers;
    std::vector<ShownMessageBox> shown;
};

Seams& GetSeams() {
    static Seams seams;
    return seams;
}

Gtk::MessageType TypeForIcon(int flags) {
    // Only bits 4 to 7 pick the icon; unknown values get no icon type.
    switch (flags & 0xF0) {
        case mb::kIconStop:
            return Gtk::MESSAGE_ERROR;
        case mb::kIconQuestion:
            return Gtk::MESSAGE_QUESTION;
        case mb::kIconExclamation:
            return Gtk::MESSAGE_WARNING;
        case mb::kIconInformation:
            return Gtk::MESSAGE_INFO;
        default:
            return Gtk::MESSAGE_OTHER;
    }
}

// Counts the calls of DismissOpenMessageBoxes, so that a box can tell whether one came
// while it was open.
unsigned dismissals = 0;

}  // namespace

void DismissOpenMessageBoxes() {
    // Only counts; a Yes/No box whose run ends without a button compares this count with the one
    // it saw when it opened.
    ++dismissals;
}

int ShowMessageBox(const std::string& text, Gtk::Window* owner, int flags,
                   const std::string& title) {
    Seams& seams = GetSeams();
    if (!seams.answers.empty()) {
        seams.shown.push_back({text, flags, title});
        int answer = seams.answers.front();
        seams.answers.pop_front();
        return answer;
    }

    // No markup; the last argument makes the dialog modal.
    Gtk::MessageDialog dialog(text, false, TypeForIcon(flags), Gtk::BUTTONS_NONE, true);
    dialog.set_title(title);
    PlaceDialog(dialog, owner);
    const int buttons = flags & 0xF;
    // closeAnswer is what a response other than a button, such as closing the window, returns; 0
    // means there is none, and the dialog is run again.
    int closeAnswer = mb::kIdOk;
    switch (buttons) {
        case mb::kOkCancel:
            dialog.add_button("OK", mb::kIdOk);
            dialog.add_button("Cancel", mb::kIdCancel);
            closeAnswer = mb::kIdCancel;
            break;
        case mb::kYesNoCancel:
            dialog.add_button("_Yes", mb::kIdYes);
            dialog.add_button("_No", mb::kIdNo);
            dialog.add_button("Cancel", mb::kIdCancel);
            closeAnswer = mb::kIdCancel;
            break;
        case mb::kYesNo:
            dialog.add_button("_Yes", mb::kIdYes);
            dialog.add_button("_No", mb::kIdNo);
            // A Yes/No box has no Cancel, so it cannot be closed without an answer.
            dialog.set_deletable(false);
            closeAnswer = 0;
            break;
        // kOk and any unknown button value get a single OK button, and closing such a box answers
        // OK.
        default:
            dialog.add_button("OK", mb::kIdOk);
            break;
    }
    const unsigned dismissalsBefore = dismissals;
    while (true) {
        int response = dialog.run();
        // Button ids are returned as they are; GTK's own responses, such as the one for a closed
        // or hidden dialog, are negative.
        if (response > 0) {
            return response;
        }
        if (closeAnswer != 0) {
            return closeAnswer;
        }
        // A Yes/No box that was hidden from outside answers No, the answer that leaves
        // things as they are.
        if (dismissals != dismissalsBefore) {
            return mb::kIdNo;
        }
    }
}

void QueueMessageBoxAnswer(int answer) {
    GetSeams().answers.push_back(answer);
}

const std::vector<ShownMessageBox>& ShownMessageBoxes() {
    return GetSeams().shown;
}

void ResetDialogSeams() {
    GetSeams().answers.clear();
    GetSeams().shown.clear();
    ResetFolderPickerSeam();
    ResetSaveFileDialogSeam();
    ResetInputBoxSeam();
}

void InstallCoreMessageBox() {
    // Core code passes no owner, so the box stays above every window in the middle of the screen.
    SetMessageBoxHandler([](const std::string& text, int flags, const std::string& title) {
        return ShowMessageBox(text, nullptr, flags, title);
    });
}

}  // namespace vz::winctl

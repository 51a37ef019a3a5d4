#pragma once

#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vz::test {

// Every widget inside a widget tree, internal children (dialog buttons, content areas)
// included.
inline void ForAllWidgets(GtkWidget* root, const std::function<void(GtkWidget*)>& visit) {
    visit(root);
    if (GTK_IS_CONTAINER(root)) {
        std::vector<GtkWidget*> children;
        gtk_container_forall(
            GTK_CONTAINER(root),
            [](GtkWidget* child, gpointer data) {
                static_cast<std::vector<GtkWidget*>*>(data)->push_back(child);
            },
            &children);
        for (GtkWidget* child : children) {
            ForAllWidgets(child, visit);
        }
    }
}

inline GtkWidget* FindNamed(GtkWidget* root, const std::string& name) {
    GtkWidget* found = nullptr;
    ForAllWidgets(root, [&](GtkWidget* w) {
        if (!found && name == gtk_widget_get_name(w)) {
            found = w;
        }
    });
    return found;
}

inline int CountOfType(GtkWidget* root, GType type) {
    int count = 0;
    ForAllWidgets(root,
                  [&](GtkWidget* w) { count += G_TYPE_CHECK_INSTANCE_TYPE(w, type) ? 1 : 0; });
    return count;
}

// Works a modal dialog as a person would, while the code under test waits in it: each
// time the visible dialog with the title is found, the next step runs on it, one step per
// look. A step that presses a button which does not close the dialog leaves it shown for
// the next step. A dialog still shown long after the last step is a failure; it is closed
// then, so that the test goes on.
class DialogDriver {
  public:
    using Step = std::function<void(GtkWidget* dialog)>;

    DialogDriver(std::string title, std::vector<Step> steps)
        : title_(std::move(title)), steps_(steps.begin(), steps.end()) {
        connection_ = Glib::signal_timeout().connect([this] { return Look(); }, 20);
    }
    ~DialogDriver() { connection_.disconnect(); }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    bool Done() const { return steps_.empty(); }

  private:
    bool Look() {
        GList* toplevels = gtk_window_list_toplevels();
        GtkWidget* dialog = nullptr;
        for (GList* l = toplevels; l; l = l->next) {
            auto* w = static_cast<GtkWidget*>(l->data);
            const char* t = gtk_window_get_title(GTK_WINDOW(w));
            if (GTK_IS_DIALOG(w) && gtk_widget_get_visible(w) && t && title_ == t) {
                dialog = w;
            }
        }
        g_list_free(toplevels);
        if (dialog && !steps_.empty()) {
            Step step = steps_.front();
            steps_.pop_front();
            step(dialog);
            lastStep_ = g_get_monotonic_time();
        } else if (dialog && g_get_monotonic_time() - lastStep_ > kStuckAfterUs) {
            ADD_FAILURE() << "\"" << title_ << "\" is still open after the last step";
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
        }
        return true;
    }

    static constexpr gint64 kStuckAfterUs = 10 * G_USEC_PER_SEC;

    std::string title_;
    std::deque<Step> steps_;
    gint64 lastStep_ = g_get_monotonic_time();
    sigc::connection connection_;
};

}  // namespace vz::test

/*
 * Builds the about window once, in the constructor. The title, version and description labels are
 * filled from the build settings, and the credits view gets the text read from the application
 * folder. The product picture is drawn with Cairo whenever the drawing area redraws. OK and the
 * close box both go through cmdOK_Click, which hides the window and then calls onUnload so the
 * owner can release it.
 */
#include "tools/frmAbout.h"

#include <glibmm/markup.h>

#include <cmath>

#include "core/BuildSettings.h"
#include "core/modMain.h"
#include "tools/AboutTexts.h"

namespace vz {

namespace {

constexpr const char* kForm = "frmAbout";

// The product picture: a globe in a screen, the kiosk's web on a stand.
void DrawProductPicture(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    // All coordinates are fractions of the shorter side, so the picture keeps its shape; in a 64
    // by 64 area s is 64 and the screen rectangle starts near 5,5.
    const double s = std::min(width, height);
    cr->set_source_rgb(0.16, 0.32, 0.55);
    cr->rectangle(s * 0.08, s * 0.08, s * 0.84, s * 0.64);
    cr->fill();
    // The neck and the foot go into one path and are filled together in the same blue as the
    // screen.
    cr->rectangle(s * 0.42, s * 0.72, s * 0.16, s * 0.12);
    cr->rectangle(s * 0.25, s * 0.84, s * 0.5, s * 0.06);
    cr->fill();
    cr->set_source_rgb(1, 1, 1);
    cr->set_line_width(s * 0.03);
    const double cx = s * 0.5;
    const double cy = s * 0.4;
    const double r = s * 0.24;
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    cr->stroke();
    // Scaling x by 0.45 about the globe's centre turns the circle into a meridian ellipse; restore
    // comes before stroke so the line width is not squashed too.
    cr->save();
    cr->translate(cx, cy);
    cr->scale(0.45, 1.0);
    cr->arc(0, 0, r, 0, 2 * M_PI);
    cr->restore();
    cr->stroke();
    cr->move_to(cx - r, cy);
    cr->line_to(cx + r, cy);
    cr->stroke();
}

}  // namespace

frmAbout::frmAbout(std::filesystem::path appFolder) : appFolder_(std::move(appFolder)) {
    // The close box is routed through cmdOK_Click and returns true, so GTK does not destroy the
    // window itself.
    signal_delete_event().connect([this](GdkEventAny*) {
        cmdOK_Click();
        return true;
    });
    Form_Load();
}

void frmAbout::Form_Load() {
    FormGuard(kForm, "Form_Load", [&] {
        set_title(AboutCaption(build::kProductName));
        set_modal(true);
        set_resizable(false);
        set_default_size(480, 360);
        // The product name is escaped before it is put into markup, so characters such as & or <
        // show as text.
        lblTitle.set_markup("<b>" + Glib::Markup::escape_text(build::kProductName) + "</b>");
        lblVersion.set_text(AboutVersionText(build::kVersion));
        lblDescription.set_text(AboutDescription());
        lblDescription.set_line_wrap(true);
        for (Gtk::Label* label : {&lblTitle, &lblVersion, &lblDescription}) {
            label->set_halign(Gtk::ALIGN_START);
            label->set_xalign(0);
            label->set_selectable(false);
            texts_.pack_start(*label, Gtk::PACK_SHRINK);
        }
        texts_.set_spacing(4);
        picIcon.set_size_request(64, 64);
        picIcon.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
            DrawProductPicture(cr, picIcon.get_allocated_width(), picIcon.get_allocated_height());
            // Returning true stops later draw handlers from painting over the picture.
            return true;
        });
        top_.set_spacing(12);
        top_.pack_start(picIcon, Gtk::PACK_SHRINK);
        top_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);

        Text1.set_editable(false);
        Text1.set_cursor_visible(false);
        Text1.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        Text1.get_buffer()->set_text(ReadCredits(appFolder_));
        scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
        scroller_.set_shadow_type(Gtk::SHADOW_IN);
        scroller_.add(Text1);

        cmdOK.set_halign(Gtk::ALIGN_END);
        cmdOK.signal_clicked().connect([this] { cmdOK_Click(); });
        layout_.set_spacing(8);
        layout_.set_border_width(10);
        layout_.pack_start(top_, Gtk::PACK_SHRINK);
        layout_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
        layout_.pack_start(cmdOK, Gtk::PACK_SHRINK);
        add(layout_);
        layout_.show_all();
        // OK becomes the default widget, so Enter closes the box.
        cmdOK.set_can_default(true);
        cmdOK.grab_default();
        cmdOK.grab_focus();
    });
}

void frmAbout::cmdOK_Click() {
    IgnoringErrors([&] {
        // Hiding comes before onUnload, since the owner may drop the window in that callback.
        hide();
        if (onUnload) {
            onUnload();
        }
    });
}

}  // namespace vz

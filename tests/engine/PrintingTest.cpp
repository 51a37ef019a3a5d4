// What the print dialogs of the program's own process can offer, and that the kiosk's own
// print preview works within that.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "browser/control/EngineDialogs.h"
#include "browser/control/EngineEnvironment.h"

namespace vz::test {
namespace {

struct SeenPrinter {
    std::string name;
    std::string backend;
};

// Every printer this process finds, waiting until each back end has listed its own.
std::vector<SeenPrinter> PrintersOfThisProcess() {
    std::vector<SeenPrinter> seen;
    gtk_enumerate_printers(
        [](GtkPrinter* printer, gpointer data) -> gboolean {
            GtkPrintBackend* backend = gtk_printer_get_backend(printer);
            static_cast<std::vector<SeenPrinter>*>(data)->push_back(
                {gtk_printer_get_name(printer), backend ? G_OBJECT_TYPE_NAME(backend) : ""});
            return FALSE;
        },
        &seen, nullptr, TRUE);
    return seen;
}

void ExpectNoFileOrCommandPrinter(const std::vector<SeenPrinter>& printers) {
    for (const SeenPrinter& p : printers) {
        EXPECT_NE(p.backend, "GtkPrintBackendFile") << p.name;
        EXPECT_NE(p.backend, "GtkPrintBackendLpr") << p.name;
        EXPECT_NE(p.name, "Print to File");
        EXPECT_NE(p.name, "Print to LPR");
    }
}

std::string Setting(const char* name) {
    gchar* value = nullptr;
    g_object_get(gtk_settings_get_default(), name, &value, nullptr);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

// The texts of every combo box inside a widget tree (internal children included).
void CollectComboTexts(GtkWidget* widget, std::vector<std::string>& texts) {
    if (GTK_IS_COMBO_BOX(widget)) {
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(widget));
        GtkTreeIter iter;
        if (model && gtk_tree_model_get_n_columns(model) > 0 &&
            gtk_tree_model_get_column_type(model, 0) == G_TYPE_STRING &&
            gtk_tree_model_get_iter_first(model, &iter)) {
            do {
                gchar* text = nullptr;
                gtk_tree_model_get(model, &iter, 0, &text, -1);
                texts.push_back(text ? text : "");
                g_free(text);
            } while (gtk_tree_model_iter_next(model, &iter));
        }
    }
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                CollectComboTexts(child, *static_cast<std::vector<std::string>*>(data));
            },
            &texts);
    }
}

TEST(PrintingTest, OnlyPrintersAreOfferedAndThePreviewStillPrints) {
    // The engine environment of the test program is set up as the kiosk's is.
    EXPECT_EQ(Setting("gtk-print-backends"), kPrintBackends);
    EXPECT_EQ(Setting("gtk-print-preview-command"), "");
    ExpectNoFileOrCommandPrinter(PrintersOfThisProcess());

    // The Page Setup dialog's printer list has nothing but printers either.
    GtkWidget* pageSetup = gtk_page_setup_unix_dialog_new("Page Setup", nullptr);
    WaitFor([] { return false; }, 1000);  // its back ends list their printers meanwhile
    std::vector<std::string> comboTexts;
    CollectComboTexts(pageSetup, comboTexts);
    gtk_widget_destroy(pageSetup);
    EXPECT_THAT(comboTexts, ::testing::Contains(::testing::HasSubstr("Any Printer")));
    EXPECT_THAT(comboTexts, ::testing::Not(::testing::Contains(::testing::HasSubstr("File"))));

    // The kiosk's own preview prints through the engine into a PDF and shows its pages.
    TestServer server;
    server.Page("/page.html",
                "<html><head><title>P</title></head><body>"
                "<div style='height:300px;border:10px solid black'>Printed</div></body></html>");
    ControlWindow window;
    const BrowserId id = window.AddBrowserAndWait();
    ASSERT_TRUE(window.NavigateAndWait(id, server.Url("/page.html")));
    std::string pageLabel;
    bool pdfExisted = false;
    SetEngineDialogObserver([&](const std::string& title, GtkWidget* dialog) {
        EXPECT_EQ(title, "Print Preview");
        const char* file =
            static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), kPreviewFileKey));
        pdfExisted = file && std::filesystem::file_size(file) > 0;
        std::vector<std::string> labels;
        GtkWidget* label = nullptr;
        struct Find {
            static void Run(GtkWidget* w, gpointer data) {
                if (std::string(gtk_widget_get_name(w)) == kPreviewPageLabelName) {
                    *static_cast<GtkWidget**>(data) = w;
                }
                if (GTK_IS_CONTAINER(w)) {
                    gtk_container_forall(GTK_CONTAINER(w), &Find::Run, data);
                }
            }
        };
        Find::Run(dialog, &label);
        pageLabel = label ? gtk_label_get_text(GTK_LABEL(label)) : "";
        return static_cast<int>(GTK_RESPONSE_CLOSE);
    });
    window.Control().PrintPreview(id);
    SetEngineDialogObserver(nullptr);
    EXPECT_TRUE(pdfExisted);
    EXPECT_EQ(pageLabel, "Page 1 of 1");

    // And afterwards the process is back to printers only.
    EXPECT_EQ(Setting("gtk-print-backends"), kPrintBackends);
    ExpectNoFileOrCommandPrinter(PrintersOfThisProcess());
}

}  // namespace
}  // namespace vz::test

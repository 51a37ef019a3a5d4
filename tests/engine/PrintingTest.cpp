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

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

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

void CollectModelTexts(GtkTreeModel* model, std::vector<std::string>& texts) {
    GtkTreeIter iter;
    if (!model || !gtk_tree_model_get_iter_first(model, &iter)) {
        return;
    }
    const int columns = gtk_tree_model_get_n_columns(model);
    do {
        for (int c = 0; c < columns; ++c) {
            if (gtk_tree_model_get_column_type(model, c) == G_TYPE_STRING) {
                gchar* text = nullptr;
                gtk_tree_model_get(model, &iter, c, &text, -1);
                texts.push_back(text ? text : "");
                g_free(text);
            }
        }
    } while (gtk_tree_model_iter_next(model, &iter));
}

// The texts of every list inside a dialog (combo boxes and tree views, internal children
// included): where the print dialogs show their printers.
std::vector<std::string> ListTexts(GtkWidget* widget) {
    std::vector<std::string> texts;
    std::vector<GtkWidget*> pending{widget};
    while (!pending.empty()) {
        GtkWidget* w = pending.back();
        pending.pop_back();
        if (GTK_IS_COMBO_BOX(w)) {
            CollectModelTexts(gtk_combo_box_get_model(GTK_COMBO_BOX(w)), texts);
        } else if (GTK_IS_TREE_VIEW(w)) {
            CollectModelTexts(gtk_tree_view_get_model(GTK_TREE_VIEW(w)), texts);
        }
        if (GTK_IS_CONTAINER(w)) {
            gtk_container_forall(
                GTK_CONTAINER(w),
                [](GtkWidget* child, gpointer data) {
                    static_cast<std::vector<GtkWidget*>*>(data)->push_back(child);
                },
                &pending);
        }
    }
    return texts;
}

// The lists of the print dialog and the Page Setup dialog as they are made now.
std::vector<std::string> PrintDialogTexts() {
    GtkWidget* dialog = gtk_print_unix_dialog_new("Print", nullptr);
    std::vector<std::string> texts = ListTexts(dialog);
    gtk_widget_destroy(dialog);
    return texts;
}

std::vector<std::string> PageSetupTexts() {
    GtkWidget* dialog = gtk_page_setup_unix_dialog_new("Page Setup", nullptr);
    std::vector<std::string> texts = ListTexts(dialog);
    gtk_widget_destroy(dialog);
    return texts;
}

TEST(PrintingTest, OnlyPrintersAreOfferedAndThePreviewStillPrints) {
    // The engine environment of the test program is set up as the kiosk's is.
    EXPECT_EQ(Setting("gtk-print-backends"), kPrintBackends);
    EXPECT_EQ(Setting("gtk-print-preview-command"), "");
    ExpectNoFileOrCommandPrinter(PrintersOfThisProcess());

    // The print and Page Setup dialogs list no file printer and no command either.
    for (const std::vector<std::string>& texts : {PrintDialogTexts(), PageSetupTexts()}) {
        EXPECT_THAT(texts, Not(Contains(HasSubstr("Print to File"))));
        EXPECT_THAT(texts, Not(Contains(HasSubstr("LPR"))));
    }
    EXPECT_THAT(PageSetupTexts(), Contains(HasSubstr("Any Printer")));

    // These checks do see the file printer whenever this process has it: the moment the
    // print preview needs it. (The Page Setup dialog leaves virtual printers such as
    // "Print to File" out in any case.)
    std::vector<SeenPrinter> whilePreviewing;
    std::vector<std::string> printDialogWhilePreviewing;
    WithFilePrinterOnly([&] {
        whilePreviewing = PrintersOfThisProcess();
        printDialogWhilePreviewing = PrintDialogTexts();
    });
    ASSERT_EQ(whilePreviewing.size(), 1u);
    EXPECT_EQ(whilePreviewing[0].name, "Print to File");
    EXPECT_EQ(whilePreviewing[0].backend, "GtkPrintBackendFile");
    EXPECT_THAT(printDialogWhilePreviewing, Contains(HasSubstr("Print to File")));
    EXPECT_EQ(Setting("gtk-print-backends"), kPrintBackends);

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

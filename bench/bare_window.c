/* The yardstick of bench/startup: the least a WebKitGTK program does to show a page. One
 * window, one web view with the engine's default settings, the web-process sandbox on,
 * the address from the command line. With --no-acceleration the view composites without
 * the GPU (hardware acceleration policy "never"), as the kiosk does on a machine without
 * one: the floor that setting alone reaches. */

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    gboolean accelerate = TRUE;
    if (argc == 3 && g_strcmp0(argv[1], "--no-acceleration") == 0) {
        accelerate = FALSE;
        argv[1] = argv[2];
        argc = 2;
    }
    if (argc != 2) {
        g_printerr("usage: %s [--no-acceleration] URL\n", argv[0]);
        return 2;
    }
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 1024);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    if (!accelerate) {
        webkit_settings_set_hardware_acceleration_policy(
            webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
            WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

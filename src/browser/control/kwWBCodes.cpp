// The numbers the control's events carry where the engine speaks in its own terms: key
// codes, failure codes of loads and the codes of TLS problems.

#include <cstdint>

#include "browser/control/kwWBPrivate.h"

namespace vz {

// Windows virtual-key code of a GDK key value, 0 for keys without one.
long VirtualKeyOf(guint keyval) {
    guint upper = gdk_keyval_to_upper(keyval);
    if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) {
        return static_cast<long>(upper - GDK_KEY_A + 'A');
    }
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
        return static_cast<long>(keyval - GDK_KEY_0 + '0');
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) {
        return static_cast<long>(keyval - GDK_KEY_F1 + 0x70);
    }
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) {
        return static_cast<long>(keyval - GDK_KEY_KP_0 + 0x60);
    }
    switch (keyval) {
        case GDK_KEY_BackSpace:
            return 0x08;
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab:
            return 0x09;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            return 0x0D;
        case GDK_KEY_Escape:
            return 0x1B;
        case GDK_KEY_space:
            return 0x20;
        case GDK_KEY_Page_Up:
            return 0x21;
        case GDK_KEY_Page_Down:
            return 0x22;
        case GDK_KEY_End:
            return 0x23;
        case GDK_KEY_Home:
            return 0x24;
        case GDK_KEY_Left:
            return 0x25;
        case GDK_KEY_Up:
            return 0x26;
        case GDK_KEY_Right:
            return 0x27;
        case GDK_KEY_Down:
            return 0x28;
        case GDK_KEY_Insert:
            return 0x2D;
        case GDK_KEY_Delete:
            return 0x2E;
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R:
            return 0x10;
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R:
            return 0x11;
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R:
            return 0x12;
        case GDK_KEY_plus:
        case GDK_KEY_equal:
            return 0xBB;
        case GDK_KEY_minus:
            return 0xBD;
        default:
            return 0;
    }
}

// The HRESULT a failed load reports when it has no HTTP status.
long FailureCode(const GError* error) {
    constexpr long kCannotConnect = static_cast<std::int32_t>(0x800C0004);
    constexpr long kNotFound = static_cast<std::int32_t>(0x800C0005);
    constexpr long kTimeout = static_cast<std::int32_t>(0x800C000B);
    constexpr long kUnknownProtocol = static_cast<std::int32_t>(0x800C000D);
    constexpr long kSecurity = static_cast<std::int32_t>(0x800C000E);
    constexpr long kDownloadFailure = static_cast<std::int32_t>(0x800C0008);
    if (!error) {
        return kDownloadFailure;
    }
    if (error->domain == G_RESOLVER_ERROR) {
        return kNotFound;
    }
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE:
                return kCannotConnect;
            case G_IO_ERROR_TIMED_OUT:
                return kTimeout;
            default:
                break;
        }
    }
    if (error->domain == G_TLS_ERROR) {
        return kSecurity;
    }
    if (error->domain == WEBKIT_NETWORK_ERROR &&
        error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) {
        return kUnknownProtocol;
    }
    if (error->domain == WEBKIT_POLICY_ERROR &&
        error->code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) {
        return kUnknownProtocol;
    }
    // libsoup reports refused connections through its own domain in some versions.
    if (error->message && strstr(error->message, "refused")) {
        return kCannotConnect;
    }
    return kDownloadFailure;
}

// The WinINet code of the worst TLS problem, for the HTTPS-problem event.
long TlsProblemCode(GTlsCertificateFlags flags) {
    if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) {
        return 12038;  // common name incorrect
    }
    if (flags & (G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_NOT_ACTIVATED)) {
        return 12037;  // date invalid
    }
    if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) {
        return 12045;  // invalid certificate authority
    }
    if (flags & G_TLS_CERTIFICATE_REVOKED) {
        return 12170;  // revoked
    }
    return 12055;  // the certificate contains errors
}

}  // namespace vz

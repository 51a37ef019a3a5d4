/*
 * Routes error and message text to a replaceable message-box handler, falling back to standard
 * error when none is set. CurrentErrorText must run inside a catch block: it rethrows the active
 * exception to map it to a classic error number and description, and FormatErrorText builds the
 * line. ReportCurrentException sends that line through LogAllErrors without letting anything
 * escape.
 */
#include "core/modMain.h"

#include <cstdio>
#include <new>
#include <stdexcept>

namespace vz {

namespace {

// A function-local static, so the handler exists on first use whatever the order of static
// initialisation.
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    Handler() = std::move(handler);
}

int CoreMessageBox(const std::string& text, int flags, const std::string& title) {
    if (Handler()) {
        return Handler()(text, flags, title);
    }
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    // Without a handler, the low four bits select the buttons: Yes/No and Yes/No/Cancel questions
    // answer Yes, and every other set answers OK.
    switch (flags & 0xF) {
        case mb::kYesNo:
        case mb::kYesNoCancel:
            return mb::kIdYes;
        default:
            return mb::kIdOk;
    }
}

void LogAllErrors(std::string& message) {
    std::fprintf(stderr, "vavivizodure: %s\n", message.c_str());
    std::fflush(stderr);
    try {
        if (Handler()) {
            Handler()(message, mb::kOk | mb::kIconStop | mb::kSystemModal,
                      "FATAL ERROR in LogAllErrors");
        }
    } catch (...) {
        // The box itself failed; there is nobody left to tell.
    }
}

std::string FormatErrorText(long number, std::string_view description, std::string_view procedure,
                            OwnerKind kind, std::string_view owner) {
    std::string text = "Error " + std::to_string(number) + " (";
    text += description;
    text += ") in procedure ";
    text += procedure;
    text += kind == OwnerKind::Form ? " of Form " : " of Module ";
    text += owner;
    return text;
}

std::string CurrentErrorText(std::string_view procedure, OwnerKind kind, std::string_view owner) {
    long number = kErrInvalidCall;
    std::string description;
    try {
        // Rethrowing with no active exception calls std::terminate, so this is valid only from
        // within a handler.
        throw;
    } catch (const VbError& e) {
        number = e.number;
        description = e.description;
    } catch (const std::bad_alloc&) {
        number = kErrOutOfMemory;
        description = "Out of memory";
    } catch (const std::out_of_range&) {
        number = kErrSubscript;
        description = "Subscript out of range";
    } catch (const std::exception& e) {
        // This clause comes after bad_alloc and out_of_range, which derive from std::exception and
        // would otherwise land here. Other standard exceptions keep number 5, with what() as the
        // text.
        description = e.what();
    } catch (...) {
        description = "Unknown error";
    }
    return FormatErrorText(number, description, procedure, kind, owner);
}

void ReportCurrentException(std::string_view procedure, OwnerKind kind,
                            std::string_view owner) noexcept {
    try {
        std::string text = CurrentErrorText(procedure, kind, owner);
        LogAllErrors(text);
    } catch (...) {
        // Even building the text failed (out of memory); the procedure still returns.
    }
}

}  // namespace vz

#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/VbError.h"

namespace vz {

// Message box flags and answers with the numbers of the Win32 API, which every window of
// the program passes around; winctl turns them into real dialogs.
namespace mb {
inline constexpr int kOk = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kYesNoCancel = 3;
inline constexpr int kYesNo = 4;
inline constexpr int kIconStop = 16;
inline constexpr int kIconQuestion = 32;
inline constexpr int kIconExclamation = 48;
inline constexpr int kIconInformation = 64;
inline constexpr int kSystemModal = 4096;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
}  // namespace mb

// The core cannot show windows. The user interface installs the function that shows a
// message box (and tests install one that answers from a queue); until then a box is
// only written to standard error and answered with its first button.
using MessageBoxHandler =
    std::function<int(const std::string& text, int flags, const std::string& title)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
// Shows a box owned by the desktop (no owner window) and returns the pressed button.
int CoreMessageBox(const std::string& text, int flags, const std::string& title);

// Shows the error text in a stop box titled "FATAL ERROR in LogAllErrors" and writes it
// as one line to standard error, which the journal keeps on a kiosk run by systemd.
// Returns silently when the box itself cannot be shown.
void LogAllErrors(std::string& message);

enum class OwnerKind { Form, Module };

// "Error N (description) in procedure P of Form F" / "... of Module M".
std::string FormatErrorText(long number, std::string_view description, std::string_view procedure,
                            OwnerKind kind, std::string_view owner);

// The error text for the exception being handled. Must be called from inside a catch
// block.
std::string CurrentErrorText(std::string_view procedure, OwnerKind kind, std::string_view owner);

// The common handler: reports the exception being handled through LogAllErrors. Must be
// called from inside a catch block.
void ReportCurrentException(std::string_view procedure, OwnerKind kind,
                            std::string_view owner) noexcept;

// Runs a procedure body under the common handler. An error ends the body, is reported,
// and the procedure returns normally: a function returns its default value. No exception
// leaves this helper, so it is the boundary at which GTK and WebKit callbacks stop them.
template <class F>
auto Guarded(OwnerKind kind, std::string_view owner, std::string_view procedure, F&& body)
    -> decltype(body()) {
    using R = decltype(body());
    try {
        return body();
    } catch (...) {
        ReportCurrentException(procedure, kind, owner);
    }
    if constexpr (!std::is_void_v<R>) {
        return R{};
    }
}

template <class F>
auto FormGuard(std::string_view form, std::string_view procedure, F&& body) {
    return Guarded(OwnerKind::Form, form, procedure, std::forward<F>(body));
}

template <class F>
auto ModuleGuard(std::string_view module, std::string_view procedure, F&& body) {
    return Guarded(OwnerKind::Module, module, procedure, std::forward<F>(body));
}

// For the few routines that run with errors ignored: a failure yields the default value
// and no message.
template <class F>
auto IgnoringErrors(F&& body) -> decltype(body()) {
    using R = decltype(body());
    try {
        return body();
    } catch (...) {
    }
    if constexpr (!std::is_void_v<R>) {
        return R{};
    }
}

}  // namespace vz

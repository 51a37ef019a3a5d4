#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace vz {

// A run-time error as the common error handler reports it: a number and a description.
// Conversions and indexes raise the numbers of the classic runtime so that messages read
// the same everywhere ("Error 13 (Type mismatch) ...").
struct VbError : std::runtime_error {
    VbError(long number, std::string description)
        : std::runtime_error(description), number(number), description(std::move(description)) {}
    long number;
    std::string description;
};

inline constexpr long kErrInvalidCall = 5;
inline constexpr long kErrOverflow = 6;
inline constexpr long kErrOutOfMemory = 7;
inline constexpr long kErrSubscript = 9;
inline constexpr long kErrTypeMismatch = 13;

[[noreturn]] void RaiseTypeMismatch();
[[noreturn]] void RaiseSubscriptOutOfRange();

// Conversions of text to numbers with the classic rules: surrounding blanks are ignored,
// "&H" introduces hexadecimal, fractions round half to even, and anything else is a type
// mismatch (13). Values outside the target type overflow (6).
long CLng(const std::string& text);
int CInt(const std::string& text);
double CDbl(const std::string& text);
// "True"/"False" in any case, or a number (non-zero is True).
bool CBool(const std::string& text);

// Checked element access that raises 9 instead of undefined behaviour.
template <class Container>
auto& At(Container& c, long index) {
    if (index < 0 || static_cast<std::size_t>(index) >= c.size()) {
        RaiseSubscriptOutOfRange();
    }
    return c[static_cast<std::size_t>(index)];
}

}  // namespace vz

/*
 * Converts text to numbers and booleans by the classic runtime's rules, raising VbError on
 * failure. ParseNumber is shared by every conversion; CLng and CInt then round its result with
 * RoundToLong, which overflows outside the target range.
 */
#include "core/VbError.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/TextCodec.h"

namespace vz {

void RaiseTypeMismatch() {
    throw VbError(kErrTypeMismatch, "Type mismatch");
}

void RaiseSubscriptOutOfRange() {
    throw VbError(kErrSubscript, "Subscript out of range");
}

namespace {

[[noreturn]] void RaiseOverflow() {
    throw VbError(kErrOverflow, "Overflow");
}

// Parses the whole text as a number or raises a type mismatch.
double ParseNumber(const std::string& text) {
    std::string t = TrimBlanks(text);
    if (t.empty()) {
        RaiseTypeMismatch();
    }
    if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h')) {
        char* end = nullptr;
        errno = 0;
        unsigned long long v = std::strtoull(t.c_str() + 2, &end, 16);
        // strtoull would skip a blank and accept a sign after &H, so those are refused here;
        // "&H-1" raises 13 rather than wrapping.
        if (*end != '\0' || errno == ERANGE || t[2] == '-' || t[2] == '+' || t[2] == ' ') {
            RaiseTypeMismatch();
        }
        // Hex literals of up to 8 digits are 32-bit two's complement, as "&HFFFFFFFF" = -1.
        if (t.size() - 2 <= 8) {
            // For example "&H80000000" is 2147483648 unsigned and becomes -2147483648.
            return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
        }
        // Nine or more digits keep the unsigned value, so CLng("&H100000000") overflows.
        return static_cast<double>(v);
    }
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || std::isnan(v) || std::isinf(v)) {
        // strtod accepts "inf", "nan" and hexadecimal floats; the classic runtime does not.
        RaiseTypeMismatch();
    }
    // Hex floats such as "0x1A" are finite and fully consumed, so only this letter scan rejects
    // them; 'e' stays allowed, so "1e3" is 1000.
    for (char c : t) {
        if (c == 'x' || c == 'X' || c == 'n' || c == 'N' || c == 'i' || c == 'I') {
            RaiseTypeMismatch();
        }
    }
    return v;
}

long RoundToLong(double v, long min, long max) {
    double r = std::nearbyint(v);  // the default rounding mode rounds half to even
    // Checked after rounding: CInt("32767.4") is 32767, but "32767.5" rounds to 32768 and
    // overflows.
    if (r < static_cast<double>(min) || r > static_cast<double>(max)) {
        RaiseOverflow();
    }
    return static_cast<long>(r);
}

}  // namespace

long CLng(const std::string& text) {
    return RoundToLong(ParseNumber(text), INT32_MIN, INT32_MAX);
}

int CInt(const std::string& text) {
    return static_cast<int>(RoundToLong(ParseNumber(text), INT16_MIN, INT16_MAX));
}

double CDbl(const std::string& text) {
    return ParseNumber(text);
}

bool CBool(const std::string& text) {
    std::string t = TrimBlanks(text);
    if (t.size() == 4 && (t[0] == 'T' || t[0] == 't') && (t[1] == 'R' || t[1] == 'r') &&
        (t[2] == 'U' || t[2] == 'u') && (t[3] == 'E' || t[3] == 'e')) {
        return true;
    }
    if (t.size() == 5) {
        std::string lower;
        for (char c : t) {
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (lower == "false") {
            return false;
        }
    }
    // Anything else must be a number: "-1" is True, "0" False, "Yes" raises 13.
    return ParseNumber(t) != 0.0;
}

}  // namespace vz

#include "core/SecureString.h"

#include <sodium.h>

namespace vz {

void WipeString(std::string& text) {
    // Growing to the capacity never reallocates, so the zeroing reaches every byte the
    // string's buffer has held.
    text.resize(text.capacity());
    sodium_memzero(text.data(), text.size());
    text.clear();
}

}  // namespace vz

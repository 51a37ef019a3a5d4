#pragma once

#include <string>

namespace vz {

// Overwrites the whole buffer of the string, also the part past its length where an
// earlier, longer content may linger, in a way the compiler cannot drop, and leaves the
// string empty. For passwords and other secrets once they have been used.
void WipeString(std::string& text);

// Wipes the string when the scope ends, on every path out of it.
class WipeOnExit {
  public:
    explicit WipeOnExit(std::string& text) : text_(text) {}
    ~WipeOnExit() { WipeString(text_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

  private:
    std::string& text_;
};

}  // namespace vz

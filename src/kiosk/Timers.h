#pragma once

#include <string>

namespace vz {

// The settings key under the hive root that holds the kiosk's settings.
inline constexpr const char* kSettingsKey = "Software\\Kestralwick\\KestralwickTimer";
inline constexpr const char* kSettingsAppName = "KestralwickTimer";

// The password an untouched kiosk accepts, and the built-in page that is both the default
// start address and where refused navigations are sent. Both come from the build settings.
std::string FactoryAdminPassword();
std::string KioskHomeUrl();

// True when the typed password is the administrator's. A password stored in plain text by
// an older install is accepted and replaced by its hash on the first correct entry. False
// for every entry while the settings file is damaged and has no last good copy.
bool CheckAdminPassword(const std::string& typed);
// True while the administrator has not changed the factory password (also when nothing
// is stored). False while the settings file is damaged and has no last good copy, so that
// nobody is offered to set a new password in place of the unknown one.
bool IsDefaultAdminPassword();
// Stores the password as an Argon2id hash. False when the hash or the write failed.
bool SaveAdminPassword(const std::string& password);

std::string GetDefaultUrl();
// Stores the URL unchanged (blanks kept), unless it is blank.
void SaveDefaultUrl(const std::string& url);

// Argon2id in libsodium's string form ("$argon2id$v=19$m=...").
std::string HashPassword(const std::string& password);
bool IsPasswordHash(const std::string& stored);
// Compares in constant time, against a hash or a legacy plain-text value.
bool VerifyPassword(const std::string& stored, const std::string& typed);

}  // namespace vz

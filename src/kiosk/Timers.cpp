#include "kiosk/Timers.h"

#include <sodium.h>

#include "core/BuildSettings.h"
#include "core/CRegSettings.h"
#include "core/TextCodec.h"
#include "core/modMain.h"

namespace vz {

namespace {

constexpr const char* kPasswordValue = "PASSWORD";
constexpr const char* kDefaultUrlValue = "URL_DEFALT";
constexpr const char* kHashPrefix = "$argon2id$";

// With the settings file damaged and no last good copy, nothing tells what the
// administrator's password is. The factory password must not open the configuration then:
// whoever damaged the file would have reset the password. The login stays closed until
// the file is repaired. Asked after each read, since a read can be what finds the damage.
bool LoginClosed(CRegSettings& settings) {
    return settings.GetHive().State() == HiveState::DamagedWithoutCopy;
}

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::string FactoryAdminPassword() {
    return build::kFactoryAdminPassword;
}

std::string KioskHomeUrl() {
    return build::kKioskHomeUrl;
}

std::string HashPassword(const std::string& password) {
    if (!SodiumReady()) {
        return {};
    }
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return {};
    }
    return out;
}

bool IsPasswordHash(const std::string& stored) {
    return stored.rfind(kHashPrefix, 0) == 0;
}

bool VerifyPassword(const std::string& stored, const std::string& typed) {
    if (!SodiumReady()) {
        return false;
    }
    if (IsPasswordHash(stored)) {
        return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
    }
    // A plain-text value from an older install. Hashing both sides first gives equal-length
    // inputs for the constant-time comparison, so neither the content nor the length of
    // the stored password leaks through timing.
    unsigned char a[crypto_generichash_BYTES];
    unsigned char b[crypto_generichash_BYTES];
    crypto_generichash(a, sizeof a, reinterpret_cast<const unsigned char*>(stored.data()),
                       stored.size(), nullptr, 0);
    crypto_generichash(b, sizeof b, reinterpret_cast<const unsigned char*>(typed.data()),
                       typed.size(), nullptr, 0);
    return sodium_memcmp(a, b, sizeof a) == 0;
}

bool CheckAdminPassword(const std::string& typed) {
    return IgnoringErrors([&] {
        CRegSettings& settings = Settings();
        const std::string factory = FactoryAdminPassword();
        std::string stored = settings.GetRunSetting(kSettingsKey, kPasswordValue, factory);
        if (LoginClosed(settings) || !VerifyPassword(stored, typed)) {
            return false;
        }
        // Only a value actually stored in plain text is replaced; an absent value means
        // "factory default" and stays absent.
        if (!IsPasswordHash(stored) &&
            settings.GetRunSetting(kSettingsKey, kPasswordValue, "").size() > 0) {
            std::string hash = HashPassword(typed);
            if (!hash.empty()) {
                settings.SaveRunSetting(kSettingsKey, kPasswordValue, hash);
            }
        }
        return true;
    });
}

bool IsDefaultAdminPassword() {
    return IgnoringErrors([] {
        CRegSettings& settings = Settings();
        settings.AppName(kSettingsAppName);
        const std::string factory = FactoryAdminPassword();
        std::string stored = settings.GetSetting("", kPasswordValue, factory);
        return !LoginClosed(settings) && VerifyPassword(stored, factory);
    });
}

bool SaveAdminPassword(const std::string& password) {
    return IgnoringErrors([&] {
        std::string hash = HashPassword(password);
        return !hash.empty() && Settings().SaveRunSetting(kSettingsKey, kPasswordValue, hash);
    });
}

std::string GetDefaultUrl() {
    return IgnoringErrors([] {
        CRegSettings& settings = Settings();
        settings.AppName(kSettingsAppName);
        return settings.GetSetting("", kDefaultUrlValue, KioskHomeUrl());
    });
}

void SaveDefaultUrl(const std::string& url) {
    IgnoringErrors([&] {
        CRegSettings& settings = Settings();
        settings.AppName(kSettingsAppName);
        if (!TrimBlanks(url).empty()) {
            settings.SaveSetting("", kDefaultUrlValue, url);
        }
    });
}

}  // namespace vz

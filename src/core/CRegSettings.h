#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Hive.h"

namespace vz {

// The one class through which the program reads and writes machine settings. Every
// failure becomes a plain result (false, the caller's default, or nothing); it never
// raises and never shows a message. A hive that cannot be written (no rights, or a damaged
// settings file) behaves as a registry without rights; a damaged one reads from its last
// good copy.
class CRegSettings {
  public:
    explicit CRegSettings(std::shared_ptr<Hive> hive);

    // Non-empty values are stored trimmed of blanks; an empty value restores the default.
    const std::string& Company() const { return company_; }
    void Company(const std::string& value);
    const std::string& AppName() const { return appName_; }
    void AppName(const std::string& value);

    // Application-relative: "Software\<Company>\<AppName>[\<Section>]".
    bool DeleteSetting(const std::string& section, const std::string& key = "");
    std::string GetSetting(const std::string& section, const std::string& key,
                           const std::string& defaultValue = "");
    bool SaveSetting(const std::string& section, const std::string& key,
                     const std::string& setting);
    // Rows of (name, data) for the REG_SZ values of the key, in enumeration order; nullopt
    // when the key is missing or holds no string value.
    std::optional<std::vector<std::array<std::string, 2>>> GetAllSettings(
        const std::string& section);

    // Absolute: Section is the whole key path below the hive root.
    bool DeleteRunSetting(const std::string& section, const std::string& key = "");
    std::string GetRunSetting(const std::string& section, const std::string& key,
                              const std::string& defaultValue = "");
    bool SaveRunSetting(const std::string& section, const std::string& key,
                        const std::string& setting);
    bool SaveSettingDWORD(const std::string& section, const std::string& key, std::int32_t setting);
    std::int32_t GetSettingDWORD(const std::string& section, const std::string& key,
                                 std::int32_t defaultValue = 0);

    // Always writes under the Explorer policies key; Section is ignored.
    bool SaveSettingPoliciesDWORD(const std::string& section, const std::string& key,
                                  std::int32_t setting);

    Hive& GetHive() { return *hive_; }

  private:
    std::string BuildKeyPath(const std::string& section) const;
    std::string ReadString(const std::string& keyPath, const std::string& key,
                           const std::string& defaultValue);
    bool WriteString(const std::string& keyPath, const std::string& key,
                     const std::string& setting);
    bool WriteDword(const std::string& keyPath, const std::string& key, std::int32_t setting);

    std::shared_ptr<Hive> hive_;
    std::string company_;
    std::string appName_;
};

inline constexpr const char* kDefaultCompany = "Kestralwick";
inline constexpr const char* kExplorerPoliciesKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\policies\\Explorer";

// The shared instance, created on first use on the hive file set at start-up (the
// program's default is "<app folder>/hklm.sqlite"). Naming another file drops the
// instance, so the next use opens that file.
void SetSettingsHiveFile(const std::filesystem::path& file);
CRegSettings& Settings();

// For start-up: when the shared settings file is damaged, says so in a box and on standard
// error (the journal keeps it) and returns true. The kiosk then runs from the last good
// copy, or with the built-in settings and the administrator login closed.
bool ReportDamagedSettings();

}  // namespace vz

/*
 * Stores settings as registry-style keys and values in a Hive. String values are written with a
 * trailing NUL and decoded as system text when read, and DWORDs are stored as four little-endian
 * bytes. The Setting methods place the section under Software\company\application, while the Run
 * methods and the DWORD ones take the section as a full key path. Settings makes one shared
 * CRegSettings lazily for the current hive file, and SetSettingsHiveFile drops it when another
 * file is named. ReportDamagedSettings tells of a damaged hive both on stderr and in a message
 * box.
 */
#include "core/CRegSettings.h"

#include <cstdio>

#include "core/BuildSettings.h"
#include "core/TextCodec.h"
#include "core/modMain.h"

namespace vz {

namespace {

// "*" names the key's unnamed default value in every operation.
std::string ValueName(const std::string& key) {
    return key == "*" ? std::string() : key;
}

}  // namespace

CRegSettings::CRegSettings(std::shared_ptr<Hive> hive)
    : hive_(std::move(hive)), company_(kDefaultCompany), appName_(build::kProductName) {}

void CRegSettings::Company(const std::string& value) {
    // An empty name brings back the default; any other name is trimmed of blanks.
    company_ = value.empty() ? std::string(kDefaultCompany) : TrimBlanks(value);
}

void CRegSettings::AppName(const std::string& value) {
    appName_ = value.empty() ? std::string(build::kProductName) : TrimBlanks(value);
}

std::string CRegSettings::BuildKeyPath(const std::string& section) const {
    // Company C, application A and section S give Software\C\A\S; an empty section names the
    // application key itself.
    std::string path = "Software\\" + company_ + "\\" + appName_;
    if (!section.empty()) {
        path += "\\" + section;
    }
    return path;
}

std::string CRegSettings::ReadString(const std::string& keyPath, const std::string& key,
                                     const std::string& defaultValue) {
    auto value = hive_->QueryValue(keyPath, ValueName(key));
    // A missing value and an empty one both give the default.
    if (!value || value->data.empty()) {
        return defaultValue;
    }
    // The last stored byte is taken for the terminating NUL and dropped, whatever it is:
    // a value written without its NUL loses its last character, as with the ANSI API.
    // The type is not checked either.
    std::string_view bytes(reinterpret_cast<const char*>(value->data.data()),
                           value->data.size() - 1);
    return DecodeSystemText(bytes);
}

bool CRegSettings::WriteString(const std::string& keyPath, const std::string& key,
                               const std::string& setting) {
    Bytes data(setting.begin(), setting.end());
    // The NUL added here is the byte ReadString drops, so "ab" is stored as three bytes and read
    // back as "ab".
    data.push_back(0);
    return hive_->SetValue(keyPath, ValueName(key), REG_SZ, data);
}

bool CRegSettings::WriteDword(const std::string& keyPath, const std::string& key,
                              std::int32_t setting) {
    // Stored low byte first: -2 becomes 0xFFFFFFFE, and the bytes FE FF FF FF.
    auto u = static_cast<std::uint32_t>(setting);
    Bytes data{static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
               static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    return hive_->SetValue(keyPath, ValueName(key), REG_DWORD, data);
}

bool CRegSettings::DeleteSetting(const std::string& section, const std::string& key) {
    if (!key.empty()) {
        return hive_->DeleteValue(BuildKeyPath(section), ValueName(key));
    }
    // Without a value name the subkey Section of the application key goes; like the
    // registry, a key that still has subkeys is refused.
    if (section.empty() || !hive_->KeyExists(BuildKeyPath(""))) {
        return false;
    }
    return hive_->DeleteKey(BuildKeyPath(section));
}

bool CRegSettings::DeleteRunSetting(const std::string& section, const std::string& key) {
    // An empty value name deletes nothing and still reports success.
    if (key.empty()) {
        return true;
    }
    return hive_->DeleteValue(section, ValueName(key));
}

std::optional<std::vector<std::array<std::string, 2>>> CRegSettings::GetAllSettings(
    const std::string& section) {
    auto values = hive_->EnumValues(BuildKeyPath(section));
    if (!values) {
        return std::nullopt;
    }
    std::vector<std::array<std::string, 2>> rows;
    for (const auto& v : *values) {
        // Only REG_SZ values become rows, each name paired with its text minus the final byte; an
        // empty value gives an empty text.
        if (v.type != REG_SZ) {
            continue;
        }
        std::string_view bytes(reinterpret_cast<const char*>(v.data.data()),
                               v.data.empty() ? 0 : v.data.size() - 1);
        rows.push_back({v.name, DecodeSystemText(bytes)});
    }
    // A section with no string values gives the same answer as a missing section.
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows;
}

std::string CRegSettings::GetSetting(const std::string& section, const std::string& key,
                                     const std::string& defaultValue) {
    return ReadString(BuildKeyPath(section), key, defaultValue);
}

std::string CRegSettings::GetRunSetting(const std::string& section, const std::string& key,
                                        const std::string& defaultValue) {
    return ReadString(section, key, defaultValue);
}

bool CRegSettings::SaveSetting(const std::string& section, const std::string& key,
                               const std::string& setting) {
    return WriteString(BuildKeyPath(section), key, setting);
}

bool CRegSettings::SaveRunSetting(const std::string& section, const std::string& key,
                                  const std::string& setting) {
    return WriteString(section, key, setting);
}

bool CRegSettings::SaveSettingDWORD(const std::string& section, const std::string& key,
                                    std::int32_t setting) {
    // Unlike SaveSetting, section is the full key path here and is not placed under the
    // application key.
    return WriteDword(section, key, setting);
}

bool CRegSettings::SaveSettingPoliciesDWORD(const std::string& /*section*/, const std::string& key,
                                            std::int32_t setting) {
    // The section is ignored, and the value always goes to kExplorerPoliciesKey.
    return WriteDword(kExplorerPoliciesKey, key, setting);
}

std::int32_t CRegSettings::GetSettingDWORD(const std::string& section, const std::string& key,
                                           std::int32_t defaultValue) {
    auto value = hive_->QueryValue(section, ValueName(key));
    // The value is read into a 4-byte integer: larger data does not fit and the default
    // stands; shorter data fills the low bytes.
    if (!value || value->data.empty() || value->data.size() > 4) {
        return defaultValue;
    }
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < value->data.size(); ++i) {
        // Little-endian, as WriteDword writes: the bytes 01 02 give 0x0201, which is 513.
        u |= static_cast<std::uint32_t>(value->data[i]) << (8 * i);
    }
    return static_cast<std::int32_t>(u);
}

namespace {

struct SharedStore {
    // Used until SetSettingsHiveFile names another file.
    std::filesystem::path file = "hklm.sqlite";
    std::unique_ptr<CRegSettings> settings;
};

SharedStore& GetSharedStore() {
    static SharedStore store;
    return store;
}

}  // namespace

void SetSettingsHiveFile(const std::filesystem::path& file) {
    SharedStore& store = GetSharedStore();
    // Naming the same file again keeps the open settings; another file drops them, so the next
    // Settings call opens the new one.
    if (store.file != file) {
        store.file = file;
        store.settings.reset();
    }
}

CRegSettings& Settings() {
    SharedStore& store = GetSharedStore();
    if (!store.settings) {
        // Made on first use, from whichever file is current at that moment.
        store.settings = std::make_unique<CRegSettings>(std::make_shared<Hive>(store.file));
    }
    return *store.settings;
}

bool ReportDamagedSettings() {
    Hive& hive = Settings().GetHive();
    if (!hive.Damaged()) {
        return false;
    }
    std::string text = hive.StateDescription();
    // Only a damaged hive with no copy adds the note about the administrator login.
    if (hive.State() == HiveState::DamagedWithoutCopy) {
        text += " The administrator login stays closed.";
    }
    // Written and flushed to stderr before the box, so the message reaches the log even if the box
    // is never answered.
    std::fprintf(stderr, "vavivizodure: %s\n", text.c_str());
    std::fflush(stderr);
    CoreMessageBox(text, mb::kOk | mb::kIconExclamation | mb::kSystemModal,
                   "Settings file damaged");
    return true;
}

}  // namespace vz

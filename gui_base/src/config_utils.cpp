#include "gui_base/ConfigUtils.hpp"

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "gui_base/GuiAssert.hpp"

namespace {

wxString settingsPath(const wxString& key)
{
    return "/Settings/" + key;
}

}  // namespace

wxString GetSettingsFolder()
{
    wxString folder = wxGetHomeDir();
    if (folder.empty())
        folder = "/";
    if (!folder.EndsWith("/"))
        folder += "/";
    folder += ".";
    folder += kSettingsVendorName;
    folder += "/";
    return folder;
}

wxFileConfig* CreateSettingsStore(const wxString& globalFile)
{
    wxString folder = GetSettingsFolder();
    wxString folderNoSlash = folder.Left(folder.length() - 1);
    // Only the user may look into the folder: it holds the command paths
    // and templates that the program runs.
    if (!wxDirExists(folderNoSlash) && !wxMkdir(folderNoSlash, 0700))
        wxLogError("Cannot create the settings folder \"%s\".", folderNoSlash);
    wxString localFile = folder + kSettingsAppName + ".conf";
    auto* config = new wxFileConfig(kSettingsAppName, kSettingsVendorName, localFile, globalFile,
                                    wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, wxConvAuto());
    config->SetExpandEnvVars(false);
    config->SetRecordDefaults(false);
    return config;
}

wxConfigBase* GetConfig()
{
    wxConfigBase* config = wxConfigBase::Get(false);
    QZ_GUI_CHECK("config_utils", config != nullptr);
    return config;
}

bool IsCommandSettingKey(const wxString& key)
{
    static const wchar_t* const commandKeys[] = {
        SettingsKey::EditorFileMeta,       SettingsKey::EditorGotoMeta,
        SettingsKey::EditorOptsMeta,       SettingsKey::EditorCustomFileMeta,
        SettingsKey::EditorCustomGotoMeta, SettingsKey::EditorPath,
        SettingsKey::Compiler,
    };
    for (const wchar_t* name : commandKeys)
        if (key == name)
            return true;
    return false;
}

long ReadConfigLong(const wxString& key, long defaultValue)
{
    wxConfigBase* config = GetConfig();
    if (config == nullptr)
        return defaultValue;
    long value = defaultValue;
    if (!config->Read(settingsPath(key), &value, defaultValue))
        value = defaultValue;
    return value;
}

bool ReadConfigBool(const wxString& key, bool defaultValue)
{
    return ReadConfigLong(key, defaultValue ? 1 : 0) == 1;
}

wxString ReadConfigStringDefault(const wxString& key, const wxString& defaultValue)
{
    wxString value = defaultValue;
    if (wxConfigBase* config = GetConfig())
        value = config->Read(settingsPath(key), defaultValue);
    return IsCommandSettingKey(key) ? value : wxExpandEnvVars(value);
}

wxString ReadConfigString(const wxString& key, const wchar_t* defaultValue)
{
    return ReadConfigStringDefault(key, defaultValue != nullptr ? wxString(defaultValue) : wxString());
}

bool WriteConfigLong(const wxString& key, long value)
{
    wxConfigBase* config = GetConfig();
    if (config == nullptr)
        return false;
    config->Write(settingsPath(key), value);
    return config->Flush(false);
}

bool WriteConfigBool(const wxString& key, bool value)
{
    return WriteConfigLong(key, value ? 1 : 0);
}

bool WriteConfigString(const wxString& key, const wxString& value)
{
    wxConfigBase* config = GetConfig();
    if (config == nullptr)
        return false;
    config->Write(settingsPath(key), value);
    return config->Flush(false);
}

wxString GetMostRecentProject()
{
    wxConfigBase* config = GetConfig();
    if (config == nullptr)
        return wxString();
    return wxExpandEnvVars(config->Read("/Recent File List/File1", wxString()));
}

bool GetSaveModifiedFilesOnRun()
{
    return ReadConfigBool(SettingsKey::SaveModifiedFilesOnRunTolvan, false);
}

bool GetReloadModifiedFilesOnShowApp()
{
    return ReadConfigBool(SettingsKey::ReloadModifiedFilesOnShowApp, false);
}

namespace {

wxString& systemSettingsFile()
{
    static wxString path = kDefaultGlobalSettingsFile;
    return path;
}

}  // namespace

wxString GetSystemSettingsFile()
{
    return systemSettingsFile();
}

void SetSystemSettingsFile(const wxString& path)
{
    systemSettingsFile() = path;
}

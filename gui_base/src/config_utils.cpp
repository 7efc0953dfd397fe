#include "gui_base/ConfigUtils.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/utils.h>

#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "os/OsLib.hpp"
#include "os/SafeReplace.hpp"

namespace {

wxString settingsPath(const wxString& key)
{
    return "/Settings/" + key;
}

// The test seam of the lock: how many of the next locks fail, and with what.
struct LockFaults {
    int count = 0;
    int error = ENOLCK;
};

LockFaults& lockFaults()
{
    static LockFaults faults;
    return faults;
}

// " (cause)" for a failure with errno `error`, nothing when no system call
// failed.
wxString causeOf(int error)
{
    return error == 0 ? wxString() : " (" + SystemErrorText(error) + ")";
}

// What identifies one version of the local file.
struct FileStatus {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long seconds = 0;
    long nanoseconds = 0;

    bool operator==(const FileStatus& o) const
    {
        if (exists != o.exists)
            return false;
        return !exists
               || (device == o.device && inode == o.inode && size == o.size && seconds == o.seconds
                   && nanoseconds == o.nanoseconds);
    }
    bool operator!=(const FileStatus& o) const { return !(*this == o); }
};

FileStatus statusOf(const wxString& path)
{
    FileStatus status;
    struct stat info {};
    if (::stat(path.fn_str(), &info) != 0)
        return status;
    status.exists = true;
    status.device = info.st_dev;
    status.inode = info.st_ino;
    status.size = info.st_size;
    status.seconds = info.st_mtim.tv_sec;
    status.nanoseconds = info.st_mtim.tv_nsec;
    return status;
}

// One change made through the store, kept until it is on disk.  Keys are
// absolute paths.
struct Change {
    enum Kind { String, Long, Binary, DeleteEntry, DeleteGroup, RenameEntry, RenameGroup, DeleteAll };
    Change(Kind k, const wxString& path, const wxString& value) : kind(k), key(path), text(value) {}
    Kind kind;
    wxString key;
    wxString text;  // the value, or the new name
    long number = 0;
    bool flag = false;  // DeleteEntry: delete the group when it is left empty
    wxMemoryBuffer bytes;
};

// Collects what a stream writes (the memory stream of the library grows
// its buffer in small steps).
class ByteSink : public wxOutputStream {
public:
    std::string bytes;

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        bytes.append(static_cast<const char*>(buffer), size);
        return size;
    }
};

}  // namespace

// The settings object installed by the main window: a wxFileConfig over the
// two files, exchanged for a fresh one whenever the local file changed on
// disk, and written through the crash-safe file replacement under the lock.
class SharedSettingsStore final : public wxConfigBase {
public:
    SharedSettingsStore(const wxString& localFile, const wxString& globalFile, const wxString& lockFile)
        : wxConfigBase(kSettingsAppName, kSettingsVendorName, localFile, globalFile,
                       wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE),
          m_localFile(localFile), m_globalFile(globalFile), m_lockFile(lockFile)
    {
        SetExpandEnvVars(false);
        SetRecordDefaults(false);
        m_status = statusOf(m_localFile);
        m_file.reset(makeFile());
    }

    ~SharedSettingsStore() override
    {
        if (!m_pending.empty())
            Flush(false);
        discard(m_file.release());
    }

    // wxConfigBase: paths and enumeration.
    void SetPath(const wxString& path) override { m_file->SetPath(path); }
    // A copy of its own: a reload replaces the object whose path this was.
    const wxString& GetPath() const override
    {
        m_path = m_file->GetPath();
        return m_path;
    }
    bool GetFirstGroup(wxString& name, long& cookie) const override
    {
        refresh();
        return m_file->GetFirstGroup(name, cookie);
    }
    bool GetNextGroup(wxString& name, long& cookie) const override { return m_file->GetNextGroup(name, cookie); }
    bool GetFirstEntry(wxString& name, long& cookie) const override
    {
        refresh();
        return m_file->GetFirstEntry(name, cookie);
    }
    bool GetNextEntry(wxString& name, long& cookie) const override { return m_file->GetNextEntry(name, cookie); }
    size_t GetNumberOfEntries(bool recursive) const override
    {
        refresh();
        return m_file->GetNumberOfEntries(recursive);
    }
    size_t GetNumberOfGroups(bool recursive) const override
    {
        refresh();
        return m_file->GetNumberOfGroups(recursive);
    }
    bool HasGroup(const wxString& name) const override
    {
        refresh();
        return m_file->HasGroup(name);
    }
    bool HasEntry(const wxString& name) const override
    {
        refresh();
        return m_file->HasEntry(name);
    }

    // wxConfigBase: changes.
    bool Flush(bool) override
    {
        if (m_depth > 0)
            return true;  // the unit's end writes
        if (m_pending.empty())
            return true;
        beginUnit();
        return endUnit();
    }
    bool RenameEntry(const wxString& oldName, const wxString& newName) override
    {
        Change c{Change::RenameEntry, absolute(oldName), newName};
        return change(c);
    }
    bool RenameGroup(const wxString& oldName, const wxString& newName) override
    {
        Change c{Change::RenameGroup, absolute(oldName), newName};
        return change(c);
    }
    bool DeleteEntry(const wxString& key, bool deleteGroupIfEmpty) override
    {
        Change c{Change::DeleteEntry, absolute(key), wxString()};
        c.flag = deleteGroupIfEmpty;
        return change(c);
    }
    bool DeleteGroup(const wxString& key) override
    {
        Change c{Change::DeleteGroup, absolute(key), wxString()};
        return change(c);
    }
    // Empties the local file (it stays, empty); the global file is untouched.
    bool DeleteAll() override
    {
        Change c{Change::DeleteAll, wxString(), wxString()};
        return change(c);
    }

    // The scoped read unit: one check of the file at its start.
    void beginSnapshot()
    {
        if (m_snapshotDepth == 0)
            refresh();
        ++m_snapshotDepth;
    }
    void endSnapshot()
    {
        if (m_snapshotDepth > 0)
            --m_snapshotDepth;
    }

    // The scoped write unit.  Without the lock nothing is written: another
    // instance could write between this one's reload and its write, and one
    // of the two changes would be lost.
    void beginUnit()
    {
        if (m_depth++ > 0)
            return;
        lock();
        if (statusOf(m_localFile) != m_status)
            reload();
    }
    bool endUnit()
    {
        if (m_depth == 0 || --m_depth > 0)
            return true;
        bool ok = true;
        if (!m_pending.empty()) {
            if (m_lockFailure.empty())
                ok = write();
            else {
                wxLogError("%s", m_lockFailure);
                ok = false;
            }
        }
        unlock();
        return ok;
    }

protected:
    bool DoReadString(const wxString& key, wxString* value) const override
    {
        refresh();
        return m_file->Read(key, value);
    }
    bool DoReadLong(const wxString& key, long* value) const override
    {
        refresh();
        return m_file->Read(key, value);
    }
    bool DoReadBinary(const wxString& key, wxMemoryBuffer* value) const override
    {
        refresh();
        return m_file->Read(key, value);
    }
    bool DoWriteString(const wxString& key, const wxString& value) override
    {
        Change c{Change::String, absolute(key), value};
        return change(c);
    }
    bool DoWriteLong(const wxString& key, long value) override
    {
        Change c{Change::Long, absolute(key), wxString()};
        c.number = value;
        return change(c);
    }
    bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& value) override
    {
        Change c{Change::Binary, absolute(key), wxString()};
        c.bytes = value;
        return change(c);
    }

private:
    wxFileConfig* makeFile() const
    {
        auto* file = new wxFileConfig(kSettingsAppName, kSettingsVendorName, m_localFile, m_globalFile,
                                      wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, wxConvAuto());
        file->SetExpandEnvVars(false);
        file->SetRecordDefaults(false);
        // This store writes the file itself; the object never does.
        file->DisableAutoSave();
        return file;
    }

    static void discard(wxFileConfig* file) { delete file; }

    // A key made absolute against the current path.
    wxString absolute(const wxString& key) const
    {
        if (key.StartsWith("/"))
            return key;
        const wxString& path = m_file->GetPath();
        return (path.empty() || path == "/") ? "/" + key : path + "/" + key;
    }

    // Reads of a store outside a unit follow the file on disk.
    void refresh() const
    {
        if (m_depth == 0 && m_snapshotDepth == 0 && statusOf(m_localFile) != m_status)
            const_cast<SharedSettingsStore*>(this)->reload();
    }

    // A fresh object over the files as they are now, with the changes not
    // yet written applied again.
    void reload()
    {
        const wxString path = m_file->GetPath();
        m_status = statusOf(m_localFile);
        std::unique_ptr<wxFileConfig> fresh(makeFile());
        discard(m_file.release());
        m_file = std::move(fresh);
        for (const Change& c : m_pending)
            apply(c);
        m_file->SetPath(path);
    }

    bool apply(const Change& c)
    {
        wxFileConfig& f = *m_file;
        switch (c.kind) {
        case Change::String:
            return f.Write(c.key, c.text);
        case Change::Long:
            return f.Write(c.key, c.number);
        case Change::Binary:
            return f.Write(c.key, c.bytes);
        case Change::DeleteEntry:
            return f.DeleteEntry(c.key, c.flag);
        case Change::DeleteGroup:
            return f.DeleteGroup(c.key);
        case Change::RenameEntry: {
            const wxString path = f.GetPath();
            f.SetPath(c.key.BeforeLast('/').empty() ? "/" : c.key.BeforeLast('/'));
            const bool ok = f.RenameEntry(c.key.AfterLast('/'), c.text);
            f.SetPath(path);
            return ok;
        }
        case Change::RenameGroup: {
            const wxString path = f.GetPath();
            f.SetPath(c.key.BeforeLast('/').empty() ? "/" : c.key.BeforeLast('/'));
            const bool ok = f.RenameGroup(c.key.AfterLast('/'), c.text);
            f.SetPath(path);
            return ok;
        }
        case Change::DeleteAll:
            return deleteAllLocal();
        }
        return false;
    }

    // wxFileConfig::DeleteAll removes the file on its own; here the groups
    // and entries of the root go, and the emptied tree is written as usual.
    bool deleteAllLocal()
    {
        wxFileConfig& f = *m_file;
        const wxString path = f.GetPath();
        f.SetPath("/");
        std::vector<wxString> groups, entries;
        wxString name;
        long cookie = 0;
        for (bool more = f.GetFirstGroup(name, cookie); more; more = f.GetNextGroup(name, cookie))
            groups.push_back(name);
        for (bool more = f.GetFirstEntry(name, cookie); more; more = f.GetNextEntry(name, cookie))
            entries.push_back(name);
        for (const wxString& g : groups)
            f.DeleteGroup(g);
        for (const wxString& e : entries)
            f.DeleteEntry(e, false);
        f.SetPath(path);
        return true;
    }

    // One change: outside a unit it is a unit of its own.
    bool change(const Change& c)
    {
        beginUnit();
        const bool applied = apply(c);
        if (applied)
            m_pending.push_back(c);
        const bool written = endUnit();
        return applied && written;
    }

    // Writes the whole local tree over the file; on success the pending
    // changes are done with.  Called under the lock.
    bool write()
    {
        // A local file that exists but cannot be read was not loaded:
        // writing the tree would erase it.
        if (wxFileExists(m_localFile) && ::access(m_localFile.fn_str(), R_OK) != 0) {
            const int error = errno;
            wxLogError("The settings file \"%s\" cannot be read%s; settings are not saved.", m_localFile,
                       causeOf(error));
            return false;
        }
        ByteSink out;
        m_file->Save(out, wxConvUTF8);
        const std::string& bytes = out.bytes;
        const qzrt::ReplaceResult result =
            qzrt::replaceFile(m_localFile.ToStdWstring(), [&](const qzrt::_eHndl<qzrt::FileRef>& target) {
                std::FILE* stream = target->handle.file;
                if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size())
                    return qzrt::FileError::writeError;
                return qzrt::FileError::success;
            });
        if (result.ok()) {
            m_pending.clear();
            m_status = statusOf(m_localFile);
            return true;
        }
        if (result.targetReplaced()) {
            // The file holds this tree, but the rename may not survive a
            // crash: the changes stay pending and go out with the next write.
            m_status = statusOf(m_localFile);
            wxLogError("The settings file \"%s\" is written, but its folder cannot be synced to disk%s; the "
                       "settings are saved again with the next change.",
                       m_localFile, causeOf(result.error));
        } else {
            wxLogError("The settings file \"%s\" cannot be written%s; settings are not saved.", m_localFile,
                       causeOf(result.error));
        }
        return false;
    }

    // Takes the lock for a write unit; on failure the unit writes nothing
    // and reports m_lockFailure.
    void lock()
    {
        m_lockFailure.clear();
        m_lockFd = ::open(m_lockFile.fn_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0) {
            const int error = errno;
            m_lockFailure = wxString::Format(
                "The settings lock file \"%s\" cannot be opened%s; settings are not saved.", m_lockFile,
                causeOf(error));
            return;
        }
        int failed;
        do
            failed = takeLock(m_lockFd);
        while (failed == EINTR);
        if (failed != 0) {
            m_lockFailure = wxString::Format(
                "The settings lock file \"%s\" cannot be locked%s; settings are not saved.", m_lockFile,
                causeOf(failed));
            ::close(m_lockFd);
            m_lockFd = -1;
        }
    }
    // An exclusive lock on the open lock file, waiting for other holders: 0,
    // or the errno of the failure.
    static int takeLock(int fd)
    {
        LockFaults& faults = lockFaults();
        if (faults.count > 0) {
            --faults.count;
            return faults.error;
        }
        return ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
    }
    void unlock()
    {
        if (m_lockFd < 0)
            return;
        ::flock(m_lockFd, LOCK_UN);
        ::close(m_lockFd);
        m_lockFd = -1;
    }

    const wxString m_localFile;
    const wxString m_globalFile;
    const wxString m_lockFile;
    std::unique_ptr<wxFileConfig> m_file;
    mutable wxString m_path;
    FileStatus m_status;           // of the local file at the last load or write
    std::vector<Change> m_pending;  // changes not yet on disk, oldest first
    int m_depth = 0;               // nesting of write units
    int m_snapshotDepth = 0;       // nesting of read units
    int m_lockFd = -1;
    wxString m_lockFailure;        // why the unit's lock could not be taken; empty when held
};

SettingsWriteBatch::SettingsWriteBatch(wxConfigBase* config) : m_config(config)
{
    if (auto* store = dynamic_cast<SharedSettingsStore*>(m_config)) {
        store->beginUnit();
    }
    m_open = true;
}

SettingsWriteBatch::SettingsWriteBatch() : SettingsWriteBatch(wxConfigBase::Get(false)) {}

SettingsWriteBatch::~SettingsWriteBatch()
{
    Commit();
}

bool SettingsWriteBatch::Commit()
{
    if (!m_open)
        return m_result;
    m_open = false;
    if (auto* store = dynamic_cast<SharedSettingsStore*>(m_config))
        m_result = store->endUnit();
    else
        m_result = m_config != nullptr && m_config->Flush(false);
    return m_result;
}

SettingsReadSnapshot::SettingsReadSnapshot(wxConfigBase* config) : m_config(config)
{
    if (auto* store = dynamic_cast<SharedSettingsStore*>(m_config))
        store->beginSnapshot();
}

SettingsReadSnapshot::~SettingsReadSnapshot()
{
    if (auto* store = dynamic_cast<SharedSettingsStore*>(m_config))
        store->endSnapshot();
}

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

wxConfigBase* CreateSettingsStore(const wxString& globalFile)
{
    wxString folder = GetSettingsFolder();
    wxString folderNoSlash = folder.Left(folder.length() - 1);
    // Only the user may look into the folder: it holds the command paths
    // and templates that the program runs.
    if (!wxDirExists(folderNoSlash) && !wxMkdir(folderNoSlash, 0700))
        wxLogError("Cannot create the settings folder \"%s\".", folderNoSlash);
    const wxString localFile = folder + kSettingsAppName + ".conf";
    const wxString lockFile = folder + kSettingsAppName + ".lock";
    return new SharedSettingsStore(localFile, globalFile, lockFile);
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
    return config->Write(settingsPath(key), value) && config->Flush(false);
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
    return config->Write(settingsPath(key), value) && config->Flush(false);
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

void FailSettingsLocks(int count, int error)
{
    lockFaults().count = count > 0 ? count : 0;
    lockFaults().error = error;
}

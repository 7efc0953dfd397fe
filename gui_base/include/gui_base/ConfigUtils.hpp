// The per-user settings store: one settings object, created by the main
// window and installed as the process-wide settings object, read and written
// by key name under the group "/Settings/".  GUI thread only.
//
// Several running instances share the local file.  The store therefore
// re-reads before it writes and applies only its own change: every write
// (one key, or a SettingsWriteBatch of them) takes an exclusive lock on
// tessivar6.lock beside the local file, reloads the file when its inode,
// size or modification time differ from those recorded at the last load or
// write, applies the change and replaces the file (temporary file renamed
// over it).  Reads reload when the status changed (one stat) and never lock;
// inside a SettingsReadSnapshot the status is checked once, at its start.
// A write whose lock cannot be taken (the lock file cannot be opened, or
// flock(2) fails, as on a network file system whose lock service is down)
// writes nothing: the file stays as it was, and no other instance's change
// is lost.  Every failed write is reported through the toolkit's log with
// its cause, the system's text for the failed call.  A write whose folder
// cannot be synced after the rename fails as well, although the file holds
// the new tree.  A change whose write failed is kept and applied again after
// every reload until a write succeeds.  Callers take the object with
// GetConfig each time and keep no pointer into it.
//
// The files keep every byte the program does not change.  They are read as
// UTF-8; a byte that is not part of valid UTF-8, and a NUL, reaches the
// program as U+DC00 + byte, as the OS library keeps a byte of a name that is
// not text (so a path read from the settings names the same file there), and
// is written back as that byte, wherever the program puts the text.  The
// bytes of a character U+100000..U+1000FF in the file reach it one by one,
// mapped the same way: the toolkit's file-name conversion would take such a
// character for one byte.  A write changes only the lines of the keys
// written: every other line keeps its bytes and its line end, and a UTF-8
// byte-order mark stays.  A change whose key or text the file cannot hold as
// it is (a NUL, a surrogate that stands for no byte, a character of
// U+100000..U+1000FF, or kept bytes that together would read back as a
// character) is refused: the write returns false, a message names the key,
// and neither the file nor the other changes are touched (a
// SettingsWriteBatch holding it commits false).  Only regular files are read
// (a FIFO or a device is never opened), without blocking, and none larger
// than kMaxSettingsFileBytes or with more lines than kMaxSettingsFileLines;
// a local file that is not a regular file, is too large, or cannot be read,
// is named and never written over (a system-wide one then gives no
// defaults).
// Every line that the reader skips or overrides (a group header without
// "]", a line without "=", a key given twice) is reported with its line, and
// each such problem, and each file that cannot be read, is reported once.
//
// Environment-variable references ("$NAME", "${NAME}") in texts read through
// ReadConfigString are expanded, as the settings library does by default,
// except for the keys that name commands or command templates (see
// IsCommandSettingKey): an environment variable must not change which
// command runs.  The settings object itself is created with expansion off,
// so direct reads of the other groups ("/Compilers/" in particular) see the
// texts as stored.
#pragma once

#include <cerrno>

#include <wx/string.h>

class wxConfigBase;
class wxFileConfig;

// The largest settings file that is read: 16 MiB, and at most 50,000 lines
// (the toolkit's reader takes a time that grows with the square of a
// group's keys).
constexpr long long kMaxSettingsFileBytes = 16LL << 20;
constexpr long kMaxSettingsFileLines = 50000;

// Names of the settings store.
constexpr const wchar_t* kSettingsVendorName = L"tolvan";
constexpr const wchar_t* kSettingsAppName = L"tessivar6";
// The system-wide file whose entries are the defaults of missing local ones.
constexpr const wchar_t* kDefaultGlobalSettingsFile = L"/etc/opt/tolvan/tessivar6.conf";

// Key names under "/Settings/".
namespace SettingsKey {
constexpr const wchar_t* UseCurrentDateForDeclFiles = L"UseCurrentDateForDeclFiles";
constexpr const wchar_t* KeepUnchangedDeclFileDate = L"KeepUnchangedDeclFileDate";
constexpr const wchar_t* AlwaysGivePrePostOption = L"AlwaysGivePrePostOption";
constexpr const wchar_t* EditorFileMeta = L"EditorFileMeta";
constexpr const wchar_t* EditorGotoMeta = L"EditorGotoMeta";
constexpr const wchar_t* EditorOptsMeta = L"EditorOptsMeta";
constexpr const wchar_t* EditorType = L"EditorType";
constexpr const wchar_t* EditorCustomFileMeta = L"EditorCustomFileMeta";
constexpr const wchar_t* EditorCustomGotoMeta = L"EditorCustomGotoMeta";
constexpr const wchar_t* EditorPath = L"EditorPath";
constexpr const wchar_t* UseExternalEditor = L"UseExternalEditor";
constexpr const wchar_t* RunEditorAsShellProgram = L"RunEditorAsShellProgram";
constexpr const wchar_t* SaveModifiedFilesOnRunTolvan = L"SaveModifiedFilesOnRunTolvan";
constexpr const wchar_t* ReloadModifiedFilesOnShowApp = L"ReloadModifiedFilesOnShowApp";
constexpr const wchar_t* EditorZoom = L"EditorZoom";
constexpr const wchar_t* XMLfile = L"XMLfile";
constexpr const wchar_t* FileCreateCurAuthor = L"FileCreateCurAuthor";
constexpr const wchar_t* FileCreateGenSkeleton = L"FileCreateGenSkeleton";
constexpr const wchar_t* FileCreateAutoOpen = L"FileCreateAutoOpen";
constexpr const wchar_t* BuildPrioLow = L"BuildPrioLow";
constexpr const wchar_t* ValidatePrioLow = L"ValidatePrioLow";
constexpr const wchar_t* XrefPrioLow = L"XrefPrioLow";
constexpr const wchar_t* RestorePerspective = L"RestorePerspective";
constexpr const wchar_t* AutoOpenLastProject = L"AutoOpenLastProject";
constexpr const wchar_t* ClearOpWindowEachJob = L"ClearOpWindowEachJob";
constexpr const wchar_t* BeepsOn = L"BeepsOn";
constexpr const wchar_t* ShowCommandLines = L"ShowCommandLines";
constexpr const wchar_t* JDKbinPath = L"JDKbinPath";
constexpr const wchar_t* MSBuildPath = L"MSBuildPath";
constexpr const wchar_t* LatexGeometry = L"LatexGeometry";
constexpr const wchar_t* BuiltinFilePath = L"BuiltinFilePath";
constexpr const wchar_t* Compiler = L"Compiler";
constexpr const wchar_t* CppIncludePath = L"CppIncludePath";
constexpr const wchar_t* CppLibPath = L"CppLibPath";
constexpr const wchar_t* JavaLibPath = L"JavaLibPath";
constexpr const wchar_t* UserGuidePath = L"UserGuidePath";
constexpr const wchar_t* LangRefPath = L"LangRefPath";
constexpr const wchar_t* JqxRefPath = L"JqxRefPath";
constexpr const wchar_t* GuiWidth = L"GuiWidth";
constexpr const wchar_t* GuiHeight = L"GuiHeight";
constexpr const wchar_t* GuiXpos = L"GuiXpos";
constexpr const wchar_t* GuiYpos = L"GuiYpos";
constexpr const wchar_t* GuiPerspective = L"GuiPerspective";
constexpr const wchar_t* AutoOpenXrefFile = L"AutoOpenXrefFile";
constexpr const wchar_t* RecoverMovedFilesOnAbort = L"RecoverMovedFilesOnAbort";
constexpr const wchar_t* RecoverMovedFilesOnError = L"RecoverMovedFilesOnError";
constexpr const wchar_t* SupportJqxProjects = L"SupportJqxProjects";
constexpr const wchar_t* SupportQzProjects = L"SupportQzProjects";
}  // namespace SettingsKey

// Defaults that are not 0, false or the empty text.
constexpr const wchar_t* kDefaultEditorFileMeta = L"$f";
constexpr const wchar_t* kDefaultEditorGotoMeta = L"$f";
constexpr const wchar_t* kDefaultFileCreateCurAuthor = L"not specified";

// The per-user settings folder: the home folder ("/" when the toolkit
// reports none) with one "/" ensured at its end, then ".tolvan/".
wxString GetSettingsFolder();

// Creates the per-user settings folder (mode 0700) when it is missing, then
// a new settings object over its tessivar6.conf and `globalFile`.  A folder
// that cannot be created is reported through the toolkit's log; the object is
// made all the same (its writes then fail).  The caller installs and owns it.
// Environment references are not expanded by the object itself.
wxConfigBase* CreateSettingsStore(const wxString& globalFile = kDefaultGlobalSettingsFile);

// A scoped write unit of the settings store: while it lives, writes through
// the store (and the store's Flush) are collected under one lock, after one
// reload, and written to the file once, by Commit or at the end of the
// scope.  Reads inside the scope see the file as reloaded at its start plus
// the scope's own changes.  Batches nest; the outermost one writes.  Over a
// settings object that is not a store (or none), Commit is that object's
// Flush.
class SettingsWriteBatch {
public:
    explicit SettingsWriteBatch(wxConfigBase* config);
    // Over the installed object (GetConfig).
    SettingsWriteBatch();
    ~SettingsWriteBatch();
    SettingsWriteBatch(const SettingsWriteBatch&) = delete;
    SettingsWriteBatch& operator=(const SettingsWriteBatch&) = delete;

    // Ends the unit: the outermost one writes the file and releases the
    // lock.  True when everything changed is on disk (or nothing changed);
    // a failed write stays pending in the store.  Later calls return the
    // first result.
    bool Commit();

private:
    wxConfigBase* m_config;
    bool m_open = false;
    bool m_result = true;
};

// A scoped read unit of the settings store: while it lives, reads through
// the store see the file as it was when the scope began (one status check
// then, none per read), so that many reads cost one check and see one
// version of the file.  Writes inside the scope behave as always.  Units
// nest.  Over a settings object that is not a store (or none) it does
// nothing.
class SettingsReadSnapshot {
public:
    explicit SettingsReadSnapshot(wxConfigBase* config);
    ~SettingsReadSnapshot();
    SettingsReadSnapshot(const SettingsReadSnapshot&) = delete;
    SettingsReadSnapshot& operator=(const SettingsReadSnapshot&) = delete;

private:
    wxConfigBase* m_config;
};

// The installed settings object; null (and a logged assertion) when none is.
wxConfigBase* GetConfig();

// True for the keys whose texts are never expanded: the editor command
// templates and the command paths.
bool IsCommandSettingKey(const wxString& key);

// Reading: the entry "/Settings/" + key, or the default when the entry is
// missing or (numbers) does not parse.  A flag is true only when the number
// read (default 1 or 0) equals 1.
long ReadConfigLong(const wxString& key, long defaultValue);
bool ReadConfigBool(const wxString& key, bool defaultValue);
wxString ReadConfigStringDefault(const wxString& key, const wxString& defaultValue);
// A null default counts as the empty text.
wxString ReadConfigString(const wxString& key, const wchar_t* defaultValue);

// Writing: the entry "/Settings/" + key, written to the local file at once;
// the result is the flush's success.  Nothing is written when no settings
// object is installed.
bool WriteConfigLong(const wxString& key, long value);
bool WriteConfigBool(const wxString& key, bool value);
bool WriteConfigString(const wxString& key, const wxString& value);

// "/Recent File List/File1", the newest recent project; empty when absent.
wxString GetMostRecentProject();

bool GetSaveModifiedFilesOnRun();
bool GetReloadModifiedFilesOnShowApp();

// The system-wide settings file that the main window's settings store uses;
// kDefaultGlobalSettingsFile unless changed (tests give their own).
wxString GetSystemSettingsFile();
void SetSystemSettingsFile(const wxString& path);

// For tests: the next `count` locks that settings stores take fail with
// `error` as flock(2)'s errno; 0 turns the failure off.
void FailSettingsLocks(int count, int error = ENOLCK);

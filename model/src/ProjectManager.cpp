// The project manager's state, closing, version text, the check of the file
// on disk, equality, the debug texts and the import settings.
#include "model/ProjectManager.hpp"

#include <string>

namespace qzrt {

namespace {

// One record serves both classes here: ProjectManager uses index 0 and SessionPersistantData index
// 1.
_eModuleRecord managerRecord;

// The shared instances a new manager starts with.
const _eHndl<CompilerTasksDetails>& defaultTaskDetails() {
    // Built on the first call, once even if several threads arrive together, and then shared by
    // the managers that start with it.
    static const _eHndl<CompilerTasksDetails> shared(new CompilerTasksDetails());
    return shared;
}

const _eHndl<SessionPersistantData>& defaultSessionData() {
    // Because managers share this instance, it must be made unique before it is changed;
    // openProject and newProject do so before calling resetForProject.
    static const _eHndl<SessionPersistantData> shared(new SessionPersistantData());
    return shared;
}

// The version used when the system reports none: 6.10.1.0.
const _eSeq<int>& builtInVersion() {
    static const _eSeq<int> version = [] {
        _eSeq<int> v;
        for (const int n : {6, 10, 1, 0}) v.append(n);
        return v;
    }();
    return version;
}

// Both absent, or both present and equal.
template <class T>
bool sameOrEqual(const _eHndl<T>& a, const _eHndl<T>& b) {
    // With either handle null, the answer is true just when both are. Past this line both can be
    // dereferenced, and the pointer test spares a full comparison of an object with itself.
    if (!a || !b) return !a && !b;
    return a.get() == b.get() || a->equals(b.get());
}

// A time present on one side only counts as a difference; two absent times do not.
bool timesDiffer(const _eHndl<Time>& a, const _eHndl<Time>& b) {
    if (!a || !b) return static_cast<bool>(a) != static_cast<bool>(b);
    return !Time::equal(a.get(), b.get());
}

}  // namespace

_eModuleRecord* projectManagerModuleRecord() noexcept { return &managerRecord; }

// ---- import settings ------------------------------------------------------------------

_eTypeInfoHndl SessionPersistantData::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(projectManagerModuleRecord(), 1); });
}

const _eClassDescriptor* SessionPersistantData::classDescriptor() {
    return _eDescriptorOf<SessionPersistantData>(&SessionPersistantData::staticTypeInfo, nullptr);
}

bool SessionPersistantData::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (other == nullptr || other->typeId() != typeid(SessionPersistantData)) return false;
    const auto& that = static_cast<const SessionPersistantData&>(*other);
    return importAllClasses == that.importAllClasses && xmlInputPath == that.xmlInputPath &&
           outputFileName == that.outputFileName && oneFilePerClass == that.oneFilePerClass;
}

// Changes the object in place, so a caller whose handle may be shared calls makeUnique first. All
// four settings are set under one lock.
void SessionPersistantData::resetForProject(const _eSeq<wchar_t>& directory) {
    _eLockGuard guard(this);
    importAllClasses = true;
    xmlInputPath = directory;
    outputFileName = runtimeString(L"ImportedFromXML.qz");
    oneFilePerClass = true;
}

// ---- construction and state -------------------------------------------------------------

_eTypeInfoHndl ProjectManager::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(projectManagerModuleRecord(), 0); });
}

ProjectManager::ProjectManager()
    : runTaskDetails(defaultTaskDetails()), sessionPersistantData(defaultSessionData()) {}

// Members go last to first.
ProjectManager::~ProjectManager() {
    sessionPersistantData = nullptr;
    batchConfigs = nullptr;
    runTaskDetails = nullptr;
    projFileStats = nullptr;
    projectFile = nullptr;
    projectData = nullptr;
}

// A project without edits also counts as changed once checkProjectFile has found its file gone,
// since the data then exists only in memory. recordFile clears that flag when a file is recorded
// again.
bool ProjectManager::isProjectChanged() const {
    return (projectData && projectData->bProjectChanged) || (projOpen && projFileGone);
}

_eSeq<wchar_t> ProjectManager::getProjectFilePath() const {
    return projectFile ? projectFile->toString() : _eSeq<wchar_t>();
}

// Empty once the project is closed, although projectFile itself is kept; getProjectFilePath still
// gives the path then.
_eSeq<wchar_t> ProjectManager::projectDirectory() const {
    return projOpen && projectFile ? projectFile->directory : _eSeq<wchar_t>();
}

_eHndl<SessionPersistantData> ProjectManager::getSessionData() const { return sessionPersistantData; }

// The data is made unique before the raw pointer is handed out, so edits do not reach other
// holders of the old object. The handle keeps ownership: the pointer must not be deleted, nor used
// after projectData is replaced. Null when there is no data.
ProjectData* ProjectManager::editableProject() {
    if (!projectData) return nullptr;
    projectData.makeUnique();
    return projectData.get();
}

// projectData, projectFile and the recorded file state stay in place, so code that needs an open
// project has to test projOpen and not the handles.
void ProjectManager::closeProject() {
    projOpen = false;
    batchConfigs = nullptr;
}

_eSeq<wchar_t> ProjectManager::versionText(bool trim, Environment& environment) const {
    _eSeq<int> v = getFileVersion(environment, _eSeq<wchar_t>());
    // Starting from true makes an empty version count as all zero, so it too is replaced by the
    // built-in one.
    bool allZero = true;
    for (int i = 0; i < v.size(); ++i) allZero = allZero && v.at(i) == 0;
    if (allZero) v = builtInVersion();
    int keep = v.size();
    // A version of a single part skips this and is kept whole; setting keep to 2 would read past
    // its end.
    if (keep >= 2) {
        if (trim) {
            while (keep > 2 && v.at(keep - 1) == 0) --keep;
        } else {
            keep = 2;
        }
    }
    std::wstring text;
    for (int i = 0; i < keep; ++i) {
        if (i == 0) {
            text = std::to_wstring(v.at(0));
        } else {
            text += L'.';
            text += stdWide(StringUtils::padNumber(v.at(i), 2));
        }
    }
    return runtimeString(text);
}

// Answers true whenever it cannot tell: no recorded status, or none to be had from the disk now.
// checkProjectFile falls back on this when it has no digest of the file's content.
bool ProjectManager::projectFileChangedOnDisk(Environment& environment) const {
    if (!projectFile || !projFileStats) return true;
    FileError::_eEnum err = FileError::success;
    const _eHndl<FileStats> now = FileStats::ofPath(environment, getProjectFilePath(), err);
    if (!now) return true;
    const FileStats& then = *projFileStats;
    if (timesDiffer(now->created, then.created) || timesDiffer(now->lastModified, then.lastModified)) return true;
    if (now->attributes.size() != then.attributes.size()) return true;
    // The counts are equal by now, so for attributes that do not repeat, finding each recorded one
    // is enough, whatever their order.
    for (int i = 0; i < then.attributes.size(); ++i) {
        const auto found = now->attributes.find(then.attributes.at(i));
        if (found.first == found.second) return true;
    }
    return now->size != then.size;
}

// Project data, file and status matter only while open: two closed managers that still hold
// different projects can be equal.
bool ProjectManager::operator==(const ProjectManager& other) const {
    if (projOpen != other.projOpen) return false;
    if (!sameOrEqual(runTaskDetails, other.runTaskDetails)) return false;
    if (!sameOrEqual(batchConfigs, other.batchConfigs)) return false;
    if (!sameOrEqual(sessionPersistantData, other.sessionPersistantData)) return false;
    if (projOpen) {
        if (!sameOrEqual(projectData, other.projectData)) return false;
        if (!sameOrEqual(projectFile, other.projectFile)) return false;
        if (!sameOrEqual(projFileStats, other.projFileStats)) return false;
        if (jqxProject != other.jqxProject) return false;
    }
    // Both sides have batchConfigs or neither has, as checked above, so testing this side is
    // enough. Outside a batch, configBeforeBatch is ignored.
    return !batchConfigs || configBeforeBatch == other.configBeforeBatch;
}

// ---- debug texts ------------------------------------------------------------------------

_eSeq<wchar_t> ProjectManager::dumpText() const { return projectData ? projectData->toString() : _eSeq<wchar_t>(); }

// The open test comes first, which is why the text below can state projOpen as true. dumpText
// makes no such test and still gives the data of a closed project.
_eSeq<wchar_t> ProjectManager::dumpProjectManager() const {
    if (!projOpen) return runtimeString(L"(project not open)");
    std::wstring text = L"*** Project data ***\n";
    text += stdWide(dumpText());
    text += L"\n*** Other data ***\n";
    text += L"\tprojOpen: true\n";
    text += L"\tprojectFile: " + stdWide(getProjectFilePath()) + L"\n";
    text += L"\tprojFileStats: (toString not available yet)\n";
    text += L"\trunTaskDetails: (toString not available yet)\n";
    text += L"\tsessionPersistantData: No output string defined for this class";
    return runtimeString(text);
}

}  // namespace qzrt

/*
 * Holds a project's state: its named configurations, the active one, the global options, the file
 * set and the time of the last settings change. A configuration is known by its index in the name
 * list, and that index is the key in every option item, so names, options and file options must
 * agree. load reads the fields in the order storeFields writes them and ends with checkLoaded,
 * which enforces that agreement. The file set is a shared handle, made unique before it is edited.
 */
#include "model/ProjectData.hpp"

#include "storage/Storage.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

_eModuleRecord projectRecord;

const _eClassDescriptor* storableDescriptor() {
    return _eDescriptorOf<_eStorable>(&_eStorable::staticTypeInfo, nullptr);
}

// Every item of the map has exactly the configurations 0 to n-1.
bool itemsCoverConfigurations(const OptionMap& map, int n) {
    // Items must not be null here; loadOptionMap refuses null ones for the global options. With n
    // = 3, keys 0, 1, 2 pass, while 0, 1, 3 fail because the last is not 2.
    const int m = map.size();
    for (int i = 0; i < m; ++i) {
        const OptionValueMap& values = map.pairAt(i).second->values;
        if (values.size() != n) return false;
        // Keys are ascending and distinct (checked as read), so n of them
        // from 0 upward end at n - 1.
        if (n > 0 && (values.pairAt(0).first != 0 || values.pairAt(n - 1).first != n - 1)) return false;
    }
    return true;
}

}  // namespace

_eModuleRecord* projectDataRecordModule() noexcept { return &projectRecord; }

_eTypeInfoHndl ProjectData::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(projectDataRecordModule(), 0); });
}

const _eClassDescriptor* ProjectData::classDescriptor() {
    return _eDescriptorOf<ProjectData>(&ProjectData::staticTypeInfo, &storableDescriptor);
}

// ---- construction ----------------------------------------------------------------

ProjectData::ProjectData(bool isJqxProject)
    : revision(4),
      projectFiles(defaultFileSet()),
      registeredConfigs(_eSeq<_eSeq<wchar_t>>::single(defaultConfigurationName())) {
    const int n = registeredConfigs.size();
    // The project kind is carried by the active flag; the value itself stays empty.
    const _eHndl<OptionItem> kind(new OptionItem(OptionType::None, _eUnion(), n, isJqxProject));
    globalOptions = getDefaultOptionTable(isJqxProject);
    // Must follow the assignment of the default table, which would otherwise replace the entry.
    globalOptions.put(OptionId::IsJqxProject, kind);
}

ProjectData::ProjectData() = default;

// Members go last to first.
ProjectData::~ProjectData() {
    lastSettingsChangeTime = nullptr;
    registeredConfigs = _eSeq<_eSeq<wchar_t>>();
    globalOptions = OptionMap();
    projectFiles = nullptr;
}

_eHndl<ProjectData> ProjectData::makeEmpty() { return _eHndl<ProjectData>(new ProjectData()); }

_eHndl<ProjectFileSet> ProjectData::defaultFileSet() {
    // One set serves every project built with a kind, which is why the editing methods call
    // makeUnique first.
    static const _eHndl<ProjectFileSet> shared(new ProjectFileSet());
    return shared;
}

// ---- equality ----------------------------------------------------------------------

bool ProjectData::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (other == nullptr || other->typeId() != typeid(ProjectData)) return false;
    const auto& that = static_cast<const ProjectData&>(*other);
    if (revision != that.revision) return false;
    // The same set on both sides, or none on either, needs no deeper comparison.
    if (projectFiles.get() != that.projectFiles.get()) {
        if (!projectFiles || !projectFiles->equals(that.projectFiles.get())) return false;
    }
    if (!sameOptionMaps(globalOptions, that.globalOptions)) return false;
    // The changed flag and the active configuration count as well, so two projects with the same
    // options can still be unequal.
    if (bRequireNorm != that.bRequireNorm || bProjectChanged != that.bProjectChanged) return false;
    if (activeConfig != that.activeConfig) return false;
    if (!(registeredConfigs == that.registeredConfigs)) return false;
    // Settles a shared time and two missing ones; after this, a single missing time means unequal.
    if (lastSettingsChangeTime.get() == that.lastSettingsChangeTime.get()) return true;
    if (!lastSettingsChangeTime || !that.lastSettingsChangeTime) return false;
    return Time::equal(lastSettingsChangeTime.get(), that.lastSettingsChangeTime.get());
}

// ---- storage -------------------------------------------------------------------------

void ProjectData::writeOptionMap(_eStoreStream& stream, const OptionMap& map) { storeOptionMap(stream, map); }

void ProjectData::writeRegisteredConfigs(_eStoreStream& stream, const _eSeq<_eSeq<wchar_t>>& names) {
    storeValue(stream, names);
}

void ProjectData::store(_eStoreStream& stream) const { stream.writeStorableRef(*this, staticTypeInfo()); }

void ProjectData::storeFields(_eStoreStream& stream) const {
    _eLockGuard guard(&stream);
    // This order is the stream format: a field moved or added here needs the same change in load.
    stream.writeInt(revision);
    storeHandle(stream, projectFiles.get());
    writeOptionMap(stream, globalOptions);
    stream.writeBool(bRequireNorm);
    stream.writeBool(bProjectChanged);
    stream.writeInt(activeConfig);
    writeRegisteredConfigs(stream, registeredConfigs);
    storeHandle(stream, lastSettingsChangeTime.get());
}

void ProjectData::load(_eFillStream& stream) {
    _eLockGuard self(this);
    _eLockGuard guard(&stream);
    revision = stream.readInt();
    readHandleOf(stream, projectFiles, true);
    // loadOptionMap adds to the map it is given, so a fresh one is used to keep options already in
    // this project out of the result.
    OptionMap options;
    loadOptionMap(stream, options);
    globalOptions = options;
    bRequireNorm = stream.readBool();
    bProjectChanged = stream.readBool();
    activeConfig = stream.readInt();
    _eSeq<_eSeq<wchar_t>> names;
    loadValue(stream, names);
    registeredConfigs = names;
    _eHndl<_eAnyBase> time = stream.readHandle();
    // A null time is accepted and means that none is recorded; any other object must be exactly a
    // Time.
    if (time && time->typeId() != typeid(Time))
        raiseUnexpectedHandleType(L"Unexpected handle-type found in storage stream (exact-type)", exUnexpectedType);
    lastSettingsChangeTime = _eHndl<Time>(static_cast<Time*>(time.get()));
    // Runs last because it compares the names with the options and files read before them.
    checkLoaded(stream);
}

void ProjectData::checkLoaded(_eFillStream& stream) {
    const int n = registeredConfigs.size();
    if (n == 0) raiseCorruptProject(stream, L"project without a configuration");
    // A set keeps one of each name, so A, B, A gives 2 against n = 3 and is refused. configIndex
    // returns the first match, so a second configuration of the same name could not be reached.
    _eSet<_eSeq<wchar_t>> distinct;
    for (int i = 0; i < n; ++i) distinct.insert(registeredConfigs.at(i));
    if (distinct.size() != n) raiseCorruptProject(stream, L"project configuration named twice");
    // activeConfig indexes the name list, so with two names just 0 and 1 are valid.
    if (activeConfig < 0 || activeConfig >= n) raiseCorruptProject(stream, L"active configuration out of range");
    // A project stored without a file set gets an empty one of its own, and must get it before the
    // files are read below.
    if (!projectFiles) projectFiles = _eHndl<ProjectFileSet>(new ProjectFileSet());
    if (!itemsCoverConfigurations(globalOptions, n))
        raiseCorruptProject(stream, L"project option without exactly one entry per configuration");
    const FileOptionsMap& files = projectFiles->files;
    const int f = files.size();
    for (int i = 0; i < f; ++i)
        if (!itemsCoverConfigurations(files.pairAt(i).second, n))
            raiseCorruptProject(stream, L"file option without exactly one entry per configuration");
}

// ---- accessors -------------------------------------------------------------------------

_eSeq<wchar_t> ProjectData::getActiveConfigName() const {
    // A project from makeEmpty that has not been loaded may have no names yet, so the index is
    // tested before use.
    if (activeConfig < 0 || activeConfig >= registeredConfigs.size()) throw _xNoChoice(L"ProjectData", __LINE__);
    return registeredConfigs.at(activeConfig);
}

void ProjectData::touchSettingsChangeTime(Environment& environment) {
    // Sets the time alone; bProjectChanged is left to the caller.
    lastSettingsChangeTime = Time::now(environment);
}

void ProjectData::addFile(const _eSeq<wchar_t>& name) {
    _eLockGuard self(this);
    // The set may be the shared default one; editing it directly would add the file to other
    // projects too.
    projectFiles.makeUnique();
    projectFiles->addFile(name);
    bProjectChanged = true;
}

void ProjectData::removeFile(const _eSeq<wchar_t>& name) {
    _eLockGuard self(this);
    // As in addFile, the set is made unique first, and the project counts as changed whether or
    // not the name was present.
    projectFiles.makeUnique();
    projectFiles->removeFile(name);
    bProjectChanged = true;
}

bool ProjectData::isNewFile(const _eSeq<wchar_t>& name) const {
    // Without a file set, every name is new.
    return !projectFiles || !projectFiles->files.containsKey(name);
}

}  // namespace qzrt

// The stored state of one project, the root object of every project file:
// its file set, its options for every configuration, the configuration
// names and the flags and time of the last change.
#pragma once

#include "model/OptionItem.hpp"
#include "model/ProjectFileSet.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

class ProjectData : public _eStorable {
public:
    QZRT_ALLOCATED_CLASS(ProjectData)
    // A new project of the kind (true: a C-verifier project): revision 4,
    // the shared default file set, the default options of the kind with the
    // project-kind option, one configuration "Default configuration".
    explicit ProjectData(bool isJqxProject);
    // The empty record that the loader fills.
    ProjectData();
    ProjectData(const ProjectData&) = default;
    ~ProjectData() override;

    _eAnyBase* clone() const override { return new ProjectData(*this); }
    const std::type_info& typeId() const override { return typeid(ProjectData); }
    bool equals(const _eAnyBase* other) const override;
    void store(_eStoreStream& stream) const override;
    // Reads the eight fields, then checks what a project must satisfy; a
    // broken rule raises the stream's corrupt-stream exception.
    void load(_eFillStream& stream) override;
    void storeFields(_eStoreStream& stream) const override;
    // The debug text.
    _eSeq<wchar_t> toString() const override;
    // Class 0 of the project module.
    static _eTypeInfoHndl staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();
    const _eClassDescriptor* typeDescriptor() const override { return classDescriptor(); }

    // The loader's factory.
    static _eHndl<ProjectData> makeEmpty();
    // The empty file set (revision 1) that new projects share.
    static _eHndl<ProjectFileSet> defaultFileSet();

    // Stream forms of two fields: the option-map encoding (also that of
    // each file's local options) and the list of configuration names.
    static void writeOptionMap(_eStoreStream& stream, const OptionMap& map);
    static void writeRegisteredConfigs(_eStoreStream& stream, const _eSeq<_eSeq<wchar_t>>& names);

    // ---- accessors ----

    void clearProjectChanged() { bProjectChanged = false; }
    _eSeq<wchar_t> getActiveConfigName() const;
    _eSeq<_eSeq<wchar_t>> getRegisteredConfigs() const { return registeredConfigs; }
    bool hasGlobalOption(OptionId::_eEnum option) const { return globalOptions.containsKey(option); }
    // The settings were changed now; the changed flag is left alone.
    void touchSettingsChangeTime(Environment& environment);
    // The file with no local options (a present name loses them); sets the
    // changed flag.
    void addFile(const _eSeq<wchar_t>& name);
    void removeFile(const _eSeq<wchar_t>& name);
    // The name is not one of the project's files.
    bool isNewFile(const _eSeq<wchar_t>& name) const;

    int revision = 0;
    _eHndl<ProjectFileSet> projectFiles;
    OptionMap globalOptions;
    bool bRequireNorm = false;
    bool bProjectChanged = false;
    int activeConfig = 0;
    _eSeq<_eSeq<wchar_t>> registeredConfigs;
    _eHndl<Time> lastSettingsChangeTime;

private:
    // The checks of a record just read.
    void checkLoaded(_eFillStream& stream);
};

_eModuleRecord* projectDataRecordModule() noexcept;

}  // namespace qzrt

// The source files of a project, each with the options set for that file
// alone (its local option map; empty when it has none).
#pragma once

#include "model/OptionItem.hpp"

namespace qzrt {

// File name to that file's local options, in the runtime's string order.
using FileOptionsMap = _eMap<_eSeq<wchar_t>, OptionMap>;
using FileNameSet = _eSet<_eSeq<wchar_t>>;

// A question about a name that is not in the set is answered as for a file
// without local options; a change of such a name's options does nothing.
class ProjectFileSet : public _eStorable {
public:
    QZRT_ALLOCATED_CLASS(ProjectFileSet)
    // No files, revision 1 (a loaded set takes the stored revision).
    ProjectFileSet() = default;
    ProjectFileSet(const ProjectFileSet&) = default;
    ~ProjectFileSet() override = default;

    _eAnyBase* clone() const override { return new ProjectFileSet(*this); }
    const std::type_info& typeId() const override { return typeid(ProjectFileSet); }
    // Equal maps and equal revisions.
    bool equals(const _eAnyBase* other) const override;
    void store(_eStoreStream& stream) const override;
    // File names must be strictly ascending (a damaged stream raises).
    void load(_eFillStream& stream) override;
    void storeFields(_eStoreStream& stream) const override;
    _eSeq<wchar_t> toString() const override;
    // Class 0 of the file-set module.
    static _eTypeInfoHndl staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();
    const _eClassDescriptor* typeDescriptor() const override { return classDescriptor(); }

    // ---- changes (on a set the caller made unique) ----

    // The name with an empty local map (a present name loses its options).
    void addFile(const _eSeq<wchar_t>& name);
    void removeFile(const _eSeq<wchar_t>& name);
    // Merges the options into the file's local map at the configuration
    // (mergeOptionMap); n is the number of configurations.
    void setLocalOptions(const _eSeq<wchar_t>& name, const OptionMap& options, int config, int n);
    // Every local item copies configuration `from` to `to`, or loses
    // configuration `index`; items shared elsewhere are not changed.
    void copyConfiguration(int from, int to);
    void removeConfiguration(int index);
    // Every name converted (convertProjectPath).  When two names convert to
    // one, the one first in the old order keeps its entry.
    void convertPaths(const _eSeq<wchar_t>& projectDirectory, bool toAbsolute, Environment& environment);

    // ---- questions ----

    _eSeq<_eSeq<wchar_t>> names() const;
    // A new set (same revision) of the entries whose names are given.
    _eHndl<ProjectFileSet> restrictTo(const FileNameSet& selected) const;
    virtual OptionMap localOptions(const _eSeq<wchar_t>& name) const;
    bool hasLocalOptions(const _eSeq<wchar_t>& name) const;
    bool hasAnyLocalOptions() const;
    bool hasLocalOption(const _eSeq<wchar_t>& name, OptionId::_eEnum option) const;
    bool isLocalOptionActive(const _eSeq<wchar_t>& name, OptionId::_eEnum option, int config) const;
    // The local value's text; the empty text when the option is not local or
    // has no value there.
    _eSeq<wchar_t> localOptionValue(const _eSeq<wchar_t>& name, OptionId::_eEnum option, int config) const;
    // Whether the file's local map and `options` differ once SetXrefFile is
    // left out of both.
    bool localOptionsDiffer(const _eSeq<wchar_t>& name, const OptionMap& options) const;
    bool hasLocalClassInvariantChecks() const;

    FileOptionsMap files;
    int revision = 1;

private:
    // The file's local map; false when the name is not in the set.
    bool findLocal(const _eSeq<wchar_t>& name, OptionMap& local) const;
    // Every local item replaced by change(a unique copy of it).
    template <class Change>
    void changeEveryItem(Change change);
};

_eModuleRecord* projectFileSetModuleRecord() noexcept;

}  // namespace qzrt

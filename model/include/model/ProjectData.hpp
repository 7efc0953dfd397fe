// The stored state of one project, the root object of every project file:
// its file set, its options for every configuration, the configuration
// names and the flags and time of the last change.
#pragma once

#include "model/OptionItem.hpp"
#include "model/ProjectFileSet.hpp"
#include "model/SettingsTrackers.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

struct InvocationInfo;
struct JobOptionArguments;
struct JobOptionGroups;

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

    // ---- options of the active configuration ----
    // A file argument of null addresses the global options; a file name
    // addresses that file's own options only (never the global ones).  A
    // missing option, or an entry without a value, reads as the empty text.

    _eSeq<wchar_t> getGlobalOptionValue(OptionId::_eEnum id) const;
    _eSeq<wchar_t> getGlobalOptionValueRef(OptionId::_eEnum id) const { return getGlobalOptionValue(id); }
    _eSeq<wchar_t> getOptionValue(OptionId::_eEnum id, const _eSeq<wchar_t>* file = nullptr) const;
    bool isOptionValueOne(OptionId::_eEnum id, const _eSeq<wchar_t>* file = nullptr) const;
    bool isOptionActive(OptionId::_eEnum id) const;
    bool isOptionActiveRef(OptionId::_eEnum id) const { return isOptionActive(id); }
    bool isOptionActiveFor(OptionId::_eEnum id, const _eSeq<wchar_t>* file = nullptr) const;
    bool isFileOptionActive(const _eSeq<wchar_t>& file, OptionId::_eEnum id) const;
    bool fileHasLocalOption(const _eSeq<wchar_t>& file, OptionId::_eEnum id) const;
    _eSeq<wchar_t> getFileOptionValue(const _eSeq<wchar_t>& file, OptionId::_eEnum id) const;
    bool hasGlobalOptions() const { return globalOptions.size() != 0; }
    // SetValidationOpDetail of the map in the active configuration when it is
    // active and all digits (at most 2147483647); otherwise 0.
    int getValidationOutputDetail(const OptionMap& options) const;

    // Applies a single-configuration item (or a tracker's items) to the
    // active configuration; an option the target lacks is spread over every
    // configuration.  `changed` tells whether the project now needs saving.
    void setOption(OptionId::_eEnum id, const _eHndl<OptionItem>& item, const _eSeq<wchar_t>* file, bool& changed);
    void setProverOutputOptions(const ProverOpFileOptsTracker& tracker, const _eSeq<wchar_t>* file, bool& changed);
    void setRuntimeCheckOptions(const RuntimeChecksTracker& tracker, const _eSeq<wchar_t>* file, bool& changed);
    void setGlobalOptions(const OptionMap& options, int config, bool& changed);
    // A name that is not a file of the project changes nothing.
    void setFileOptions(const _eSeq<wchar_t>& file, const OptionMap& options, int config, bool& changed);
    // The option with the value, inactive, in every configuration; the
    // changed flag is left alone.
    void putGlobalOption(OptionId::_eEnum id, OptionType::_eEnum type, const _eUnion& value);

    // File names, the path options and IncludeDirs made absolute against the
    // project directory or relative to it; nothing for an empty directory.
    void convertPaths(const _eSeq<wchar_t>& projectDir, bool toAbsolute, Environment& environment);
    // The words of an option text as the tool's command line sees them, each
    // with its double quotes as written; an unclosed quote runs to the end.
    // Null gives no words.
    static _eSeq<_eSeq<wchar_t>> splitArguments(const _eSeq<wchar_t>* text);

    // ---- jobs (model/JobOptions.hpp) ----

    // The part of `files` whose generated file is missing or out of date
    // (all of it when `all`); exactDates asks for equal times rather than a
    // generated file not older than its source.  A relative generated-files
    // folder is taken in the project directory.
    _eHndl<ProjectFileSet> outOfDateFiles(const _eHndl<ProjectFileSet>& files, bool exactDates, bool all,
                                          const _eSeq<wchar_t>& projectDirectory, Environment& environment) const;
    // The name with its extension (after a '.' of its last component)
    // replaced by ext, or ext appended; an empty ext changes nothing.
    static _eSeq<wchar_t> replaceExtension(const _eSeq<wchar_t>& name, const _eSeq<wchar_t>& ext);
    // The LaTeX page geometry (active when not empty) and the low-priority
    // switch, as All items spread over n configurations.
    static _ePair<OptionId::_eEnum, _eHndl<OptionItem>> latexGeometryEntry(const _eSeq<wchar_t>& text, int n);
    static _ePair<OptionId::_eEnum, _eHndl<OptionItem>> runPriorityEntry(bool active, int n);
    // The options of the map that a job of the kind passes on, with the
    // extra options filtered for the kind.
    OptionMap selectJobOptions(const OptionMap& options, OptionType::_eEnum jobKind) const;
    // "-z1" and the arguments of the selected options in option order; the
    // arguments form gives the same as the runner's argument vector.
    _eSeq<wchar_t> buildOptionText(const OptionMap& options, bool raiseInvariantLevel, OptionType::_eEnum jobKind,
                                   const _eSeq<wchar_t>& libraryPrefix, bool lowPriority,
                                   const _eSeq<wchar_t>& latexGeometry) const;
    JobOptionArguments buildOptionArguments(const OptionMap& options, bool raiseInvariantLevel,
                                            OptionType::_eEnum jobKind, const _eSeq<wchar_t>& libraryPrefix,
                                            bool lowPriority, const _eSeq<wchar_t>& latexGeometry) const;
    // The runs of a job: one group of all its files, or one per file when
    // some file has options of its own.
    JobOptionGroups buildJobOptionGroups(const InvocationInfo& request, bool exactDates, bool lowPriority,
                                         const _eSeq<wchar_t>& libraryDirectory,
                                         const _eSeq<wchar_t>& substituteExtension,
                                         const _eSeq<wchar_t>& latexGeometry, const _eSeq<wchar_t>& projectDirectory,
                                         Environment& environment) const;
    // The proof (isProof) or unproven-information file of a source as a text
    // in a union; null when the settings give none.
    virtual _eUnion getOutputFileName(const _eSeq<wchar_t>& source, bool isProof,
                                      const _eSeq<wchar_t>& projectDirectory, Environment& environment) const;
    virtual bool outputFileExists(const _eSeq<wchar_t>& source, bool isProof, const _eSeq<wchar_t>& projectDirectory,
                                  Environment& environment) const;

    // ---- values for the settings pages ----

    // The value as a number: 0 unless it is all digits; at most 2147483647.
    int getOptionInt(OptionId::_eEnum id, const _eSeq<wchar_t>* file = nullptr) const;
    ProverOutputSpec getProverOutputSpec(bool isProof, const _eSeq<wchar_t>* file = nullptr) const;
    // Levels and flags of the run-time-check options the global options hold.
    RuntimeChecksTracker getRuntimeCheckValues(const _eSeq<wchar_t>* file = nullptr) const;

    // ---- configurations ----
    // An unknown name changes nothing; so do copying or renaming to a name
    // already registered and removing the last configuration.

    bool hasConfiguration(const _eSeq<wchar_t>& name) const;
    // Not marked changed.
    void selectConfiguration(const _eSeq<wchar_t>& name);
    void copyConfiguration(const _eSeq<wchar_t>& source, const _eSeq<wchar_t>& newName);
    void removeConfiguration(const _eSeq<wchar_t>& name);
    void renameConfig(const _eSeq<wchar_t>& oldName, const _eSeq<wchar_t>& newName);

    // ---- new source files ----

    // Writes the header comment of the project's kind (true: C) and, with
    // withSkeleton, the body of an ordinary or entry-point file to the path,
    // then adds the path to the project.  The file is replaced only by a
    // complete one; `ok` false leaves the project and any old file unchanged.
    void createNewSourceFile(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& author, bool isJqxProject,
                             bool withSkeleton, bool isEntryPoint, Environment& environment, bool& ok);
    // The header comment naming the file, the author and the time (now, or
    // the one given).
    static _eSeq<wchar_t> newFileHeaderComment(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& author,
                                               bool isJqxProject, bool isEntryPoint, Environment& environment);
    static _eSeq<wchar_t> newFileHeaderComment(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& author,
                                               bool isJqxProject, bool isEntryPoint, const Time& when);
    // The body of an ordinary file: a C stub, or a class named after the file.
    static _eSeq<wchar_t> newFileSkeleton(const _eSeq<wchar_t>& path, bool isJqxProject);
    // The body of an entry-point file.
    static _eSeq<wchar_t> mainFileTemplate(bool isJqxProject);
    // The text followed by spaces up to width characters.
    static _eSeq<wchar_t> padCommentLine(const _eSeq<wchar_t>& text, int width);

    // Brings the options of an older project to revision 4.
    virtual void normalise();

    int revision = 0;
    _eHndl<ProjectFileSet> projectFiles;
    OptionMap globalOptions;
    bool bRequireNorm = false;
    bool bProjectChanged = false;
    int activeConfig = 0;
    _eSeq<_eSeq<wchar_t>> registeredConfigs;
    _eHndl<Time> lastSettingsChangeTime;

private:
    // The checks of a record just read; a failed one is a corrupt stream.
    void checkLoaded(_eFillStream& stream);
    // The index of the first configuration of the name, or -1.
    int configIndex(const _eSeq<wchar_t>& name) const;
};

_eModuleRecord* projectDataRecordModule() noexcept;

}  // namespace qzrt

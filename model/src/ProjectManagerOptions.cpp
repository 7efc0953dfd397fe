// Configurations, batch builds, options and source files of the open project,
// through the project manager.  Queries read the shared record; changes make
// it unique first.
#include <string>

#include "model/ProjectManager.hpp"

namespace qzrt {

namespace {

using NameList = _eSeq<_eSeq<wchar_t>>;
using NameListBox = _eStorableWrapper<NameList>;

// The item gets no explicit active state here; setters that must set one build their OptionItem
// themselves with a third argument.
_eHndl<OptionItem> itemOf(OptionType::_eEnum type, const _eSeq<wchar_t>& value) {
    return _eHndl<OptionItem>(new OptionItem(type, boxText(value)));
}

}  // namespace

// ---- configurations ---------------------------------------------------------------------

NameList ProjectManager::getRegisteredConfigs() const {
    // A null projectData stands for no open project. The queries here answer that case with an
    // empty or default value instead of failing, so callers need no test first.
    return projectData ? projectData->getRegisteredConfigs() : NameList();
}

_eSeq<wchar_t> ProjectManager::getActiveConfigName() const {
    return projectData ? projectData->getActiveConfigName() : _eSeq<wchar_t>();
}

bool ProjectManager::hasConfigNamed(const _eSeq<wchar_t>& name) const {
    return projectData && projectData->hasConfiguration(name);
}

void ProjectManager::setActiveConfig(const _eSeq<wchar_t>& name) {
    // A null result from editableProject turns the change into a silent no-op. The other changes
    // below follow the same pattern, and those without an output flag give the caller no sign that
    // nothing happened.
    if (ProjectData* data = editableProject()) data->selectConfiguration(name);
}

void ProjectManager::copyConfig(const _eSeq<wchar_t>& source, const _eSeq<wchar_t>& newName) {
    if (ProjectData* data = editableProject()) data->copyConfiguration(source, newName);
}

void ProjectManager::renameConfig(const _eSeq<wchar_t>& oldName, const _eSeq<wchar_t>& newName) {
    if (ProjectData* data = editableProject()) data->renameConfig(oldName, newName);
}

void ProjectManager::removeConfig(const _eSeq<wchar_t>& name) {
    if (ProjectData* data = editableProject()) data->removeConfiguration(name);
}

// ---- batch builds -----------------------------------------------------------------------

void ProjectManager::beginBatch() {
    // The handle doubles as the batch flag: null means no batch is open, while a box with an empty
    // list means one is open with nothing queued. Calling this again before endBatch replaces both
    // the queue and the remembered name.
    batchConfigs = _eHndl<NameListBox>(new NameListBox(NameList()));
    // Must be captured before nextBatchConfig switches configurations, because endBatch goes back
    // to this name.
    configBeforeBatch = getActiveConfigName();
}

void ProjectManager::addBatchConfig(const _eSeq<wchar_t>& name) {
    // Names offered outside a batch are dropped, so beginBatch has to come first.
    if (!batchConfigs) return;
    // The longer list goes into a new box and the old box is left as it was. The name is not
    // checked against the registered configurations or the names already queued.
    batchConfigs = _eHndl<NameListBox>(new NameListBox(NameList::append1(batchConfigs->value, name)));
}

bool ProjectManager::hasMoreBatchConfigs() const { return batchConfigs && batchConfigs->value.size() > 0; }

// Selects the head of the queue and keeps the rest. With Debug and Release queued, the first call
// selects Debug and leaves Release, the second selects Release and leaves an empty list, and a
// third does nothing. The batch stays open until endBatch.
void ProjectManager::nextBatchConfig() {
    if (!hasMoreBatchConfigs()) return;
    // The guard above makes at(0) valid. This copy serves both the selection and the shortened
    // queue.
    const NameList remaining = batchConfigs->value;
    setActiveConfig(remaining.at(0));
    batchConfigs = _eHndl<NameListBox>(new NameListBox(remaining.drop(1)));
}

void ProjectManager::endBatch() {
    // Without this test, a call outside a batch would select whatever name an earlier batch left
    // in configBeforeBatch.
    if (!batchConfigs) return;
    setActiveConfig(configBeforeBatch);
    // Clearing the handle closes the batch, even when names are still queued; those are discarded.
    batchConfigs = nullptr;
}

// ---- option queries -----------------------------------------------------------------------

_eSeq<wchar_t> ProjectManager::getOptionValue(OptionId::_eEnum id, const _eSeq<wchar_t>* file) const {
    // A null file asks for the project-wide value. Otherwise ProjectData looks in the options of
    // that file and does not itself fall back to the project-wide ones.
    return projectData ? projectData->getOptionValue(id, file) : _eSeq<wchar_t>();
}

_eSeq<wchar_t> ProjectManager::getIncludeDirs() const { return getOptionValue(OptionId::IncludeDirs, nullptr); }

bool ProjectManager::hasOption(OptionId::_eEnum id) const { return projectData && projectData->hasGlobalOption(id); }

bool ProjectManager::isOptionActive(OptionId::_eEnum id, const _eSeq<wchar_t>* file) const {
    return projectData && projectData->isOptionActiveFor(id, file);
}

bool ProjectManager::isOptionValueOne(OptionId::_eEnum id, const _eSeq<wchar_t>* file) const {
    return projectData && projectData->isOptionValueOne(id, file);
}

int ProjectManager::getOptionInt(OptionId::_eEnum id, const _eSeq<wchar_t>* file) const {
    // Zero is ambiguous: it can mean no project, a missing entry, a text that is not a number, or
    // a stored 0.
    return projectData ? projectData->getOptionInt(id, file) : 0;
}

ProverOutputSpec ProjectManager::getProverOutputSpec(bool isProof, const _eSeq<wchar_t>* file) const {
    return projectData ? projectData->getProverOutputSpec(isProof, file) : ProverOutputSpec();
}

RuntimeChecksTracker ProjectManager::getRuntimeCheckValues(const _eSeq<wchar_t>* file) const {
    return projectData ? projectData->getRuntimeCheckValues(file) : RuntimeChecksTracker();
}

// ---- option changes -----------------------------------------------------------------------

void ProjectManager::setOptionBool(OptionId::_eEnum id, OptionType::_eEnum type, bool value,
                                   const _eSeq<wchar_t>* file, bool& changed) {
    // Booleans are stored as the texts 1 and 0, which is the form isOptionValueOne tests for.
    setOptionString(id, type, runtimeString(value ? L"1" : L"0"), file, changed);
}

void ProjectManager::setOptionString(OptionId::_eEnum id, OptionType::_eEnum type, const _eSeq<wchar_t>& value,
                                     const _eSeq<wchar_t>* file, bool& changed) {
    // Cleared first because setOption, which would otherwise set the flag, is not reached when
    // there is no editable project.
    changed = false;
    if (ProjectData* data = editableProject()) data->setOption(id, itemOf(type, value), file, changed);
}

void ProjectManager::setOptionInt(OptionId::_eEnum id, OptionType::_eEnum type, int value,
                                  const _eSeq<wchar_t>* file, bool& changed) {
    setOptionString(id, type, runtimeString(std::to_wstring(value)), file, changed);
}

void ProjectManager::setOptionNumeric(OptionId::_eEnum id, OptionType::_eEnum type, const _eSeq<wchar_t>& text,
                                      const _eSeq<wchar_t>* file, bool& changed) {
    // Text that is not all digits is replaced by 0 rather than refused: 12a is stored as 0, while
    // 007 is stored unchanged, leading zeros included.
    setOptionString(id, type, isAllDigits(text) ? text : runtimeString(L"0"), file, changed);
}

// Passes an item with an empty value, so the request carries only the type and the active flag.
// Use setOptionStringActive to give text and flag in one change.
void ProjectManager::setOptionActive(OptionId::_eEnum id, OptionType::_eEnum type, bool active,
                                     const _eSeq<wchar_t>* file, bool& changed) {
    changed = false;
    if (ProjectData* data = editableProject())
        data->setOption(id, _eHndl<OptionItem>(new OptionItem(type, _eUnion(), active)), file, changed);
}

void ProjectManager::setOptionStringActive(OptionId::_eEnum id, OptionType::_eEnum type,
                                           const _eSeq<wchar_t>& value, bool active, const _eSeq<wchar_t>* file,
                                           bool& changed) {
    changed = false;
    if (ProjectData* data = editableProject())
        data->setOption(id, _eHndl<OptionItem>(new OptionItem(type, boxText(value), active)), file, changed);
}

void ProjectManager::setProverOutputOptions(const ProverOutputSpec& spec, const _eSeq<wchar_t>* file,
                                            bool& changed) {
    changed = false;
    // The whole group goes through as one change, so the flag tells whether the group changed, not
    // which option did.
    if (ProjectData* data = editableProject()) data->setProverOutputOptions(spec, file, changed);
}

void ProjectManager::setRuntimeCheckOptions(const RuntimeChecksTracker& values, const _eSeq<wchar_t>* file,
                                            bool& changed) {
    changed = false;
    if (ProjectData* data = editableProject()) data->setRuntimeCheckOptions(values, file, changed);
}

// The option setters above do not call this, so a caller that wants the change time updated has to
// do it separately.
void ProjectManager::setLastChangeTime(Environment& environment) {
    if (ProjectData* data = editableProject()) data->touchSettingsChangeTime(environment);
}

// ---- source files -------------------------------------------------------------------------

NameList ProjectManager::getProjectFileNames() const {
    // A project can exist with no file list yet, so both handles are tested before use.
    return projectData && projectData->projectFiles ? projectData->projectFiles->names() : NameList();
}

bool ProjectManager::isNewProjectFile(const _eSeq<wchar_t>& name) const {
    // With no project, any name counts as new.
    return !projectData || projectData->isNewFile(name);
}

bool ProjectManager::addFileToProject(const _eSeq<wchar_t>& name, _eSeq<wchar_t>* refusal) {
    // The name is checked first so that acceptedName can report through refusal even when no
    // project is open. The projectData test also guards the unchecked dereference on the next
    // line.
    if (!acceptedName(name, refusal) || !projectData) return false;
    editableProject()->addFile(name);
    return true;
}

void ProjectManager::removeFileFromProject(const _eSeq<wchar_t>& name) {
    if (ProjectData* data = editableProject()) data->removeFile(name);
}

void ProjectManager::createSourceFile(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& author, bool withSkeleton,
                                      bool isEntryPoint, Environment& environment, bool& ok,
                                      _eSeq<wchar_t>* refusal) {
    // Stays false when the name is refused or there is no editable project; only
    // createNewSourceFile can raise it.
    ok = false;
    if (!acceptedName(path, refusal)) return;
    if (ProjectData* data = editableProject())
        data->createNewSourceFile(path, author, jqxProject, withSkeleton, isEntryPoint, environment, ok);
}

// Returns the number of files, not a negative value, when the name is absent: with three files a
// miss gives 3, and with no project it gives 0. Callers must compare the result with the count
// before using it as an index. The first match wins.
int ProjectManager::indexOfProjectFile(const _eSeq<wchar_t>& name) const {
    const NameList names = getProjectFileNames();
    const int n = names.size();
    for (int i = 0; i < n; ++i)
        if (names.at(i) == name) return i;
    return n;
}

}  // namespace qzrt

// Reading a project file from memory: whatever the bytes, the load yields a
// project or a SerialError, without crashing, hanging or leaking.  A project
// read is printed and stored again, and what is stored reads back equal.
// Then it goes the way of an opened project: paths made absolute, the
// upgrade, the settings pages' values read and handed back, stored again.
#include <cstddef>
#include <cstdint>

#include "storage/Storage.hpp"
#include "model/ProjectData.hpp"
#include "cpp/Startup.hpp"
#include "model/Startup.hpp"
#include "os/Startup.hpp"
#include "regex/Startup.hpp"
#include "storage/Startup.hpp"

using namespace qzrt;

namespace {

_eBytes storeProject(const ProjectData& project) {
    _eByteCell* cell = _eByteCell::make();
    _eHndl<SerialError> err;
    storeStorableToFile(project, nullptr, _eHndl<_eOutputStream>(new _eMemOutputStream({cell, 0})), 0, err);
    if (err) __builtin_trap();  // whatever was read can be written
    const _eBytes bytes = cell->value->data();
    _eByteCell::release(cell);
    return bytes;
}

_eHndl<_eAnyBase> loadBytes(const _eBytes& bytes) {
    _eByteCell* cell = _eByteCell::make(bytes);
    _eHndl<_eAnyBase> result;
    {
        _eHndl<_eInputStream> in(new _eMemInputStream({cell, 0}));
        result = loadStorableFromFile(nullptr, in, 0, 0);
    }
    _eByteCell::release(cell);
    return result;
}

Environment& environment() {
    static _eHndl<Environment> env(new Environment(L"/usr/bin/qzgui-fuzz"));
    return *env;
}

void openAndUse(const ProjectData& loaded) {
    _eHndl<ProjectData> project(static_cast<ProjectData*>(loaded.clone()));
    project->convertPaths(_eSeq<wchar_t>::fromCString(L"/work/project/"), true, environment());
    project->normalise();
    bool changed = false;
    for (bool isProof : {true, false})
        project->setProverOutputOptions(project->getProverOutputSpec(isProof), nullptr, changed);
    project->setRuntimeCheckOptions(project->getRuntimeCheckValues(), nullptr, changed);
    const _eSeq<wchar_t> extra = project->getGlobalOptionValue(OptionId::QZuserXtraOpts);
    (void)ProjectData::splitArguments(&extra);
    const _eHndl<_eAnyBase> again = loadBytes(storeProject(*project));
    // What the model made of a valid project is still a valid project.
    if (!again || again->typeId() != typeid(ProjectData) || !project->equals(again.get())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startRuntime();
    startOsLib();
    startStorage();
    startRegex();
    startModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const _eHndl<_eAnyBase> result = loadBytes(_eBytes(static_cast<int>(size), data));
    if (!result) __builtin_trap();  // a load always yields a root or an error
    if (result->typeId() != typeid(ProjectData)) return 0;
    const auto& project = static_cast<const ProjectData&>(*result);
    (void)project.toString();
    (void)project.getActiveConfigName();
    const _eHndl<_eAnyBase> again = loadBytes(storeProject(project));
    if (!again || !project.equals(again.get())) __builtin_trap();  // a stored project reads back equal
    openAndUse(project);
    return 0;
}

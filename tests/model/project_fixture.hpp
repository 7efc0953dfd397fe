// Projects for the project-record tests.
#pragma once

#include "model/ProjectData.hpp"
#include "model_fixture.hpp"

namespace qztest {

// A project of three configurations with two files (one with local
// options) and a record shared by two configurations and two items.
inline _eHndl<ProjectData> richProject(bool withTime) {
    _eHndl<ProjectData> p(new ProjectData(false));
    // Dropping the list the constructor left keeps the count at exactly three, which the item keys
    // below rely on.
    p->registeredConfigs = _eSeq<_eSeq<wchar_t>>();
    for (const wchar_t* name : {L"Debug", L"Release", L"Proof"}) p->registeredConfigs.append(S(name));
    p->activeConfig = 2;
    OptionMap options;
    const OptionMap defaults = p->globalOptions;
    for (int i = 0; i < defaults.size(); ++i) {
        const auto d = defaults.pairAt(i);
        // A stored item must hold one entry per configuration, so the defaults are widened to the
        // three registered here.
        options.put(d.first, d.second->spreadFirst(3));
    }
    // One handle goes into four slots; tests compare addresses after loading to see that it is
    // still one object.
    const auto shared = data(T(L"shared"), true);
    options.put(OptionId::SetMaxErrors, itemOf(OptionType::All, {{0, shared}, {1, shared}, {2, data(T(L"7"), false)}}));
    // Key 0 carries no value at all while key 2 carries an empty text; both are flagged active.
    options.put(OptionId::SetOpWidth, itemOf(OptionType::Build, {{0, data(_eUnion(), true)}, {1, shared}, {2, data(T(L""), true)}}));
    p->globalOptions = options;
    p->projectFiles = _eHndl<ProjectFileSet>(new ProjectFileSet);
    p->projectFiles->addFile(S(L"/p/b.qz"));
    p->projectFiles->addFile(S(L"/p/a.qz"));
    OptionMap local;
    local.put(OptionId::SetTargetLanguage, itemOf(OptionType::Build, {{0, data(T(L"Java"), true)}, {1, data(T(L"C"), false)}, {2, shared}}));
    local.put(OptionId::SetXrefFile, itemOf(OptionType::Xref, {{0, data(T(L"x.txt"), true)}, {1, data(T(L"x.txt"), true)}, {2, data(T(L"x.txt"), true)}}));
    p->projectFiles->files.put(S(L"/p/a.qz"), local);
    p->bRequireNorm = true;
    if (withTime) p->lastSettingsChangeTime = _eHndl<Time>(new Time(5, 4, 3, 2, 17, 12, 2026));
    return p;
}

inline _eHndl<ProjectData> asProject(const _eHndl<_eAnyBase>& h) {
    // The comparison is exact, so a stored error or an object of a derived class gives an empty
    // handle, as does null.
    if (!h || h->typeId() != typeid(ProjectData)) return _eHndl<ProjectData>();
    return _eHndl<ProjectData>(static_cast<ProjectData*>(h.get()));
}

}  // namespace qztest

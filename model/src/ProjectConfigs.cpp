// The configurations of a project (select, copy, rename, remove) and the
// upgrade of projects written by older versions.
#include "model/ProjectData.hpp"
#include "OptionMapEdit.hpp"

namespace qzrt {

namespace {

// How many pairs of the map have the key.
int keyCount(const OptionMap& map, OptionId::_eEnum id) {
    const auto r = map.keyRange(id);
    int count = 0;
    for (int i = r.first; i < r.second; ++i)
        if (map.pairAt(i).first == id) ++count;
    return count;
}

// The map without any pair of the key.
OptionMap withoutKey(const OptionMap& map, OptionId::_eEnum id) {
    // Filters pair by pair, so every repeat of the key goes, and the remaining pairs keep their
    // order.
    _eSeq<OptionMap::Pair> pairs;
    const int n = map.size();
    for (int i = 0; i < n; ++i) {
        const OptionMap::Pair p = map.pairAt(i);
        if (p.first != id) pairs.append(p);
    }
    return OptionMap(pairs.rootHandle());
}

// Its length is also used to cut the prefix from a matching word, so test and cut cannot drift
// apart.
const _eSeq<wchar_t>& packageSwitch() {
    static const _eSeq<wchar_t> text = _eSeq<wchar_t>::fromCString(L"-gk=");
    return text;
}

}  // namespace

// ---- configurations -----------------------------------------------------------------------

int ProjectData::configIndex(const _eSeq<wchar_t>& name) const {
    // The index found here is also the configuration number in the option items and the file set;
    // -1 means there is no such name.
    const int n = registeredConfigs.size();
    for (int i = 0; i < n; ++i)
        if (registeredConfigs.at(i) == name) return i;
    return -1;
}

bool ProjectData::hasConfiguration(const _eSeq<wchar_t>& name) const { return configIndex(name) >= 0; }

void ProjectData::selectConfiguration(const _eSeq<wchar_t>& name) {
    // An unknown name is ignored, and a switch does not mark the project as changed.
    const int k = configIndex(name);
    if (k >= 0 && k != activeConfig) activeConfig = k;
}

void ProjectData::copyConfiguration(const _eSeq<wchar_t>& source, const _eSeq<wchar_t>& newName) {
    const int k = configIndex(source);
    // An unknown source or a name already taken ends the call without any change or error.
    if (k < 0 || hasConfiguration(newName)) return;
    _eLockGuard self(this);
    // Taken before the append, so n is the index of the new configuration: copying the first of
    // two gives k = 0 and n = 2.
    const int n = registeredConfigs.size();
    registeredConfigs.append(newName);
    // Items are replaced by edited copies, so anyone still holding an old item sees no change;
    // null items stay null.
    globalOptions = withItemsChanged(globalOptions, [&](OptionId::_eEnum, const _eHndl<OptionItem>& item) {
        return editedCopy(item, [&](OptionItem& copy) { copy.copyConfig(k, n); });
    });
    if (projectFiles) {
        // New projects share one default file set, so it must be made this project's own before it
        // is edited.
        projectFiles.makeUnique();
        projectFiles->copyConfiguration(k, n);
    }
    bProjectChanged = true;
}

void ProjectData::removeConfiguration(const _eSeq<wchar_t>& name) {
    const int k = configIndex(name);
    // The last configuration cannot be removed; checkLoaded would refuse a project without one.
    if (k < 0 || registeredConfigs.size() <= 1) return;
    _eLockGuard self(this);
    // Options, file set and name list must all lose index k, as the same number is used in each of
    // them.
    globalOptions = withItemsChanged(globalOptions, [&](OptionId::_eEnum, const _eHndl<OptionItem>& item) {
        return editedCopy(item, [&](OptionItem& copy) { copy.dropConfig(k); });
    });
    if (projectFiles) {
        projectFiles.makeUnique();
        projectFiles->removeConfiguration(k);
    }
    registeredConfigs.removeAt(k);
    // Keeps the index on the same configuration, or on a neighbour if that one was removed. Active
    // 2 with 1 removed becomes 1; active 1 with 1 removed becomes 0; active 0 with 0 removed stays
    // 0, now the former second one.
    if (activeConfig >= k && activeConfig > 0) --activeConfig;
    bProjectChanged = true;
}

void ProjectData::renameConfig(const _eSeq<wchar_t>& oldName, const _eSeq<wchar_t>& newName) {
    _eLockGuard self(this);
    if (!hasConfiguration(oldName)) return;
    // Another configuration's name is refused, while renaming to the same name goes through and
    // still marks the project as changed.
    if (!(newName == oldName) && hasConfiguration(newName)) return;
    _eSeq<_eSeq<wchar_t>> names;
    const int n = registeredConfigs.size();
    for (int i = 0; i < n; ++i) {
        const _eSeq<wchar_t> name = registeredConfigs.at(i);
        // The new name takes the old one's place in the list, so activeConfig and the option items
        // need no change.
        names = _eSeq<_eSeq<wchar_t>>::append1(names, name == oldName ? newName : name);
    }
    registeredConfigs = names;
    bProjectChanged = true;
}

// ---- upgrade ---------------------------------------------------------------------------------

void ProjectData::normalise() {
    // Upgrades in place. The steps test the revision that was read, so it is raised only at the
    // very end; a second run then finds nothing left to move.
    _eLockGuard self(this);
    // The package name: one entry of its own from revision 2 on; before, a
    // "-gk=" word of the extra options.
    if (revision > 1 || globalOptions.containsKey(OptionId::SetJavaPkgName)) {
        if (keyCount(globalOptions, OptionId::SetJavaPkgName) > 1) {
            const _eHndl<OptionItem> kept = globalOptions.at(OptionId::SetJavaPkgName);
            // Every pair of the key is taken out before the kept item is put back, leaving exactly
            // one.
            OptionMap options = withoutKey(globalOptions, OptionId::SetJavaPkgName);
            options.put(OptionId::SetJavaPkgName, kept);
            globalOptions = options;
            bProjectChanged = true;
        }
    } else if (globalOptions.containsKey(OptionId::QZuserXtraOpts)) {
        // A damaged file may lack the extra options too; then there is
        // nothing to move.
        const _eHndl<OptionItem> extra = globalOptions.at(OptionId::QZuserXtraOpts);
        OptionValueMap extraValues;
        OptionValueMap packageValues;
        const int m = extra ? extra->values.size() : 0;
        // Follows the configurations present in the old item, so both new items get the same keys
        // as it had.
        for (int i = 0; i < m; ++i) {
            const OptionValueMap::Pair entry = extra->values.pairAt(i);
            const _eUnion value = entry.second ? entry.second->value : _eUnion();
            _eSeq<_eSeq<wchar_t>> words;
            // Without a text the word list stays empty, and the value is carried over as it is.
            if (holdsText(value.get())) {
                const _eSeq<wchar_t> text = unboxText(value.get());
                words = splitArguments(&text);
            }
            _eUnion newValue = value;
            _eSeq<wchar_t> package;
            bool found = false;
            _eSeq<_eSeq<wchar_t>> kept;
            // The first "-gk=" word supplies the package and later ones are dropped. "-a -gk=x -b"
            // gives the package "x" and leaves "-a -b".
            for (int w = 0; w < words.size(); ++w) {
                const _eSeq<wchar_t> word = words.at(w);
                if (!word.startsWith(packageSwitch())) {
                    kept.append(word);
                } else if (!found) {
                    found = true;
                    package = word.drop(packageSwitch().size());
                }
            }
            // Rejoined only if a package word was found; otherwise the stored text keeps its exact
            // spacing.
            if (found) newValue = boxText(kept.join(_eSeq<wchar_t>::single(L' ')));
            extraValues.put(entry.first, _eHndl<OptionItemData>(new OptionItemData(newValue, true)));
            // Without a package word this stores an empty text, not a missing value. Both new
            // records are active, whatever the old flag was.
            packageValues.put(entry.first, _eHndl<OptionItemData>(new OptionItemData(boxText(package), true)));
        }
        OptionMap options = withoutKey(globalOptions, OptionId::QZuserXtraOpts);
        const OptionType::_eEnum extraType = extra ? extra->type : OptionType::None;
        options.put(OptionId::QZuserXtraOpts, _eHndl<OptionItem>(new OptionItem(extraType, extraValues)));
        options.put(OptionId::SetJavaPkgName, _eHndl<OptionItem>(new OptionItem(OptionType::Build, packageValues)));
        globalOptions = options;
    }
    const int n = registeredConfigs.size();
    // The project-kind flag: absent means not a C-verifier project.
    if (!globalOptions.containsKey(OptionId::IsJqxProject))
        globalOptions.put(OptionId::IsJqxProject,
                          _eHndl<OptionItem>(new OptionItem(OptionType::None, _eUnion(), n, false)));
    // The on/off MISRA option becomes the MISRA check option.
    if (revision <= 3 && globalOptions.containsKey(OptionId::DoMisraChecks)) {
        const _eHndl<OptionItem> misra = globalOptions.at(OptionId::DoMisraChecks);
        OptionValueMap values;
        for (int i = 0; i < n; ++i) {
            // isActiveIn throws for an unknown configuration, so containsKey is asked first; a
            // missing entry or a null item counts as off.
            const bool on = misra && misra->values.containsKey(i) && misra->isActiveIn(i);
            // The old flag is kept twice: on becomes the text "1" and active, off becomes "0" and
            // inactive.
            values.put(i, _eHndl<OptionItemData>(new OptionItemData(boxText(_eSeq<wchar_t>::single(on ? L'1' : L'0')), on)));
        }
        globalOptions.put(OptionId::MisraCheckType, _eHndl<OptionItem>(new OptionItem(OptionType::All, values)));
        globalOptions.removeKey(OptionId::DoMisraChecks);
    }
    // Revisions up to 3 become 4, the number new projects start with; higher ones are left alone.
    if (revision <= 3) revision = 4;
}

}  // namespace qzrt

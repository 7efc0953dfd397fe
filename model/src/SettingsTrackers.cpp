/*
 * Turns the settings of a dialog or command into option maps, for the output files of the prover
 * and for the run-time checks. Settings are gathered in tracker objects, and the two track
 * functions then write them out as option items whose values are boxed texts. Run-time checks are
 * held in a map from option to a boxed int or bool, filled from one of three presets. The map must
 * hold an option before its value can be read or set, so a preset is assigned or completed first.
 */
#include "model/SettingsTrackers.hpp"

namespace qzrt {

namespace {

using IntBox = _eBasicTypeWrapper<int>;
using BoolBox = _eBasicTypeWrapper<bool>;

#define QZ_TRACKER_SOURCE L"SupportCode"

// Throws when the option has no entry or its entry is null, so callers may use the pointer
// untested. The value still belongs to the tracker's map and must not be kept beyond a change to
// it.
const _eAnyBase* checkValue(const RuntimeChecksTracker& tracker, OptionId::_eEnum option) {
    const auto r = tracker.checkValues.findKey(option);
    if (r.first == r.second) throw _xNoChoice(QZ_TRACKER_SOURCE, __LINE__);
    const _eAnyBase* value = _eStoredAt(tracker.checkValues.rootNode(), r.first).second.ref;
    if (value == nullptr) throw _xNoChoice(QZ_TRACKER_SOURCE, __LINE__);
    return value;
}

// Replaces a value but never adds an option: an option missing from the map throws, and the map
// keeps its set of keys.
void setCheckValue(RuntimeChecksTracker& tracker, OptionId::_eEnum option, const _eUnion& value) {
    const auto r = tracker.checkValues.findKey(option);
    if (r.first == r.second) throw _xNoChoice(QZ_TRACKER_SOURCE, __LINE__);
    // put unshares the root first, so other holders of the map see no change.
    tracker.checkValues.put(option, value);
}

_eHndl<OptionItem> proverItem(const _eSeq<wchar_t>& text, bool active) {
    return _eHndl<OptionItem>(new OptionItem(OptionType::Prover, boxText(text), active));
}

}  // namespace

// The tracker itself stays as it was; the caller must use the returned copy.
ProverOpFileOptsTracker ProverOpFileOptsTracker::setReportStyle(int style) const {
    ProverOpFileOptsTracker copy(*this);
    copy.reportStyle = style;
    return copy;
}

ProverOpFileOptsTracker ProverOpFileOptsTracker::setDetailLevel(int detail) const {
    ProverOpFileOptsTracker copy(*this);
    copy.detailLevel = detail;
    return copy;
}

void initProverOutputSpec(ProverOpFileOptsTracker& tracker, bool bProofFiles, const _eSeq<wchar_t>& outputDir,
                          bool bOutputDirActive, int reportStyle, int detailLevel) {
    tracker = ProverOpFileOptsTracker(bProofFiles, outputDir, bOutputDirActive, reportStyle, detailLevel);
}

// One flag selects the whole group of option ids, for proof files or for unproven files, so a call
// writes three options of one group and none of the other.
OptionMap trackProverOpFileOpts(const ProverOpFileOptsTracker& tracker) {
    const bool proof = tracker.bProofFiles;
    const OptionId::_eEnum directoryId = proof ? OptionId::SetValidnProofMultiFileDir : OptionId::SetValidnUnprvMultiFileDir;
    const OptionId::_eEnum styleId = proof ? OptionId::SetProofStyle : OptionId::SetUnprovenStyle;
    const OptionId::_eEnum detailId = proof ? OptionId::SetValidnProofDetail : OptionId::SetValidnUnprovenDetail;
    OptionMap result;
    // Only the directory can be inactive. Its text is stored all the same, so the name survives
    // while the option is switched off; style and detail are stored as active.
    result.put(directoryId, proverItem(tracker.outputDir, tracker.bOutputDirActive));
    result.put(styleId, proverItem(tracker.styleText(), true));
    result.put(detailId, proverItem(_eIntToString(tracker.detailLevel), true));
    return result;
}

// After this the setters and getters throw for every option until assignOptionValues or
// completeRuntimeChecks fills the map again.
void emptyOptionMap(RuntimeChecksTracker& tracker) { tracker.checkValues = RuntimeCheckValueMap(); }

void assignOptionValues(RuntimeChecksTracker& tracker, const RuntimeCheckValueMap& values) {
    tracker.checkValues = values;
}

// Stores an int whatever the previous type was, and the type decides later how the value is read
// and written.
void setRuntimeCheckLevel(RuntimeChecksTracker& tracker, OptionId::_eEnum option, int level) {
    setCheckValue(tracker, option, _eUnion(new IntBox(level)));
}

void setRuntimeCheckFlag(RuntimeChecksTracker& tracker, OptionId::_eEnum option, bool flag) {
    setCheckValue(tracker, option, _eUnion(new BoolBox(flag)));
}

int runtimeCheckLevel(const RuntimeChecksTracker& tracker, OptionId::_eEnum option) {
    const _eAnyBase* value = checkValue(tracker, option);
    // A flag is not converted to a level; asking for the level of an option that holds a bool
    // throws.
    if (value->typeId() != typeid(int)) throw _xNoChoice(QZ_TRACKER_SOURCE, __LINE__);
    return static_cast<const IntBox*>(value)->value;
}

bool runtimeCheckFlag(const RuntimeChecksTracker& tracker, OptionId::_eEnum option) {
    const _eAnyBase* value = checkValue(tracker, option);
    // An int is accepted as a flag, so the two invariant checks can be asked as on or off: level 0
    // is false and any other level is true.
    if (value->typeId() == typeid(int)) return static_cast<const IntBox*>(value)->value != 0;
    const auto* flag = dynamic_cast<const BoolBox*>(value);
    if (flag == nullptr) throw _xNoChoice(QZ_TRACKER_SOURCE, __LINE__);
    return flag->value;
}

namespace {

// These two options hold an int level; buildPreset gives all others a bool.
bool isLevelCheck(OptionId::_eEnum id) {
    return id == OptionId::SetGenClassInvarChks || id == OptionId::SetGenLoopInvarChks;
}

// Walks the full set of run-time check options, so a preset has an entry for each of them. The
// setters rely on that, since they refuse unknown options.
RuntimeCheckValueMap buildPreset(bool flag, int classLevel, int loopLevel) {
    const OptionIdSet checks = getRuntimeCheckOptionSet();
    RuntimeCheckValueMap map;
    for (int i = 0; i < checks.size(); ++i) {
        const OptionId::_eEnum id = checks.at(i);
        if (isLevelCheck(id))
            map.put(id, _eUnion(new IntBox(id == OptionId::SetGenClassInvarChks ? classLevel : loopLevel)));
        else
            map.put(id, _eUnion(new BoolBox(flag)));
    }
    return map;
}

}  // namespace

// Built once, on the first call, and returned by value, so a caller can change its map without
// touching the preset.
RuntimeCheckValueMap runtimeChecksPresetNone() {
    static const RuntimeCheckValueMap preset = buildPreset(false, 0, 0);
    return preset;
}

RuntimeCheckValueMap runtimeChecksPresetSome() {
    // Starts from the preset with everything off and switches on three flags and class invariants
    // at level 3; the loop invariant level stays 0. The setters unshare the map before writing,
    // which keeps the first preset intact.
    static const RuntimeCheckValueMap preset = [] {
        RuntimeChecksTracker some;
        some.checkValues = runtimeChecksPresetNone();
        setRuntimeCheckFlag(some, OptionId::SetGenPreconChks, true);
        setRuntimeCheckFlag(some, OptionId::SetGenEmbAssertChks, true);
        setRuntimeCheckFlag(some, OptionId::SetGenAllGuardFalseChks, true);
        setRuntimeCheckLevel(some, OptionId::SetGenClassInvarChks, 3);
        return some.checkValues;
    }();
    return preset;
}

// All flags on, class invariants at level 4 and loop invariants at level 3.
RuntimeCheckValueMap runtimeChecksPresetAll() {
    static const RuntimeCheckValueMap preset = buildPreset(true, 4, 3);
    return preset;
}

// Adds only options that have no entry, taking their values from the middle preset. A value
// already present is kept, also when it is false or 0.
void completeRuntimeChecks(RuntimeChecksTracker& tracker) {
    const RuntimeCheckValueMap some = runtimeChecksPresetSome();
    for (int i = 0; i < some.size(); ++i) {
        const RuntimeCheckValueMap::Pair p = some.pairAt(i);
        const auto r = tracker.checkValues.findKey(p.first);
        if (r.first == r.second) tracker.checkValues.put(p.first, p.second);
    }
}

OptionMap trackRuntimeChecks(const RuntimeChecksTracker& tracker) {
    OptionMap result;
    const int n = tracker.checkValues.size();
    for (int i = 0; i < n; ++i) {
        const RuntimeCheckValueMap::Pair p = tracker.checkValues.pairAt(i);
        _eSeq<wchar_t> text;
        // Levels are written as decimal numbers and flags as 1 or 0. An entry without a value
        // fails both type tests and is written as 0.
        if (p.second && p.second->typeId() == typeid(int)) {
            text = _eIntToString(static_cast<const IntBox*>(p.second.get())->value);
        } else {
            const auto* flag = dynamic_cast<const BoolBox*>(p.second.get());
            text = _eSeq<wchar_t>::single(flag && flag->value ? L'1' : L'0');
        }
        result.put(p.first, _eHndl<OptionItem>(new OptionItem(OptionType::Build, boxText(text), true)));
    }
    return result;
}

}  // namespace qzrt

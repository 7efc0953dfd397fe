// Option questions and changes of a project for its active configuration,
// the conversion of path options and the splitting of option texts.
#include <climits>

#include "model/ProjectData.hpp"
#include "OptionMapEdit.hpp"
#include "regex/Regex.hpp"

namespace qzrt {

namespace {

using IntBox = _eBasicTypeWrapper<int>;
using BoolBox = _eBasicTypeWrapper<bool>;
using WordsBox = _eStorableWrapper<_eSeq<_eSeq<wchar_t>>>;

// The value of a digit string, INT_MAX when it is larger; 0 for the empty
// text or any other character.
int digitValue(const _eSeq<wchar_t>& text) {
    // Rejecting other characters first keeps the subtraction of L'0' below within 0 to 9.
    if (!isAllDigits(text)) return 0;
    unsigned long long value = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        value = value * 10 + static_cast<unsigned>(text.at(i) - L'0');
        // Testing after each digit keeps the value at INT_MAX or less before the next
        // multiplication, so the wide type cannot overflow however long the text is. The text
        // 2147483648 gives INT_MAX, as does any longer number above it.
        if (value > static_cast<unsigned long long>(INT_MAX)) return INT_MAX;
    }
    return static_cast<int>(value);
}

// The entry's text for the configuration; the empty text when the item is
// missing, has no entry there or holds no value.
_eSeq<wchar_t> valueTextIn(const OptionMap& map, OptionId::_eEnum id, int config) {
    // findKey yields a range of positions: equal ends mean the key is absent, otherwise the first
    // end is the index for pairAt.
    const auto r = map.findKey(id);
    if (r.first == r.second) return _eSeq<wchar_t>();
    const _eHndl<OptionItem> item = map.pairAt(r.first).second;
    // Both tests must precede valueIn: the map may hold a null item, and an item need not have an
    // entry for each configuration.
    if (!item || !item->values.containsKey(config)) return _eSeq<wchar_t>();
    return unboxText(item->valueIn(config).get());
}

// Follows the same lookup as valueTextIn; a missing option, a null item or a configuration without
// an entry counts as inactive.
bool activeIn(const OptionMap& map, OptionId::_eEnum id, int config) {
    const auto r = map.findKey(id);
    if (r.first == r.second) return false;
    const _eHndl<OptionItem> item = map.pairAt(r.first).second;
    return item && item->values.containsKey(config) && item->isActiveIn(config);
}

// Words, each preceded by any number of spaces; a word is a run of pieces,
// each either a character other than a space or a double quote, or a quoted
// stretch that ends at the next double quote or at the end of the text.
const wchar_t* const wordPattern = L"( *{([^ \"]|\"[^\"]*\"?)+})*";

const _eHndl<_eAny>& wordMatcher() {
    // Compiled on the first call and kept for the life of the program, so later splits reuse it.
    // The handle may be null, which splitArguments checks.
    static const _eHndl<_eAny> compiled = compileChecked(_eSeq<wchar_t>::fromCString(wordPattern));
    return compiled;
}

bool inSet(const OptionIdSet& set, OptionId::_eEnum id) {
    const auto r = set.find(id);
    return r.first != r.second;
}

}  // namespace

// ---- questions --------------------------------------------------------------------------

_eSeq<wchar_t> ProjectData::getGlobalOptionValue(OptionId::_eEnum id) const {
    // activeConfig is the key into each item's per-configuration values, so the same option can
    // give another text after a configuration switch.
    return valueTextIn(globalOptions, id, activeConfig);
}

_eSeq<wchar_t> ProjectData::getOptionValue(OptionId::_eEnum id, const _eSeq<wchar_t>* file) const {
    if (file == nullptr) return getGlobalOptionValue(id);
    return getFileOptionValue(*file, id);
}

bool ProjectData::isOptionValueOne(OptionId::_eEnum id, const _eSeq<wchar_t>* file) const {
    const _eSeq<wchar_t> value = getOptionValue(id, file);
    // The size test makes at(0) valid and demands exactly one character: 1 is true, while 01, 11
    // and the empty text are false.
    return value.size() == 1 && value.at(0) == L'1';
}

bool ProjectData::isOptionActive(OptionId::_eEnum id) const { return activeIn(globalOptions, id, activeConfig); }

bool ProjectData::isOptionActiveFor(OptionId::_eEnum id, const _eSeq<wchar_t>* file) const {
    if (file == nullptr) return isOptionActive(id);
    return isFileOptionActive(*file, id);
}

bool ProjectData::isFileOptionActive(const _eSeq<wchar_t>& file, OptionId::_eEnum id) const {
    if (!projectFiles) return false;
    return activeIn(projectFiles->localOptions(file), id, activeConfig);
}

bool ProjectData::fileHasLocalOption(const _eSeq<wchar_t>& file, OptionId::_eEnum id) const {
    return projectFiles && projectFiles->hasLocalOption(file, id);
}

_eSeq<wchar_t> ProjectData::getFileOptionValue(const _eSeq<wchar_t>& file, OptionId::_eEnum id) const {
    if (!projectFiles) return _eSeq<wchar_t>();
    return valueTextIn(projectFiles->localOptions(file), id, activeConfig);
}

// Works on the map it is given, not on globalOptions. The active flag outranks the text: a stored
// 3 gives 3 when the option is active and 0 when it is not.
int ProjectData::getValidationOutputDetail(const OptionMap& options) const {
    if (!activeIn(options, OptionId::SetValidationOpDetail, activeConfig)) return 0;
    return digitValue(valueTextIn(options, OptionId::SetValidationOpDetail, activeConfig));
}

// ---- changes -----------------------------------------------------------------------------

void ProjectData::setOption(OptionId::_eEnum id, const _eHndl<OptionItem>& item, const _eSeq<wchar_t>* file,
                            bool& changed) {
    // A single option becomes a map with one entry, so it takes the same compare-and-merge path as
    // the grouped changes below.
    const OptionMap options = OptionMap::single(id, item);
    if (file != nullptr)
        setFileOptions(*file, options, activeConfig, changed);
    else
        setGlobalOptions(options, activeConfig, changed);
}

void ProjectData::setProverOutputOptions(const ProverOpFileOptsTracker& tracker, const _eSeq<wchar_t>* file,
                                         bool& changed) {
    const OptionMap options = trackProverOpFileOpts(tracker);
    if (file != nullptr)
        setFileOptions(*file, options, activeConfig, changed);
    else
        setGlobalOptions(options, activeConfig, changed);
}

void ProjectData::setRuntimeCheckOptions(const RuntimeChecksTracker& tracker, const _eSeq<wchar_t>* file,
                                         bool& changed) {
    const OptionMap options = trackRuntimeChecks(tracker);
    if (file != nullptr)
        setFileOptions(*file, options, activeConfig, changed);
    else
        setGlobalOptions(options, activeConfig, changed);
}

// Works in two passes: it first looks for a difference and merges only if there is one, so setting
// the same values again does not mark the project as changed.
void ProjectData::setGlobalOptions(const OptionMap& options, int config, bool& changed) {
    _eLockGuard self(this);
    bool differs = false;
    const int m = options.size();
    for (int i = 0; i < m && !differs; ++i) {
        const OptionMap::Pair p = options.pairAt(i);
        const auto r = globalOptions.findKey(p.first);
        // An option absent from the project counts as a difference even if the new item is null.
        if (r.first == r.second) {
            differs = true;
            break;
        }
        const _eHndl<OptionItem> current = globalOptions.pairAt(r.first).second;
        // Compares only what this configuration sees, so values held for other configurations do
        // not matter here.
        const _eHndl<OptionItem> seen = current ? current->configView(config) : _eHndl<OptionItem>();
        // Null on both sides is equality; null on just one side is a difference, and the next line
        // tests for it before dereferencing either handle.
        if (!seen && !p.second) continue;
        if (!seen || !p.second || !OptionItem::equal(*seen, *p.second)) differs = true;
    }
    if (!differs) {
        changed = false;
        return;
    }
    mergeOptionMap(globalOptions, options, config, registeredConfigs.size());
    // The two cross-reference options are merged but do not count as a project change. A map with
    // SetXrefFile alone leaves changed false and bProjectChanged as it was; one that also holds
    // IncludeDirs sets both. The loop looks at all options passed in, not just those that
    // differed.
    bool beyondXref = false;
    for (int i = 0; i < m; ++i) {
        const OptionId::_eEnum id = options.pairAt(i).first;
        if (id != OptionId::SetXrefFile && id != OptionId::SetXrefUnref) beyondXref = true;
    }
    if (beyondXref) bProjectChanged = true;
    changed = beyondXref;
}

void ProjectData::setFileOptions(const _eSeq<wchar_t>& file, const OptionMap& options, int config, bool& changed) {
    _eLockGuard self(this);
    changed = false;
    // Files unknown to the project are skipped with changed left false. The comparison comes
    // before makeUnique, so a request that alters nothing costs no copy.
    if (isNewFile(file) || !projectFiles->localOptionsDiffer(file, options)) return;
    // The file list may be shared, so it is separated before the write; otherwise other holders
    // would see the new options.
    projectFiles.makeUnique();
    projectFiles->setLocalOptions(file, options, config, registeredConfigs.size());
    bProjectChanged = true;
    changed = true;
}

// Stores the item directly. Unlike setGlobalOptions it compares nothing, replaces rather than
// merges, and leaves bProjectChanged alone.
void ProjectData::putGlobalOption(OptionId::_eEnum id, OptionType::_eEnum type, const _eUnion& value) {
    _eLockGuard self(this);
    globalOptions.put(id, _eHndl<OptionItem>(new OptionItem(type, value, registeredConfigs.size(), false)));
}

// ---- paths and words -----------------------------------------------------------------------

void ProjectData::convertPaths(const _eSeq<wchar_t>& projectDir, bool toAbsolute, Environment& environment) {
    // Without a directory there is nothing to convert against, so neither the files nor the
    // options are touched.
    if (projectDir.size() == 0) return;
    _eLockGuard self(this);
    if (projectFiles) {
        projectFiles.makeUnique();
        projectFiles->convertPaths(projectDir, toAbsolute, environment);
    }
    const OptionIdSet paths = getPathOptionSet();
    // The callback decides item by item. Changed items are edited copies, because handles to the
    // old ones may be held elsewhere; other items are passed through with the same handle.
    globalOptions = withItemsChanged(globalOptions, [&](OptionId::_eEnum id, const _eHndl<OptionItem>& item) -> _eHndl<OptionItem> {
        if (inSet(paths, id))
            return editedCopy(item, [&](OptionItem& copy) { copy.convertPaths(projectDir, toAbsolute, environment); });
        // IncludeDirs holds several paths in one text, so it is converted as a list with the line
        // break as separator. The path set is tested first, so an id in that set takes the
        // single-path branch above.
        if (id == OptionId::IncludeDirs)
            return editedCopy(item, [&](OptionItem& copy) {
                copy.convertPathLists(projectDir, L'\n', toAbsolute, environment);
            });
        return item;
    });
}

// Spaces inside quotes do not split a word: the text -x "a b"c gives the two words -x and "a b"c.
// A null text, a pattern that did not compile or a result of another type gives an empty list.
_eSeq<_eSeq<wchar_t>> ProjectData::splitArguments(const _eSeq<wchar_t>* text) {
    if (text == nullptr) return _eSeq<_eSeq<wchar_t>>();
    const _eHndl<_eAny>& compiled = wordMatcher();
    // The handle is typed only as _eAny, so this exact type test is what makes the static_cast
    // below valid.
    if (!compiled || compiled->typeId() != typeid(RegularExpression)) return _eSeq<_eSeq<wchar_t>>();
    // Keep this handle in a local: words points into the object it holds.
    const _eHndl<_eAny> captures = static_cast<const RegularExpression*>(compiled.get())->matchCaptures(*text);
    const auto* words = dynamic_cast<const WordsBox*>(captures.get());
    if (words == nullptr) return _eSeq<_eSeq<wchar_t>>();
    return words->value;
}

// ---- values for the settings pages -------------------------------------------------------------

int ProjectData::getOptionInt(OptionId::_eEnum id, const _eSeq<wchar_t>* file) const {
    // The result lies between 0 and INT_MAX, so it cannot signal an error with a negative number.
    return digitValue(getOptionValue(id, file));
}

ProverOutputSpec ProjectData::getProverOutputSpec(bool isProof, const _eSeq<wchar_t>* file) const {
    _eSeq<wchar_t> styleText = getOptionValue(isProof ? OptionId::SetProofStyle : OptionId::SetUnprovenStyle, file);
    // Unproven output without a style of its own borrows the proof style, looked up for the same
    // file. The directory and detail options have no such fallback.
    if (!isProof && styleText.size() == 0) styleText = getOptionValue(OptionId::SetProofStyle, file);
    const OptionId::_eEnum directoryId =
        isProof ? OptionId::SetValidnProofMultiFileDir : OptionId::SetValidnUnprvMultiFileDir;
    const OptionId::_eEnum detailId = isProof ? OptionId::SetValidnProofDetail : OptionId::SetValidnUnprovenDetail;
    ProverOutputSpec spec;
    // The directory text and its active flag are passed separately, so a directory can stay stored
    // while it is switched off.
    initProverOutputSpec(spec, isProof, getOptionValue(directoryId, file), isOptionActiveFor(directoryId, file),
                         reportStyleIndex(styleText), getOptionInt(detailId, file));
    return spec;
}

RuntimeChecksTracker ProjectData::getRuntimeCheckValues(const _eSeq<wchar_t>* file) const {
    const OptionIdSet checks = getRuntimeCheckOptionSet();
    RuntimeCheckValueMap values;
    // The project-wide map decides which checks are reported; the file only decides where each
    // value is read. A check set for the file but absent project-wide is therefore left out.
    const int n = globalOptions.size();
    for (int i = 0; i < n; ++i) {
        const OptionId::_eEnum id = globalOptions.pairAt(i).first;
        if (!inSet(checks, id)) continue;
        // These two checks are passed on as numbers, the rest as booleans. A stored 2 arrives as 2
        // here but would be false in the other branch, where only 1 is true.
        if (id == OptionId::SetGenClassInvarChks || id == OptionId::SetGenLoopInvarChks)
            values.put(id, _eUnion(new IntBox(getOptionInt(id, file))));
        else
            values.put(id, _eUnion(new BoolBox(isOptionValueOne(id, file))));
    }
    RuntimeChecksTracker tracker;
    assignOptionValues(tracker, values);
    return tracker;
}

}  // namespace qzrt

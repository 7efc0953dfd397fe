// Project options: the value and active flag of one option in every build
// configuration (OptionItem, OptionItemData), the operations that reshape
// them configuration by configuration, the switch and default tables, the
// option sets and the conversion of path values.
#pragma once

#include "cpp/Btree_2"
#include "cpp/TypeInfo.hpp"
#include "cpp/Wrappers"
#include "model/ModelInstances.hpp"
#include "model/ProjectUtilities.hpp"

namespace qzrt {

class OptionItemData;
class OptionItem;

// Configuration index to that configuration's value and flag.
using OptionValueMap = _eMap<int, _eHndl<OptionItemData>>;
// Option identifier to option: the global options and each file's options.
using OptionMap = _eMap<OptionId::_eEnum, _eHndl<OptionItem>>;
// Option identifier to (switch text or null, command-line form).
using OptionSwitchTable = _eMap<OptionId::_eEnum, _ePair<_eUnion, ControlId::_eEnum>>;
using OptionIdSet = _eSet<OptionId::_eEnum>;

// Source name of the option model's exceptions.
#define QZ_OPTION_SOURCE L"OptionItem"

// ---- the option enumerations in storage streams ---------------------------------

// Each writes an enumeration item under its type name ("OptionId",
// "ControlId", "OptionType"); each read fails as out of range when the
// stored ordinal is not a member.
void writeOptionId(_eStoreStream& stream, OptionId::_eEnum value);
OptionId::_eEnum readOptionId(_eFillStream& stream);
void writeControlId(_eStoreStream& stream, ControlId::_eEnum value);
ControlId::_eEnum readControlId(_eFillStream& stream);
void writeOptionType(_eStoreStream& stream, OptionType::_eEnum value);
OptionType::_eEnum readOptionType(_eFillStream& stream);

// ---- values ------------------------------------------------------------------------

// The value of one option in one configuration: a text or nothing (null),
// and whether the option is active there.  Shared freely; never changed
// while shared.
class OptionItemData final : public _eStorable {
public:
    QZRT_ALLOCATED_CLASS(OptionItemData)
    // For the stream loader: no value, inactive.
    OptionItemData();
    OptionItemData(const _eUnion& value, bool active);
    OptionItemData(const OptionItemData&) = default;
    ~OptionItemData() override = default;

    _eAnyBase* clone() const override { return new OptionItemData(*this); }
    const std::type_info& typeId() const override { return typeid(OptionItemData); }
    bool equals(const _eAnyBase* other) const override;
    void store(_eStoreStream& stream) const override;
    void load(_eFillStream& stream) override;
    void storeFields(_eStoreStream& stream) const override;
    // {'3'[Active]}, {(no-data)[Inactive]}
    _eSeq<wchar_t> toString() const override;
    // Class 0 of the option-value module.
    static _eTypeInfoHndl staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();
    const _eClassDescriptor* typeDescriptor() const override { return classDescriptor(); }

    // Both values null or equal texts, and equal flags.
    static bool equal(const OptionItemData& a, const OptionItemData& b);

    _eUnion value;
    bool active = false;
};

// One option: its kind and its value in every configuration.
class OptionItem final : public _eStorable {
public:
    QZRT_ALLOCATED_CLASS(OptionItem)
    // For the stream loader: no configurations, kind None.
    OptionItem();
    OptionItem(OptionType::_eEnum type, const OptionValueMap& values);
    // One configuration (0): the value, active.
    OptionItem(OptionType::_eEnum type, const _eUnion& value);
    // One configuration (0): the value and the flag.
    OptionItem(OptionType::_eEnum type, const _eUnion& value, bool active);
    // Configurations 0 to n-1, each a record of its own holding the value and
    // the flag (none for n <= 0).
    OptionItem(OptionType::_eEnum type, const _eUnion& value, int n, bool active);
    // Configuration i holds element i of the values, active.
    OptionItem(OptionType::_eEnum type, const _eSeq<_eUnion>& values);
    OptionItem(const OptionItem&) = default;
    ~OptionItem() override = default;

    _eAnyBase* clone() const override { return new OptionItem(*this); }
    const std::type_info& typeId() const override { return typeid(OptionItem); }
    bool equals(const _eAnyBase* other) const override;
    void store(_eStoreStream& stream) const override;
    void load(_eFillStream& stream) override;
    void storeFields(_eStoreStream& stream) const override;
    // "(type 'Build')\n{\n\tValue in configuration 0 = {'ISO'[Active]}\n}"
    _eSeq<wchar_t> toString() const override;
    // Class 1 of the option-value module.
    static _eTypeInfoHndl staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();
    const _eClassDescriptor* typeDescriptor() const override { return classDescriptor(); }

    // The same kind and pairwise equal configurations.
    static bool equal(const OptionItem& a, const OptionItem& b);

    // ---- one configuration (each raises _xNoChoice when it is not a key) ----

    // The value (null or a text), shared.
    _eUnion valueIn(int config) const;
    bool isActiveIn(int config) const;
    // Active there, and of kind `type` or All.
    bool appliesIn(int config, OptionType::_eEnum type) const;
    // The text of the value for the option's command-line argument: "0"
    // becomes "1" for SetGenClassInvarChks when the flag is set.  The entry
    // must hold a value.
    _eSeq<wchar_t> argumentValue(OptionId::_eEnum option, bool classInvariantFlag, int config) const;
    // The same rule applied to a stored text.
    static _eSeq<wchar_t> argumentText(OptionId::_eEnum option, bool classInvariantFlag,
                                       const _eSeq<wchar_t>& stored);

    // In place, on an item the caller made unique: the entry is unshared
    // first, so no other holder sees the change.
    bool& activeRefIn(int config);
    void setActiveIn(bool active, int config);
    _eUnion& valueRefIn(int config);

    // ---- reshaping (in place, on an item the caller made unique) ----

    // Removes configuration c; the later ones move down by one.
    void dropConfig(int config);
    // Configuration `target` shares the entry of `source`.
    void copyConfig(int source, int target);
    // Path values made absolute or project-relative in every configuration.
    void convertPaths(const _eSeq<wchar_t>& projectFolder, bool makeAbsolute, Environment& environment);
    // The same for values that are lists of paths separated by `separator`.
    void convertPathLists(const _eSeq<wchar_t>& projectFolder, wchar_t separator, bool makeAbsolute,
                          Environment& environment);

    // ---- new items ----

    // The kind and configuration c alone, as configuration 0.
    _eHndl<OptionItem> configView(int config) const;
    // This item with the view's kind and configuration c holding the view's
    // configuration 0.
    _eHndl<OptionItem> withConfigFrom(const OptionItem& view, int config) const;
    // The first entry in configurations 0 to n-1.
    _eHndl<OptionItem> spreadFirst(int n) const;

    OptionType::_eEnum type = OptionType::None;
    OptionValueMap values;

private:
    // The position of the configuration's entry; raises when it is absent.
    int positionOf(int config) const;
    // The configuration's entry, unshared, for a change in place.
    OptionItemData& uniqueEntry(int config);
    template <class Convert>
    void convertValues(Convert convert);
};

// The record of the option-value module: 0 "OptionItemData", 1 "OptionItem".
_eModuleRecord* optionItemModuleRecord() noexcept;

// ---- keyed access to option maps ---------------------------------------------------

// The item stored under the option; _xNoChoice when there is none.
_eHndl<OptionItem> optionAt(const OptionMap& map, OptionId::_eEnum option);
// Stores the item under the option, in place (replacing or inserting).
void putOption(OptionMap& map, OptionId::_eEnum option, const _eHndl<OptionItem>& item);

// Merges a map of single-configuration items into `target`, in place: an
// option the target lacks is spread over its n configurations; an option
// it holds takes the new kind and, in configuration `config` only, the new
// entry.
void mergeOptionMap(OptionMap& target, const OptionMap& source, int config, int n);

// A load check of the project's classes failed: the stream holds what no
// writer of a project produces.  Raises the stream exception that the loader
// reports as a corrupt stream, with `what` as its text.
void raiseCorruptProject(_eFillStream& stream, const wchar_t* what);

// Reads an option map whose keys must not descend and whose items must not
// be null; pairs are appended in stream order.  Raises the stream exception.
void loadOptionMap(_eFillStream& stream, OptionMap& map);
// Header, then per pair the identifier and the item.
void storeOptionMap(_eStoreStream& stream, const OptionMap& map);
// Equality of two option maps pair by pair in their order.  A map read from
// an older project may hold a key twice, where a lookup by key finds only
// the first of the two; for maps without repeats this is plain map equality.
bool sameOptionMaps(const OptionMap& a, const OptionMap& b);

// ---- the switch table and command-line arguments -------------------------------------

// The one shared table: an entry for each of the 62 options.
OptionSwitchTable getOptionSwitchTable();

// The command-line argument of the option's value in the configuration, or
// the empty text for none.  The prefix goes before the value of the
// PrependReqd form.
_eSeq<wchar_t> optionToArgument(const OptionItem& item, OptionId::_eEnum option, bool classInvariantFlag,
                                const _eSeq<wchar_t>& prefix, int config);

// ---- the default table and the named default texts -------------------------------------

// A new map of the 52 options a new project starts with, configuration 0
// only; built afresh on every call.
OptionMap getDefaultOptionTable(bool isJqxProject);

_eSeq<wchar_t> extraSwitchZ1();
_eSeq<wchar_t> defaultJavaPkgName();
_eSeq<wchar_t> defaultTargetLanguage();
_eSeq<wchar_t> defaultConfigurationName();
_eSeq<wchar_t> defaultOptionsFileName();
_eSeq<wchar_t> defaultMathsMemoryLimit();
_eSeq<wchar_t> defaultRubricFileName();
_eSeq<wchar_t> defaultJqxBuiltinFileName();
_eSeq<wchar_t> defaultBuiltinFileName();
_eSeq<wchar_t> defaultSrcTabWidth();
_eSeq<wchar_t> defaultOpWidth();
_eSeq<wchar_t> defaultIndentAmount();
_eSeq<wchar_t> defaultMaxErrors();

// ---- option sets ----------------------------------------------------------------------

// The nine run-time-check options (13 to 21).
OptionIdSet getRuntimeCheckOptionSet();
// The seven options whose value is one path.
OptionIdSet getPathOptionSet();
// The options of the unproven-information report (46, 47, 50) and of the
// proof report (33, 45, 49).
OptionIdSet unprovenReportOptionIds();
OptionIdSet proofReportOptionIds();

}  // namespace qzrt

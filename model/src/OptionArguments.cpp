// The switch table and command-line arguments, the default option table and
// the option sets.
#include "OptionTables.hpp"
#include "model/JobOptions.hpp"

namespace qzrt {

namespace {

using SwitchPair = _ePair<_eUnion, ControlId::_eEnum>;

OptionSwitchTable buildSwitchTable() {
    OptionSwitchTable table;
    for (const optiontables::SwitchRow& row : optiontables::switchRows) {
        // A row without switch text still gets an entry, with a null union beside its form, so a
        // lookup can tell "no text" from "not in the table".
        const _eUnion text = row.switchText ? boxText(_eSeq<wchar_t>::fromCString(row.switchText)) : _eUnion();
        table.put(row.option, SwitchPair(text, row.form));
    }
    return table;
}

OptionIdSet setOf(std::initializer_list<OptionId::_eEnum> ids) {
    OptionIdSet set;
    for (const OptionId::_eEnum id : ids) set.insert(id);
    return set;
}

}  // namespace

OptionSwitchTable getOptionSwitchTable() {
    // Built on the first call and kept for the rest of the run; later calls return the same
    // contents without reading the rows again.
    static const OptionSwitchTable table = buildSwitchTable();
    return table;
}

// An empty result stands for an argument that is not present, so a caller that must tell this from
// an empty display text needs optionArgumentOf itself.
_eSeq<wchar_t> optionToArgument(const OptionItem& item, OptionId::_eEnum option, bool classInvariantFlag,
                                const _eSeq<wchar_t>& prefix, int config) {
    // The display form of the one argument rule (model/JobOptions.hpp).
    const OptionArgument argument = optionArgumentOf(item, option, classInvariantFlag, prefix, config);
    return argument.present ? argument.display() : _eSeq<wchar_t>();
}

// Builds a new table with new items on each call, because the byProjectKind rows depend on the
// argument; the switch table and the option sets below do not and are kept in statics.
OptionMap getDefaultOptionTable(bool isJqxProject) {
    OptionMap table;
    for (const optiontables::DefaultRow& row : optiontables::defaultRows) {
        _eUnion value;
        // Kept beside the boxed value because the whenNotEmpty rule reads it after the switch. In
        // a row without a default it stays empty.
        _eSeq<wchar_t> text;
        switch (row.source) {
            case optiontables::DefaultValue::none:
                // The value stays a null union, which differs from a boxed empty text.
                break;
            case optiontables::DefaultValue::literal:
                text = _eSeq<wchar_t>::fromCString(row.literal);
                value = boxText(text);
                break;
            case optiontables::DefaultValue::named:
                text = row.named();
                value = boxText(text);
                break;
            case optiontables::DefaultValue::byProjectKind:
                text = isJqxProject ? row.named() : row.otherKind();
                value = boxText(text);
                break;
        }
        bool active = false;
        switch (row.active) {
            case optiontables::DefaultActive::yes: active = true; break;
            case optiontables::DefaultActive::no: active = false; break;
            // A default that comes out empty is still stored as a value, but its item starts
            // inactive; a text of one character or more makes it active.
            case optiontables::DefaultActive::whenNotEmpty: active = text.size() > 0; break;
        }
        table.put(row.option, _eHndl<OptionItem>(new OptionItem(row.type, value, active)));
    }
    return table;
}

// These are the run-time checks that take part as a group; an option added here should also be
// considered in the presets of model/SettingsTrackers.hpp, which hold a value per check.
OptionIdSet getRuntimeCheckOptionSet() {
    static const OptionIdSet set = setOf({OptionId::SetGenPreconChks, OptionId::SetGenPostconChks,
                                          OptionId::SetGenClassInvarChks, OptionId::SetGenEmbAssertChks,
                                          OptionId::SetGenPstAssertChks, OptionId::SetGenLoopInvarChks,
                                          OptionId::SetGenRecVariantChks, OptionId::SetGenConstrainTypeChks,
                                          OptionId::SetGenAllGuardFalseChks});
    return set;
}

// Overlaps the two report sets below: each of their directory options is in this set too, so an
// option can belong to more than one set.
OptionIdSet getPathOptionSet() {
    static const OptionIdSet set =
        setOf({OptionId::SetErrOpDest, OptionId::SetTargetPath, OptionId::SetXrefFile, OptionId::QZfileBackupDir,
               OptionId::SetValidnProofMultiFileDir, OptionId::SetValidnUnprvMultiFileDir,
               OptionId::VerificationReportFile});
    return set;
}

// The directory, style and detail options for unproven information. It shares no option with
// proofReportOptionIds, which lists the same three kinds for proofs, so the two groups can be
// handled separately.
OptionIdSet unprovenReportOptionIds() {
    static const OptionIdSet set =
        setOf({OptionId::SetValidnUnprvMultiFileDir, OptionId::SetUnprovenStyle, OptionId::SetValidnUnprovenDetail});
    return set;
}

OptionIdSet proofReportOptionIds() {
    static const OptionIdSet set =
        setOf({OptionId::SetProofStyle, OptionId::SetValidnProofMultiFileDir, OptionId::SetValidnProofDetail});
    return set;
}

}  // namespace qzrt

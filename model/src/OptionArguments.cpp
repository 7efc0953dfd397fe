// The switch table and command-line arguments, the default option table and
// the option sets.
#include <string>

#include "OptionTables.hpp"

namespace qzrt {

namespace {

using SwitchPair = _ePair<_eUnion, ControlId::_eEnum>;

OptionSwitchTable buildSwitchTable() {
    OptionSwitchTable table;
    for (const optiontables::SwitchRow& row : optiontables::switchRows) {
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

// A text being put together: on the stack while it is short.
class TextBuffer {
public:
    void push(wchar_t c) {
        if (length < kInline) {
            local[length++] = c;
            return;
        }
        if (length == kInline) spill.assign(local, local + kInline);
        spill.push_back(c);
        ++length;
    }
    void append(const _eSeq<wchar_t>& text) {
        for (_eElementCursor<wchar_t> c(text.rootNode()); !c.done(); c.next()) push(c.current());
    }
    _eSeq<wchar_t> text() const { return _eSeq<wchar_t>(length, length <= kInline ? local : spill.data()); }

private:
    static constexpr int kInline = 120;
    wchar_t local[kInline];
    std::wstring spill;
    int length = 0;
};

// "-", the switch, "=" and the (prefixed) value quoted for the command line.
_eSeq<wchar_t> switchArgument(const _eSeq<wchar_t>& switchText, const _eSeq<wchar_t>& value) {
    TextBuffer buffer;
    buffer.push(L'-');
    buffer.append(switchText);
    buffer.push(L'=');
    buffer.append(quoteForCommandLine(value));
    return buffer.text();
}

}  // namespace

OptionSwitchTable getOptionSwitchTable() {
    static const OptionSwitchTable table = buildSwitchTable();
    return table;
}

_eSeq<wchar_t> optionToArgument(const OptionItem& item, OptionId::_eEnum option, bool classInvariantFlag,
                                const _eSeq<wchar_t>& prefix, int config) {
    SwitchPair entry;
    {
        const OptionSwitchTable table = getOptionSwitchTable();
        const auto r = table.findKey(option);
        if (r.first == r.second) throw _xNoChoice(QZ_OPTION_SOURCE, __LINE__);
        entry = table.pairAt(r.first).second;
    }
    const _eSeq<wchar_t> switchText = unboxText(entry.first.get());
    switch (entry.second) {
        case ControlId::Standard: {
            // An option without a switch has no argument of this form.
            if (!entry.first) return _eSeq<wchar_t>();
            const _eUnion value = item.valueIn(config);
            if (!value) return _eSeq<wchar_t>::single(L'-').concat(switchText);
            const _eSeq<wchar_t> stored = unboxText(value.get());
            if (stored.size() == 0) return _eSeq<wchar_t>();
            return switchArgument(switchText, OptionItem::argumentText(option, classInvariantFlag, stored));
        }
        case ControlId::Internal:
            return _eSeq<wchar_t>();
        case ControlId::NoOptIntro: {
            const _eUnion value = item.valueIn(config);
            return unboxText(value.get());
        }
        case ControlId::PrependReqd: {
            const _eUnion value = item.valueIn(config);
            if (!value) return _eSeq<wchar_t>();
            return switchArgument(switchText, prefix.concat(unboxText(value.get())));
        }
    }
    throw _xNoChoice(QZ_OPTION_SOURCE, 227);
}

OptionMap getDefaultOptionTable(bool isJqxProject) {
    OptionMap table;
    for (const optiontables::DefaultRow& row : optiontables::defaultRows) {
        _eUnion value;
        _eSeq<wchar_t> text;
        switch (row.source) {
            case optiontables::DefaultValue::none:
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
            case optiontables::DefaultActive::whenNotEmpty: active = text.size() > 0; break;
        }
        table.put(row.option, _eHndl<OptionItem>(new OptionItem(row.type, value, active)));
    }
    return table;
}

OptionIdSet getRuntimeCheckOptionSet() {
    static const OptionIdSet set = setOf({OptionId::SetGenPreconChks, OptionId::SetGenPostconChks,
                                          OptionId::SetGenClassInvarChks, OptionId::SetGenEmbAssertChks,
                                          OptionId::SetGenPstAssertChks, OptionId::SetGenLoopInvarChks,
                                          OptionId::SetGenRecVariantChks, OptionId::SetGenConstrainTypeChks,
                                          OptionId::SetGenAllGuardFalseChks});
    return set;
}

OptionIdSet getPathOptionSet() {
    static const OptionIdSet set =
        setOf({OptionId::SetErrOpDest, OptionId::SetTargetPath, OptionId::SetXrefFile, OptionId::QZfileBackupDir,
               OptionId::SetValidnProofMultiFileDir, OptionId::SetValidnUnprvMultiFileDir,
               OptionId::VerificationReportFile});
    return set;
}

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

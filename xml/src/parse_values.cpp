// The values of the LR parser's stack.
#include "xml/ParseValues.hpp"

#include "cpp/Module.hpp"

namespace qzrt {

namespace {

// Gives the values that pass over the parser's stack their equality, the errors they carry and the
// text a token shows in messages. An equals here settles identity and exact class first, then
// casts and leaves the inherited fields to equalFields. Changes to a value's location or errors
// are made under that object's own lock. The records are reached through functions that register
// them on first use, so code that needs a registered record has to go through its function.
_eModuleRecord stackValueRecord;
_eModuleRecord nonTerminalRecord;
_eModuleRecord xmlNodeRecord;
_eModuleRecord terminalRecord;

// A null b gives false, so the casts behind this test can dereference the other object without a
// check of their own. Classes must match exactly: a SimpleTerminal does not equal a
// ComplexTerminal, even with the same code and location.
bool sameClass(const _eAnyBase* a, const _eAnyBase* b) { return b != nullptr && b->typeId() == a->typeId(); }

_eSeq<wchar_t> characterText(int code) {
    _eSeq<wchar_t> text = _eLiteral(L"character(");
    text.appendSeq(_eIntToString(code));
    text.append(L')');
    return text;
}

}  // namespace

_eModuleRecord* stackValueModuleRecord() {
    // A local static is initialised once, on the first call, even when threads race for it; later
    // calls just return the record.
    static const _eModuleRegistration registration(stackValueRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"StackValue")}),
                                                   _eInstantiationTable());
    return &stackValueRecord;
}

_eModuleRecord* nonTerminalModuleRecord() {
    static const _eModuleRegistration registration(nonTerminalRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"NonTerminal")}),
                                                   _eInstantiationTable());
    return &nonTerminalRecord;
}

_eModuleRecord* xmlNodeModuleRecord() {
    static const _eModuleRegistration registration(xmlNodeRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"XMLNode")}),
                                                   _eInstantiationTable());
    return &xmlNodeRecord;
}

_eModuleRecord* terminalModuleRecord() {
    static const _eModuleRegistration registration(
        terminalRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"Terminal"), _eTypeEntry(L"SimpleTerminal"), _eTypeEntry(L"ComplexTerminal")}),
        _eInstantiationTable());
    return &terminalRecord;
}

// ---- StackValue and NonTerminal --------------------------------------------------

void StackValue::setLocation(const _eHndl<Location>& newLocation) {
    _eLockGuard guard(this);
    location = newLocation;
}

bool StackValue::equalFields(const StackValue& other) const {
    // Equal pointers cover two nulls as well. The next line then turns away the case of a single
    // null, so both locations can be dereferenced after it.
    if (this == &other || location.get() == other.location.get()) return true;
    if (!location || !other.location) return false;
    return *location == *other.location;
}

bool StackValue::equals(const _eAnyBase* other) const {
    return other == this || (sameClass(this, other) && equalFields(static_cast<const StackValue&>(*other)));
}

bool NonTerminal::equals(const _eAnyBase* other) const {
    return other == this || (sameClass(this, other) && equalFields(static_cast<const NonTerminal&>(*other)));
}

// ---- XMLNode ------------------------------------------------------------------------

void XMLNode::addError(const _eHndl<XMLError>& error) {
    _eLockGuard guard(this);
    errors.insert(error);
}

void XMLNode::addErrors(const _eSet<_eHndl<XMLError>>& more) {
    _eLockGuard guard(this);
    errors = _eSet<_eHndl<XMLError>>::unite(errors, more);
}

bool XMLNode::equalFields(const XMLNode& other) const {
    return this == &other || (NonTerminal::equalFields(other) && errors == other.errors);
}

bool XMLNode::equals(const _eAnyBase* other) const {
    return other == this || (sameClass(this, other) && equalFields(static_cast<const XMLNode&>(*other)));
}

// ---- tokens -------------------------------------------------------------------------

bool Terminal::equalFields(const Terminal& other) const {
    return this == &other || (StackValue::equalFields(other) && code == other.code);
}

bool Terminal::equals(const _eAnyBase* other) const {
    return other == this || (sameClass(this, other) && equalFields(static_cast<const Terminal&>(*other)));
}

_eSeq<wchar_t> SimpleTerminal::text() const {
    // Code 65 becomes an A in single quotes, while 10 lies below 32 and becomes character(10),
    // which keeps a line break out of the message.
    if (code < 32 || code > 127) return characterText(code);
    _eSeq<wchar_t> result;
    result.append(L'\'');
    result.append(static_cast<wchar_t>(code));
    result.append(L'\'');
    return result;
}

bool SimpleTerminal::equals(const _eAnyBase* other) const {
    // Location and code are all that is compared, so the cast to Terminal is enough once sameClass
    // has settled the class.
    return other == this || (sameClass(this, other) && equalFields(static_cast<const Terminal&>(*other)));
}

_eSeq<wchar_t> ComplexTerminal::text() const {
    // A raw control character would cut or garble the message it stands in.
    if (code == ControlChar) return characterText(charCode);
    return _eSeq<wchar_t>::single(static_cast<wchar_t>(charCode));
}

bool ComplexTerminal::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!sameClass(this, other)) return false;
    const auto& that = static_cast<const ComplexTerminal&>(*other);
    // Two tokens can share a code, such as ControlChar, and still stand for different characters,
    // so charCode has to match too.
    return equalFields(that) && charCode == that.charCode;
}

}  // namespace qzrt

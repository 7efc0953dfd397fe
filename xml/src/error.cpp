// Severities, error records and the located abstract Error.
#include "xml/Error.hpp"

#include "cpp/EnumBase.hpp"
#include "cpp/Module.hpp"
#include "storage/Storage.hpp"
#include "cpp/StreamException.hpp"

namespace qzrt {

// Turns errors into message text and orders them by place. substituteArguments fills a template
// from an error's arguments, and composeText puts the location and the severity's name in front of
// a message it is given. Severities cross streams as ordinals, which are checked on reading. The
// module is registered on the first call of Error::moduleRecord, which passes this function along
// to make objects by class index: 0 gives a wrapper that starts as inform, and another index is
// reported through raiseStreamException.
_eHndl<_eAny> newErrorSeverityWrapper(std::int32_t classIndex) {
    if (classIndex != 0) {
        _eSeq<wchar_t> text = _eLiteral(L"no object of class index ");
        text.appendSeq(_eIntToString(classIndex));
        text.appendSeq(_eLiteral(L" of the diagnostics module can be made"));
        raiseStreamException(3, text);
    }
    return _eHndl<_eAny>(new ErrorSeverity::_eWrapper(ErrorSeverity::inform));
}

// The record is the runtime's, so that the enumeration can name it before
// this module registers.
_eModuleRecord* Error::moduleRecord() {
    // A function-local static, so registration happens once, on the first call. The order of the
    // type entries counts: ErrorInfo stands at index 1, the number its staticTypeInfo uses.
    static const _eModuleRegistration registration(
        *diagnosticsModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"ErrorSeverity"), _eTypeEntry(L"ErrorInfo"), _eTypeEntry(L"Error")}),
        _eInstantiationTable(), &newErrorSeverityWrapper);
    return diagnosticsModuleRecord();
}

_eTypeInfoHndl ErrorInfo::staticTypeInfo() {
    // Goes through Error::moduleRecord, not straight to the runtime's record, so that the module
    // is registered before its type information is built.
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(Error::moduleRecord(), 1); });
}

// ---- severities ---------------------------------------------------------------

const _eMap<ErrorSeverity::_eEnum, _eSeq<wchar_t>>& severityNames() {
    static const _eMap<ErrorSeverity::_eEnum, _eSeq<wchar_t>> names = [] {
        _eSeq<ErrorSeverity::_eEnum> keys;
        _eSeq<_eSeq<wchar_t>> values;
        const ErrorSeverity::_eEnum severities[] = {ErrorSeverity::inform, ErrorSeverity::warning,
                                                    ErrorSeverity::serious, ErrorSeverity::fatal};
        const wchar_t* const texts[] = {L"Information", L"Warning", L"Error", L"Fatal error"};
        // The two arrays run in step, so serious gets "Error". A new severity needs an entry in
        // both and a higher bound here, or severityName throws for it.
        for (int i = 0; i < 4; ++i) {
            keys.append(severities[i]);
            values.append(_eLiteral(texts[i]));
        }
        return _eMap<ErrorSeverity::_eEnum, _eSeq<wchar_t>>::fromKeysAndValues(keys, values);
    }();
    return names;
}

_eSeq<wchar_t> severityName(ErrorSeverity::_eEnum severity) {
    const auto& names = severityNames();
    if (!names.containsKey(severity)) throw _xNoChoice(L"error.cpp", __LINE__);
    return names.at(severity);
}

ErrorSeverity::_eEnum readErrorSeverity(_eFillStream& stream) {
    _eLockGuard guard(&stream);
    const int ordinal = stream.readEnum(L"ErrorSeverity");
    // The ordinal comes from the stream and may be any number, so it is checked before the cast: 0
    // to memberCount - 1 pass.
    if (ordinal < 0 || ordinal >= ErrorSeverity::memberCount)
        raiseStreamException(8, _eLiteral(L"ErrorSeverity ordinal out of range"));
    return static_cast<ErrorSeverity::_eEnum>(ordinal);
}

void writeErrorSeverity(_eStoreStream& stream, ErrorSeverity::_eEnum severity) {
    _eLockGuard guard(&stream);
    // The type name must stay the one readErrorSeverity asks for.
    stream.writeEnum(L"ErrorSeverity", static_cast<int>(severity));
}

// ---- ErrorInfo ------------------------------------------------------------------

bool ErrorInfo::operator==(const ErrorInfo& other) const {
    return this == &other || (severity == other.severity && message == other.message);
}

bool ErrorInfo::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // The exact type is compared, which makes the cast below valid.
    if (!other || other->typeId() != typeid(ErrorInfo)) return false;
    return *this == static_cast<const ErrorInfo&>(*other);
}

// ---- Error ----------------------------------------------------------------------

_eSeq<wchar_t> Error::substituteArguments(const _eSeq<wchar_t>& messageTemplate) const {
    _eSeq<wchar_t> result;
    const int n = arguments.size();
    int next = 0;
    const int length = messageTemplate.size();
    for (int i = 0; i < length; ++i) {
        const wchar_t c = messageTemplate.at(i);
        if (c != L'$') {
            result.append(c);
            continue;
        }
        // Each '$' takes the next argument. Once they are used up the text ends here: "a $ b $ c"
        // with the one argument x gives "a x b ". Inserted arguments are not scanned for '$', and
        // surplus ones are ignored.
        if (next == n) break;
        result.appendSeq(arguments.at(next++));
    }
    return result;
}

_eSeq<wchar_t> Error::composeText(bool shortName, const _eSeq<wchar_t>& message) const {
    _eSeq<wchar_t> result = location ? location->text(shortName) : Location().text(shortName);
    result.appendSeq(_eLiteral(L": "));
    result.appendSeq(severityName(severity()));
    result.appendSeq(_eLiteral(L"! "));
    result.appendSeq(message);
    return result;
}

bool Error::operator==(const Error& other) const {
    if (this == &other) return true;
    // One shared location, or none on both sides, passes without a look at the contents.
    if (location.get() != other.location.get()) {
        if (!location || !other.location || !(*location == *other.location)) return false;
    }
    return arguments == other.arguments;
}

int compareErrorLocations(const Error& a, const Error& b) {
    if (&a == &b || a.location.get() == b.location.get()) return _eRankSame;
    // An error without a location ranks before one that has it.
    if (!a.location || !b.location) return a.location ? _eRankGreater : _eRankLess;
    return compareLocations(*a.location, *b.location);
}

int Error::compare(const _eAnyBase* other) const {
    const Error* that = dynamic_cast<const Error*>(other);
    if (that && that != this) {
        // The location decides first; a tie, or an object that is no Error, is left to the base
        // class.
        const int r = compareErrorLocations(*this, *that);
        if (r != _eRankSame) return r;
    }
    return _eAnyBase::compare(other);
}

bool Error::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(Error)) return false;
    return *this == static_cast<const Error&>(*other);
}

}  // namespace qzrt

// Stream exceptions, SerialError, the stream's type information and the
// registry through which a reader finds classes by name.
#include "cpp/Storage.hpp"

#include <utility>

namespace qzrt {

namespace {

// Describes types as the stream sees them, orders and prints them, and keeps the program-wide
// registry that links names, C++ types and factories. A name and its parameter count become a type
// in fromName, instance adds arguments, and newInstance makes the object through the registered
// factory or, failing that, the runtime handle stored in the type. typeOfValue goes the other way,
// from a live value to its type. Both directions share one Registry, and names or values it does
// not hold are passed on to the bridge functions.
_eSeq<wchar_t> rtString(const std::wstring& s) { return _eSeq<wchar_t>(static_cast<int>(s.size()), s.data()); }

}  // namespace

// ---------------------------------------------------------------------------
// CV code names.

const wchar_t* cvCodeName(int code) {
    // The position in the list is the code, so entries must stay in the order of the CV codes and
    // reach as far as CV_LAST. Code 3 gives CV_NULL, while -1 gives CV_?.
    static const wchar_t* const names[] = {
        L"CV_RSVD",    L"CV_SYSSTR",     L"CV_REP",     L"CV_NULL",      L"CV_END",       L"CV_HNDL",
        L"CV_ANOTHERHNDL", L"CV_SMALL",  L"CV_REF",     L"CV_ANOTHERREF", L"CV_UNION",    L"CV_COLLECTION",
        L"CV_ENUM_1",  L"CV_ENUM_2",     L"CV_ENUM_4",  L"CV_INT_0",     L"CV_INT_1",     L"CV_INT_2",
        L"CV_INT_4",   L"CV_INT_8",      L"CV_INT_L",   L"CV_CHAR",      L"CV_BOOL",      L"CV_REAL",
        L"CV_DOUBLE",  L"CV_DCL_HEAP",   L"CV_DCL_STYPE", L"CV_DCL_TTYPE", L"CV_DCL_INSTN", L"CV_BYTE"};
    return code >= 0 && code <= CV_LAST ? names[code] : L"CV_?";
}

// ---------------------------------------------------------------------------
// Exceptions.

void raiseUnexpectedHandleType(const wchar_t* message, int kind) { raiseStreamException(kind, message); }

// ---------------------------------------------------------------------------
// SerialError.

bool SerialError::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(SerialError)) return false;
    const auto* o = static_cast<const SerialError*>(other);
    return kind == o->kind && text == o->text;
}

// A kind without a case here becomes unspecifiedError, so a new exception kind needs its own case
// to be told apart.
SerialErrorType::_eEnum serialErrorTypeOfKind(int kind) {
    switch (kind) {
        case exWrite: return SerialErrorType::writeError;
        case exStructure: return SerialErrorType::internalError;
        case exRead: return SerialErrorType::readError;
        case exMissingInstantiation: return SerialErrorType::missingInstantiation;
        case exMissingHeap: return SerialErrorType::missingHeap;
        case exMissingType: return SerialErrorType::missingType;
        case exUnexpectedType: return SerialErrorType::unexpectedType;
        case exOutOfRange: return SerialErrorType::corruptStream;
        default: return SerialErrorType::unspecifiedError;
    }
}

// ---------------------------------------------------------------------------
// Type information.

bool _eStreamType::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_eStreamType)) return false;
    return order(*this, *static_cast<const _eStreamType*>(other)) == _eRankSame;
}

int _eStreamType::compare(const _eAnyBase* other) const {
    if (other && other->typeId() == typeid(_eStreamType)) return order(*this, *static_cast<const _eStreamType*>(other));
    return _eAny::compare(other);
}

// Compares name, parameter count, separators, shared arguments, argument count and then flags; the
// first difference decides. seq<int> sorts before seq<real> because the recursion reaches int
// against real, and a bare seq without arguments sorts before both. The runtime handle, weight and
// depth take no part, so types that differ only in those are equal.
int _eStreamType::order(const _eStreamType& a, const _eStreamType& b) {
    if (&a == &b) return _eRankSame;
    const int c = a.name.compare(b.name);
    if (c != 0) return c < 0 ? _eRankLess : _eRankGreater;
    if (a.params != b.params) return a.params < b.params ? _eRankLess : _eRankGreater;
    if (a.separators != b.separators) return a.separators < b.separators ? _eRankLess : _eRankGreater;
    const std::size_t n = a.args.size() < b.args.size() ? a.args.size() : b.args.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int r = order(*a.args[i], *b.args[i]);
        if (r != _eRankSame) return r;
    }
    if (a.args.size() != b.args.size()) return a.args.size() < b.args.size() ? _eRankLess : _eRankGreater;
    if (a.from != b.from) return a.from ? _eRankGreater : _eRankLess;
    if (a.ref != b.ref) return a.ref ? _eRankGreater : _eRankLess;
    return _eRankSame;
}

_eTypeHndl _eStreamType::genericClass() const {
    _eTypeHndl g(new _eStreamType(name, params, separators));
    return g;
}

_eTypeHndl _eStreamType::fromBridge(const _eBridgeType& b) {
    _eTypeHndl t(new _eStreamType(b.name, b.params, b.separators));
    for (const auto& a : b.args) {
        t->args.push_back(fromBridge(a));
        t->weight += t->args.back()->weight;
        // The weight stops at maxWeight + 1, which still shows that the limit was passed but keeps
        // the sum from growing without bound over many or deeply nested arguments.
        if (t->weight > maxWeight) t->weight = maxWeight + 1;
        // Keeps the depth at least one above the deepest argument, so an argument of depth 3 lifts
        // this type to 4 or more.
        if (t->args.back()->depth >= t->depth) t->depth = t->args.back()->depth + 1;
    }
    t->from = b.from;
    t->ref = b.ref;
    t->runtime = b.runtime;
    return t;
}

// Weight and depth are not carried over, since fromBridge works them out again from the arguments.
_eBridgeType _eStreamType::toBridge() const {
    _eBridgeType b;
    b.name = name;
    b.params = params;
    b.separators = separators;
    for (const auto& a : args) b.args.push_back(a->toBridge());
    b.from = from;
    b.ref = ref;
    b.runtime = runtime;
    return b;
}

// Prints one place per parameter, not per argument, and fills those without an argument with an
// underscore: a bare map gives map<_,_>, and with int as its only argument map<int,_>. The from
// and ref flags do not show.
std::wstring _eStreamType::text() const {
    std::wstring t = name;
    if (params > 0) {
        t += L'<';
        for (int i = 0; i < params; ++i) {
            if (i > 0) t += L',';
            t += static_cast<std::size_t>(i) < args.size() ? args[static_cast<std::size_t>(i)]->text() : L"_";
        }
        t += L'>';
    }
    return t;
}

// The code is an index into the table, so the order of the entries is fixed: 0 is int, 6 is seq
// and 9 is map. A type with n parameters gets n - 1 comma separators, two for triple and none for
// seq. The types are made once and shared by all callers.
const _eTypeHndl& _eStreamType::builtin(int code) {
    struct Entry {
        const wchar_t* name;
        int params;
    };
    static const Entry entries[] = {{L"int", 0},         {L"bool", 0},        {L"char", 0},        {L"real", 0},
                                    {L"byte", 0},        {L"rank", 0},        {L"seq", 1},         {L"set", 1},
                                    {L"bag", 1},         {L"map", 2},         {L"pair", 2},        {L"triple", 3},
                                    {L"_eMultiple2", 2}, {L"_eMultiple3", 3}, {L"_eMultiple4", 4}, {L"$Ref", 1}};
    constexpr int count = static_cast<int>(sizeof entries / sizeof entries[0]);
    static const std::vector<_eTypeHndl> types = [] {
        std::vector<_eTypeHndl> v;
        for (int i = 0; i < count; ++i) {
            // Generic classes of the runtime take plain comma separators.
            std::vector<int> seps(entries[i].params > 1 ? static_cast<std::size_t>(entries[i].params - 1) : 0u,
                                  static_cast<int>(_eSeparatorId::Comma));
            v.emplace_back(new _eStreamType(entries[i].name, entries[i].params, seps));
        }
        return v;
    }();
    QZRT_COLLECTION_CHECK(code >= 0 && code < count);
    return types[static_cast<std::size_t>(code)];
}

_eTypeHndl _eStreamType::named(const std::wstring& typeName) {
    return _eTypeHndl(new _eStreamType(typeName, 0, {}));
}

// The arguments are taken as given, without comparing their number with the generic's parameter
// count. The generic's flags and runtime handle are not copied.
_eTypeHndl _eStreamType::instance(const _eTypeHndl& generic, std::vector<_eTypeHndl> arguments) {
    _eTypeHndl t(new _eStreamType(generic->name, generic->params, generic->separators));
    t->args = std::move(arguments);
    for (const auto& a : t->args) {
        t->weight += a->weight;
        if (t->weight > maxWeight) t->weight = maxWeight + 1;
        if (a->depth >= t->depth) t->depth = a->depth + 1;
    }
    return t;
}

// ---------------------------------------------------------------------------
// Registry.

namespace {

struct ClassEntry {
    int params;
    std::vector<int> separators;
    // Null for classes the stream knows by name but does not make itself; newInstance then depends
    // on the type's runtime handle.
    _eStreamFactory factory;
};

// Orders by the type itself and not by the pointer, because one C++ type may have several
// type_info objects, for instance across shared libraries. Keys must not be null.
struct TypeIdLess {
    bool operator()(const std::type_info* a, const std::type_info* b) const { return a->before(*b); }
};

struct Registry {
    std::map<std::wstring, ClassEntry> classes;
    std::map<const std::type_info*, _eTypeHndl, TypeIdLess> valueTypes;

    Registry() {
        // The loader makes the library's objects through its module; asking
        // for the registration here also links it into every program that
        // reads streams.
        _eRegisterOsLibraryModule();
        // Entries are written straight into classes, since registerClass would call registry()
        // again while its static object is still being built. The bound 15 is the last index of
        // the builtin table and has to move with it.
        for (int code = 0; code <= 15; ++code) {
            const _eTypeHndl& t = _eStreamType::builtin(code);
            classes[t->name] = ClassEntry{t->params, t->separators, nullptr};
        }
        // The enumerations of the operating-system library and the stream's own.
        const wchar_t* const enums[] = {FileModeType::storageName, FileError::storageName,
                                        FileAttribute::storageName, OsType::storageName,
                                        DebugType::storageName,     _eSeparatorId::storageName,
                                        SerialErrorType::storageName, SocketMode::storageName,
                                        SocketError::storageName,   L"_eRank"};
        for (const wchar_t* e : enums) classes[e] = ClassEntry{0, {}, nullptr};
    }
};

// Built on the first call, so static initializers in other source files can register classes
// whatever order they run in.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void _eStreamRegistry::registerClass(const std::wstring& name, int params, const std::vector<int>& separators,
                                     _eStreamFactory factory, const std::type_info* cppType) {
    Registry& r = registry();
    r.classes[name] = ClassEntry{params, separators, factory};
    // Only a class without parameters is fully described by its name. A generic's C++ type stands
    // for one particular instance, whose type with its arguments has to come through
    // registerValueType. Registering a name again replaces the earlier entry.
    if (cppType && params == 0) r.valueTypes[cppType] = _eStreamType::named(name);
}

void _eStreamRegistry::registerValueType(const std::type_info& cppType, const _eTypeHndl& type) {
    registry().valueTypes[&cppType] = type;
}

_eTypeHndl _eStreamRegistry::fromName(const std::wstring& name, int params, const std::vector<int>& separators) {
    Registry& r = registry();
    auto it = r.classes.find(name);
    if (it == r.classes.end()) {
        // Not one of the stream's own: a class of a registered module.
        _eTypeHndl t(new _eStreamType(name, params > 0 ? params : 0, params > 1 ? separators : std::vector<int>()));
        t->runtime = runtimeClassByName(name, params, separators);
        return t;
    }
    // A negative count is treated as 0, and separators matter only from two parameters up. Asking
    // for map with three parameters fails here and raises exMissingType with the text map<_,_,_>;
    // the placeholders stop at 64 so that a huge count cannot produce a huge message.
    if (it->second.params != (params > 0 ? params : 0) || (params > 1 && it->second.separators != separators)) {
        std::wstring t = name;
        if (params > 0) {
            t += L'<';
            for (int i = 0; i < params && i < 64; ++i) t += i == 0 ? L"_" : L",_";
            t += L'>';
        }
        raiseStreamException(exMissingType, rtString(t));
    }
    _eTypeHndl t(new _eStreamType(name, it->second.params, it->second.separators));
    if (!it->second.factory) {
        // Made, if at all, by the module that lists the class.
        try {
            // A failed lookup is no error at this point, because types such as int are needed as
            // descriptions even when no module lists them. The handle stays null, and only
            // newInstance raises if an object is asked for.
            t->runtime = runtimeClassByName(name, params, separators);
        } catch (const _aVromExceptionWrapper&) {
            t->runtime = nullptr;
        }
    }
    return t;
}

_eHndl<_eAnyBase> _eStreamRegistry::newInstance(const _eStreamType& type) {
    Registry& r = registry();
    auto it = r.classes.find(type.name);
    _eAnyBase* made = nullptr;
    // A registered factory takes precedence over the runtime handle. With neither, or when the
    // factory returns null, made is still null and exMissingInstantiation is raised.
    if (it != r.classes.end() && it->second.factory) {
        made = it->second.factory(type);
    } else if (type.runtime) {
        return runtimeNewObject(type.runtime);
    }
    if (!made) raiseStreamException(exMissingInstantiation, rtString(type.text()));
    return _eHndl<_eAnyBase>(made);
}

_eTypeHndl _eStreamRegistry::typeOfValue(const _eAnyBase& value) {
    Registry& r = registry();
    // The lookup uses the value's own typeId, and a registered type wins over the one its class
    // descriptor would give.
    auto it = r.valueTypes.find(&value.typeId());
    if (it == r.valueTypes.end()) {
        _eBridgeType b;
        if (runtimeTypeOfValue(value, b)) return _eStreamType::fromBridge(b);
        // The name is the compiler's own spelling of the type. Each byte is widened through
        // unsigned char, so that one above 127 does not turn into a negative value first.
        const char* n = value.typeId().name();
        std::wstring t;
        while (*n) t += static_cast<wchar_t>(static_cast<unsigned char>(*n++));
        raiseStreamException(exMissingType, rtString(t));
    }
    return it->second;
}

}  // namespace qzrt

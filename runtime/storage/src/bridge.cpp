// The storage stream's types through the runtime's type information and
// module registry.
#include "cpp/StreamTypeBridge.hpp"

#include "cpp/TypeInfo.hpp"

namespace qzrt {

namespace {

// Translates between the runtime's type information and the plain bridge record the stream works
// with. A name becomes a runtime type in runtimeClassByName, runtimeInstance binds arguments to
// it, and runtimeNewObject makes an object of the result. In the other direction bridgeOf walks a
// type and its arguments recursively. Runtime types travel as _eAny handles, which asTypeInfo
// checks before use.
_eSeq<wchar_t> rtString(const std::wstring& s) { return _eSeq<wchar_t>(static_cast<int>(s.size()), s.data()); }

std::wstring stdString(const _eSeq<wchar_t>& s) {
    std::wstring t;
    for (int i = 0; i < s.size(); ++i) t += s.at(i);
    return t;
}

// Gives null for a null handle and for an object whose exact type is not _eInstblTypeInfo; that
// typeid test is what makes the static_cast valid.
const _eInstblTypeInfo* asTypeInfo(const _eHndl<_eAny>& h) {
    return h && h->typeId() == typeid(_eInstblTypeInfo) ? static_cast<const _eInstblTypeInfo*>(h.get()) : nullptr;
}

// A false result can leave out partly filled, so it must not be used then. Depth starts at 0 and
// grows by one per level of arguments: level 64 is still taken, level 65 ends the walk.
bool bridgeOf(const _eTypeInfo& t, _eBridgeType& out, int depth) {
    if (depth > 64) return false;
    const _eTypeTableEntry entry = t.typeTableEntry();
    out.name = stdString(entry.typeName);
    out.params = entry.templateArgCount;
    out.separators.clear();
    for (int i = 0; i < entry.templateArgSeplist.size(); ++i)
        out.separators.push_back(static_cast<int>(entry.templateArgSeplist.at(i)));
    out.from = t.from != 0;
    out.ref = t.ref != 0;
    out.args.clear();
    for (int i = 0; i < t.arguments.size(); ++i) {
        const _eFrom<_eTypeInfo> a = t.arguments.at(i);
        if (!a) return false;
        _eBridgeType b;
        if (!bridgeOf(*a, b, depth + 1)) return false;
        out.args.push_back(std::move(b));
    }
    if (t.typeId() == typeid(_eInstblTypeInfo)) out.runtime = _eHndl<_eAny>(const_cast<_eTypeInfo*>(&t));
    return true;
}

}  // namespace

_eHndl<_eAny> runtimeClassByName(const std::wstring& name, int params, const std::vector<int>& separators) {
    _eSeparatorList seps;
    for (int s : separators) seps.append(static_cast<_eSeparatorId::_eEnum>(s));
    _eTypeInfoHndl t(new _eInstblTypeInfo(rtString(name), params > 0 ? params : 0, seps, false, false));
    return _eHndl<_eAny>(t.get());
}

_eHndl<_eAny> runtimeInstance(const _eHndl<_eAny>& generic, const std::vector<_eBridgeType>& args) {
    const _eInstblTypeInfo* g = asTypeInfo(generic);
    if (!g) return nullptr;
    _eSeq<_eTypeInfoHndl> list;
    for (const auto& a : args) {
        const _eInstblTypeInfo* t = asTypeInfo(a.runtime);
        if (!t) return nullptr;
        // The flags belong to this one use of the argument, so they are set on a clone; setting
        // them on the original would change it for its other holders.
        _eTypeInfoHndl copy(static_cast<_eInstblTypeInfo*>(t->clone()));
        copy->setFromRef(a.from, a.ref);
        list.append(copy);
    }
    _eTypeInfoHndl gh(const_cast<_eInstblTypeInfo*>(g));
    _eTypeInfoHndl inst = _eInstblTypeInfo::instantiate(gh, list);
    return _eHndl<_eAny>(inst.get());
}

_eHndl<_eAnyBase> runtimeNewObject(const _eHndl<_eAny>& type) {
    const _eInstblTypeInfo* t = asTypeInfo(type);
    if (!t) raiseStreamException(3, L"type without runtime information");
    _eHndl<_eAny> made = t->newObject();
    if (!made) raiseStreamException(3, t->toString());
    return _eHndl<_eAnyBase>(made.get());
}

bool runtimeTypeToBridge(const _eHndl<_eInstblTypeInfo>& type, _eBridgeType& out) {
    return type && bridgeOf(*type, out, 0);
}

bool runtimeTypeOfValue(const _eAnyBase& value, _eBridgeType& out) {
    const _eAny* any = dynamic_cast<const _eAny*>(&value);
    if (!any) return false;
    const _eTypeInfoHndl t = any->typeInfo();
    if (!t) return false;
    return bridgeOf(*t, out, 0);
}

}  // namespace qzrt

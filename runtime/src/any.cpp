#include "cpp/Any.hpp"

#include "cpp/TypeInfo.hpp"

namespace qzrt {
namespace {

// Character codes compared as unsigned numbers; then the lengths.
int compareNames(const _eSeq<wchar_t>& a, const _eSeq<wchar_t>& b) {
    const int n = a.size();
    const int m = b.size();
    for (int i = 0; i < n && i < m; ++i) {
        const auto x = static_cast<std::uint32_t>(a.rootNode()->at(i));
        const auto y = static_cast<std::uint32_t>(b.rootNode()->at(i));
        if (x != y) return x < y ? _eRankLess : _eRankGreater;
    }
    return n < m ? _eRankLess : (n == m ? _eRankSame : _eRankGreater);
}

std::int32_t levelOf(const _eClassDescriptor* record) { return record ? record->level : 0; }

}  // namespace

// Objects of one class rank equal; otherwise an ancestor class orders before
// its descendants, and two classes apart order by the names of their
// ancestors just below the nearest common one.  A class without a record
// counts as the root above every chain.
int _eAnyBase::compare(const _eAnyBase* other) const {
    if (other == nullptr) return _eRankGreater;
    const _eClassDescriptor* a = typeDescriptor();
    const _eClassDescriptor* b = other->typeDescriptor();
    if (a == b) return _eRankSame;
    const bool thisDeeper = levelOf(a) > levelOf(b);
    while (levelOf(a) > levelOf(b)) a = a->parent;
    while (levelOf(b) > levelOf(a)) b = b->parent;
    if (a == b) return thisDeeper ? _eRankGreater : _eRankLess;
    while (a && b && a->parent != b->parent) {
        a = a->parent;
        b = b->parent;
    }
    return compareNames(_eClassName(a), _eClassName(b));
}

_eSeq<wchar_t> _eClassName(const _eClassDescriptor* record) {
    if (!record || !record->typeInfo) return _eSeq<wchar_t>();
    return record->typeInfo->typeTableEntry().typeName;
}

void _eAnyBase::store(_eStoreStream&) const {}
void _eAnyBase::load(_eFillStream&) {}

_eHndl<_eInstblTypeInfo> _eAny::typeInfo() const {
    const _eClassDescriptor* record = typeDescriptor();
    if (!record) return _eHndl<_eInstblTypeInfo>();
    return record->typeInfo;
}

}  // namespace qzrt

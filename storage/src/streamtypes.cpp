// CV code names, SerialError and the writer's type tables.
#include "storage/Storage.hpp"

#include "cpp/Order.hpp"

namespace qzrt {

// ---------------------------------------------------------------------------
// CV code names.

const wchar_t* cvCodeName(int code) {
    // Indexed by the code itself, so the order is part of the meaning: 0 is CV_RSVD, 5 is CV_HNDL
    // and 29 is CV_BYTE. A new code needs its name at the same position, and CV_LAST must stay the
    // last index.
    static const wchar_t* const names[] = {
        L"CV_RSVD",    L"CV_SYSSTR",     L"CV_REP",     L"CV_NULL",      L"CV_END",       L"CV_HNDL",
        L"CV_ANOTHERHNDL", L"CV_SMALL",  L"CV_REF",     L"CV_ANOTHERREF", L"CV_UNION",    L"CV_COLLECTION",
        L"CV_ENUM_1",  L"CV_ENUM_2",     L"CV_ENUM_4",  L"CV_INT_0",     L"CV_INT_1",     L"CV_INT_2",
        L"CV_INT_4",   L"CV_INT_8",      L"CV_INT_L",   L"CV_CHAR",      L"CV_BOOL",      L"CV_REAL",
        L"CV_DOUBLE",  L"CV_DCL_HEAP",   L"CV_DCL_STYPE", L"CV_DCL_TTYPE", L"CV_DCL_INSTN", L"CV_BYTE"};
    // The range test runs before the lookup, so a negative or too large code gives "CV_?" instead
    // of a read outside the table.
    return code >= 0 && code <= CV_LAST ? names[code] : L"CV_?";
}

// ---------------------------------------------------------------------------
// Exceptions.

void raiseUnexpectedHandleType(const wchar_t* message, int kind) { raiseStreamException(kind, message); }

// ---------------------------------------------------------------------------
// SerialError.

bool SerialError::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // The exact type test is what makes the cast below valid.
    if (!other || other->typeId() != typeid(SerialError)) return false;
    const auto* o = static_cast<const SerialError*>(other);
    return kind == o->kind && text == o->text;
}

SerialErrorType::_eEnum serialErrorTypeOfKind(int kind) {
    // Kinds without a case of their own end as unspecifiedError, so a new kind needs a case here
    // to be told apart.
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

_eHndl<_eInstblTypeInfo> typeInfoOfExceptionKindPair() {
    return _eSharedTypeInfo([] {
        _eSeq<_eHndl<_eInstblTypeInfo>> args;
        // The arguments go by position: the exception id type first, the serial error type second.
        args.append(_eInstblTypeInfo::forBasicType(_eCodeExceptionId));
        args.append(SerialErrorType::staticTypeInfo());
        return _eInstblTypeInfo::instantiate(typeInfoOfBasicType10(), args);
    });
}

// ---------------------------------------------------------------------------
// Type tables.

namespace {

int rankOf(const _eHndl<_eInstblTypeInfo>& a, const _eHndl<_eInstblTypeInfo>& b) {
    return _eNaturalOrder<_eHndl<_eInstblTypeInfo>>::compare(a, b);
}

// The first position in [lo, hi) whose entry does not rank below the key
// (below = true) or ranks above it (below = false).
int bound(const _eTypeIndexTable& table, const _eHndl<_eInstblTypeInfo>& key, int lo, int hi, bool below) {
    // For ranks 1, 2, 2, 3 and a key of rank 2 over [0, 4), below = true narrows to 1, the first
    // equal entry, and below = false to 3, one past the last.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int r = rankOf(table.at(mid).first, key);
        if (r == _eRankLess || (!below && r == _eRankSame))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

_ePair<int, int> typeTableLookup(const _eTypeIndexTable& table, const _eHndl<_eInstblTypeInfo>& key) {
    // The result is a half-open range of the entries ranking equal to the key. Ranks 1, 2, 2, 3
    // with key 2 hit position 2 at once, and the two bound() calls widen that to (1, 3).
    int lo = 0;
    int hi = table.size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        // The key is the left operand here, the reverse of bound(), so "greater" means the key
        // lies further right.
        const int r = rankOf(key, table.at(mid).first);
        if (r == _eRankGreater) {
            lo = mid + 1;
        } else if (r == _eRankLess) {
            hi = mid;
        } else {
            // Equal ranks: the first of them at or before mid, one past the
            // last after it.
            return _ePair<int, int>(bound(table, key, lo, mid, true), bound(table, key, mid + 1, hi, false));
        }
    }
    // No equal entry: the empty range sits where the key would be inserted. Ranks 1, 3 with key 2
    // give (1, 1).
    return _ePair<int, int>(lo, lo);
}

int typeTableIndexOf(const _eTypeIndexTable& table, const _eHndl<_eInstblTypeInfo>& type) {
    const _ePair<int, int> range = typeTableLookup(table, type);
    for (int i = range.first; i < range.second; ++i) {
        const _eTypeInfoIndex entry = table.at(i);
        // Equal rank does not prove the same type, so the candidates are compared for equality
        // too. If a type is listed twice, the earlier entry answers.
        if (entry.first == type) return entry.second;
    }
    return -1;
}

void typeTableInsert(_eTypeIndexTable& table, const _eHndl<_eInstblTypeInfo>& type, int index) {
    // Inserting after the entries of equal rank keeps the table sorted, as the binary searches
    // require, and keeps equal ranks in order of insertion.
    const int at = typeTableLookup(table, type).second;
    table.insert(at, _eTypeInfoIndex(type, index));
}

bool typeTablesEqual(const _eTypeIndexTable& a, const _eTypeIndexTable& b) {
    // Tables sharing one root hold the same entries, which saves the lookups.
    if (a.sameRoot(b)) return true;
    const int n = a.size();
    if (n != b.size()) return false;
    for (int i = 0; i < n; ++i) {
        const _eTypeInfoIndex entry = a.at(i);
        // Looked up by type and not by position, because entries of equal rank may stand in a
        // different order in the two tables. A type absent from b yields -1.
        if (typeTableIndexOf(b, entry.first) != entry.second) return false;
    }
    return true;
}

}  // namespace qzrt

// The separators between neighbouring template parameters in a written type
// ("map of (T1RightArrowT2)"): an enumeration of the runtime's own.
#pragma once

namespace qzrt {

class _eInstblTypeInfo;
template <class T> class _eHndl;

// In the body of an enumeration class X (holding X::_eEnum) whose type
// information is defined in a source file with QZRT_ENUM_TYPE_INFO_DEF
// (cpp/TypeInfo.hpp): declares X::staticTypeInfo and the hook through which
// the element-type trait finds it.
#define QZRT_ENUM_TYPE_INFO_DECL                                                \
    static ::qzrt::_eHndl<::qzrt::_eInstblTypeInfo> staticTypeInfo();          \
    friend ::qzrt::_eHndl<::qzrt::_eInstblTypeInfo> _eEnumTypeInfo(_eEnum);

struct _eSeparatorId {
    enum _eEnum : int { Comma, LeftArrow, RightArrow, DoubleArrow };
    static constexpr int memberCount = 4;
    static constexpr const wchar_t* memberNames[memberCount] = {L"Comma", L"LeftArrow", L"RightArrow",
                                                                L"DoubleArrow"};
    static constexpr const wchar_t* storageName = L"_SeparatorId";
    // The member's name, or null for a value that is no member.
    static constexpr const wchar_t* name(int ordinal) {
        return ordinal >= 0 && ordinal < memberCount ? memberNames[ordinal] : nullptr;
    }
    // The enumeration's shared type information (class 10 of the
    // operating-system library's module), built once.
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
};

}  // namespace qzrt

// The locations found in one line of compiler/verifier output: the message's
// own place, a declaration it refers to, the class context it arose in, and
// the unproven-information report it points at.  The job runner asks for the
// first to turn a line into a link; the Results window asks for all four.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "cpp/Any.hpp"
#include "cpp/EnumDecls.hpp"
#include "cpp/Seq.hpp"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

// One place in a source file.  For the unproven-information report, `file`
// holds the reference text ("name.html#14") and line and column are 0.
struct CompilerErrorLocation {
    std::int32_t column = 0;
    std::int32_t line = 0;
    _eSeq<wchar_t> file;
};

bool locationEquals(const CompilerErrorLocation& a, const CompilerErrorLocation& b);

// One output line and the locations recognised in it so far.
class CompilerErrorInfo final : public _eAny {
public:
    static constexpr int kindCount = 4;

    QZRT_ALLOCATED_CLASS(CompilerErrorInfo)
    QZRT_CLASS_TYPE_INFO(compilerMessagesModuleRecord(), 5)
    QZRT_ROOT_DESCRIPTOR(CompilerErrorInfo)

    // Nothing recognised yet.
    explicit CompilerErrorInfo(const _eSeq<wchar_t>& line) : message(line) {}
    CompilerErrorInfo(const CompilerErrorInfo& other) = default;
    ~CompilerErrorInfo() override = default;

    _eAnyBase* clone() const override { return new CompilerErrorInfo(*this); }
    const std::type_info& typeId() const override { return typeid(CompilerErrorInfo); }
    // Same message, same found flags, and equal locations where found.
    bool equals(const _eAnyBase* other) const override;

    // Looks for the kind's location in the message; on a match records it
    // and answers true, otherwise leaves the object as it was.  The object is
    // changed in place (the caller makes it unique first).  A kind outside
    // the enumeration raises _xNoChoice.  A line or column too large for an
    // int is taken as INT_MAX.
    bool parseErrorLine(CompilerErrorInfoType::_eEnum kind);

    // Whether the kind's location was recognised; kinds above 2 read the
    // unproven-information report's flag.  A negative kind raises _xNoChoice.
    bool hasLocation(CompilerErrorInfoType::_eEnum kind) const;
    // A copy of the kind's location (kinds above 2 as for hasLocation);
    // meaningful only once hasLocation is true.
    CompilerErrorLocation getLocationByType(CompilerErrorInfoType::_eEnum kind) const;
    _eSeq<wchar_t> locationFile(CompilerErrorInfoType::_eEnum kind) const;

    _eSeq<wchar_t> message;
    bool found[kindCount] = {false, false, false, false};
    CompilerErrorLocation locations[kindCount];
};

// The pattern that recognises the kind's location, in the regular-expression
// dialect of regex/Regex.hpp.  A kind outside the enumeration raises _xNoChoice.
_eSeq<wchar_t> compilerMessagePattern(CompilerErrorInfoType::_eEnum kind);

}  // namespace qzrt

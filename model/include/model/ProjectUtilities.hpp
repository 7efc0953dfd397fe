// Result codes of the project manager, sets of strings and the small text
// and path functions that the project model, the option model and the GUI
// share.
#pragma once

#include "cpp/Btree_2"
#include "cpp/TypeInfo.hpp"
#include "cpp/Wrappers"

namespace qzrt {

class Environment;
class _eStoreStream;
class _eFillStream;

// An optional runtime value: null, or a counted reference to an object whose
// class says what it holds.
using _eUnion = _eHndl<_eAnyBase>;
// A text held in a union.
using _eStringBox = _eStorableWrapper<_eSeq<wchar_t>>;

// ---- result codes -------------------------------------------------------------

// Stored as an enumeration item of type "PmResult".
void writePmResult(_eStoreStream& stream, PmResult::_eEnum value);
// A stored ordinal outside the enumeration fails the read (out of range).
PmResult::_eEnum readPmResult(_eFillStream& stream);

// Values above FileWarning are errors.
bool isErrorResult(PmResult::_eEnum result);

// ---- sets of strings ----------------------------------------------------------

class SetOfString final : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(SetOfString)
    SetOfString() = default;
    SetOfString(const SetOfString&) = default;

    _eAnyBase* clone() const override { return new SetOfString(*this); }
    const std::type_info& typeId() const override { return typeid(SetOfString); }
    // The same size and every string of one in the other.
    bool equals(const _eAnyBase* other) const override;
    static _eTypeInfoHndl staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();
    const _eClassDescriptor* typeDescriptor() const override { return classDescriptor(); }

    // Inserts the string unless it is present (the caller made the object
    // unique first).
    void add(const _eSeq<wchar_t>& text);

    _eSet<_eSeq<wchar_t>> strings;
};

// ---- texts ----------------------------------------------------------------------

// The text between two double quotes; nothing inside changes.
_eSeq<wchar_t> wrapInQuotes(const _eSeq<wchar_t>& text);
// wrapInQuotes when the text holds a space (U+0020), else the text itself.
_eSeq<wchar_t> quoteForCommandLine(const _eSeq<wchar_t>& text);
// The name as it is shown in a one-line message: a line feed, a carriage
// return and a tab as \n, \r and \t, other control characters and the bytes
// that are not text in the locale (the OS library keeps them as U+DC80 to
// U+DCFF) as \xNN, any other surrogate as \uNNNN and a code above U+10FFFF
// as \UNNNNNNNN.
_eSeq<wchar_t> shownName(const _eSeq<wchar_t>& name);
// The pieces between separators (n separators give n + 1 pieces); with
// `compact` every piece loses its spaces and empty pieces are dropped.
_eSeq<_eSeq<wchar_t>> splitList(const _eSeq<wchar_t>& text, wchar_t separator, bool compact);
// "html" for 0, "tex" for 1, "text" for any other index.
_eSeq<wchar_t> reportStyleText(int style);
// 0 for "html", 1 for "tex", 2 for any other text.
int reportStyleIndex(const _eSeq<wchar_t>& text);
// Not empty and only the digits 0 to 9.
bool isAllDigits(const _eSeq<wchar_t>& text);

// ---- paths ------------------------------------------------------------------------

// The directory (up to and including the last '/', else empty), the base
// name and the extension (after the last dot of the name, else empty).
void splitPath(const _eSeq<wchar_t>& path, _eSeq<wchar_t>& directory, _eSeq<wchar_t>& baseName,
               _eSeq<wchar_t>& extension);
_eSeq<wchar_t> fileExtension(const _eSeq<wchar_t>& path);
// The path up to and including its last separator as a text in a union;
// null when it has none.
_eUnion directoryPart(const _eSeq<wchar_t>& path);
// The path made project-relative (toAbsolute false) or absolute against the
// project directory (given with its trailing separator), with no limit on
// its length.  Backslashes become slashes either way.  A text that cannot
// be made absolute (it holds a NUL, or the directory is empty and the
// working directory cannot be read) stays as it is.
_eSeq<wchar_t> convertProjectPath(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& projectDirectory,
                                  bool toAbsolute, Environment& environment);
// The path shortened to at most `maximum` characters, the ellipsis standing
// for what was left out.
_eSeq<wchar_t> abbreviatePath(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& ellipsis, int maximum);
// The path's status can be read and it is a directory exactly when `file` is
// false.
bool pathExistsAs(bool file, const _eSeq<wchar_t>& path, Environment& environment);
// Takes the write permission away (readOnly) or gives it.
void setFileReadOnly(const _eSeq<wchar_t>& path, bool readOnly, Environment& environment, bool& success);

// ---- helpers of the option values ---------------------------------------------------

// A new union holding the text.
_eUnion boxText(const _eSeq<wchar_t>& text);
// Whether the union holds a text.
bool holdsText(const _eAnyBase* value);
// The text a union holds (the empty text for a null union or another value).
_eSeq<wchar_t> unboxText(const _eAnyBase* value);

}  // namespace qzrt

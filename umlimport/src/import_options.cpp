/*
 * Builds, copies and compares the settings an import runs with, and ties them into the runtime's
 * type system. A default-built object has a line width of 100, a tab as indent and two slashes as
 * comment prefix; the second constructor takes all four values from the caller. Comparison through
 * the base class checks the type first and then hands over to the field-by-field operator.
 */
#include "umlimport/ImportOptions.hpp"

#include "cpp/TypeInfo.hpp"
#include "cpp/btree/SharedStatic.hpp"
#include "umlimport/Modules.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

// One string holding a single tab, shared by every instance.
const _eSeq<wchar_t>& defaultIndent() {
    static const _eSeq<wchar_t> tab = _eSeq<wchar_t>::fromLiteral(1, L"\t");
    return tab;
}

const _eSeq<wchar_t>& defaultCommentPrefix() {
    // The count passed first matches the literal's length, two characters here, so both have to
    // change together.
    static const _eSeq<wchar_t> prefix = _eSeq<wchar_t>::fromLiteral(2, L"//");
    return prefix;
}

}  // namespace

ImportOptions::ImportOptions()
    : lineWidth(100), indent(defaultIndent()), commentPrefix(defaultCommentPrefix()), fileNamePrefix() {}

ImportOptions::ImportOptions(std::int32_t width, const _eSeq<wchar_t>& indentUnit, const _eSeq<wchar_t>& comment,
                             const _eSeq<wchar_t>& namePrefix)
    : lineWidth(width), indent(indentUnit), commentPrefix(comment), fileNamePrefix(namePrefix) {}

_eAnyBase* ImportOptions::clone() const { return new ImportOptions(*this); }

bool ImportOptions::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // The type must match exactly, so an object of a derived class is unequal even with the same
    // fields. The cast below relies on this check.
    if (!other || other->typeId() != typeid(ImportOptions)) return false;
    return *this == *static_cast<const ImportOptions*>(other);
}

bool operator==(const ImportOptions& a, const ImportOptions& b) {
    return &a == &b || (a.lineWidth == b.lineWidth && a.indent == b.indent && a.commentPrefix == b.commentPrefix &&
                        a.fileNamePrefix == b.fileNamePrefix);
}

_eHndl<_eInstblTypeInfo> ImportOptions::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eClassTypeInfo(importOptionsModuleRecord(), 0); });
}

const _eClassDescriptor* ImportOptions::classDescriptor() {
    return _eDescriptorOf<ImportOptions>(&ImportOptions::staticTypeInfo, nullptr);
}

const _eClassDescriptor* ImportOptions::typeDescriptor() const { return classDescriptor(); }

_eHndl<ImportOptions> ImportOptions::shared() {
    return _eHndl<ImportOptions>(_eKeptObject<ImportOptions>([] { return new ImportOptions(); }));
}

}  // namespace qzuml

// The settings that shape generated Zorvane source text: line width,
// indentation unit, comment prefix and the prefix of generated file names.
// The program writes every file with one shared instance holding the
// defaults; nothing changes an instance once it is made.
#pragma once

#include <cstdint>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/Seq.hpp"

namespace qzuml {

class ImportOptions : public qzrt::_eAny {
public:
    QZRT_ALLOCATED_CLASS(ImportOptions)

    // The defaults: width 100, one tab, "//", no file-name prefix.
    ImportOptions();
    // Other values, for tests of the layout and the writer only: the program
    // itself always uses the defaults.
    ImportOptions(std::int32_t lineWidth, const qzrt::_eSeq<wchar_t>& indent,
                  const qzrt::_eSeq<wchar_t>& commentPrefix, const qzrt::_eSeq<wchar_t>& fileNamePrefix);
    ImportOptions(const ImportOptions&) = default;
    ImportOptions& operator=(const ImportOptions&) = delete;

    qzrt::_eAnyBase* clone() const override;
    const std::type_info& typeId() const override { return typeid(ImportOptions); }
    // The same object, or exactly an ImportOptions with equal fields.
    bool equals(const qzrt::_eAnyBase* other) const override;
    const qzrt::_eClassDescriptor* typeDescriptor() const override;
    static const qzrt::_eClassDescriptor* classDescriptor();
    // Class 0 of the options module, built once.
    static qzrt::_eHndl<qzrt::_eInstblTypeInfo> staticTypeInfo();

    // The same object, or equal width and equal strings.
    friend bool operator==(const ImportOptions& a, const ImportOptions& b);
    friend bool operator!=(const ImportOptions& a, const ImportOptions& b) { return !(a == b); }

    // The shared default instance, built on first use and kept until exit.
    static qzrt::_eHndl<ImportOptions> shared();

    // Width of a generated line in characters.
    const std::int32_t lineWidth;
    // Unit of indentation; each copy counts as its length in columns.
    const qzrt::_eSeq<wchar_t> indent;
    // A token beginning with this is a comment; continuation lines of a
    // broken comment begin with it again.
    const qzrt::_eSeq<wchar_t> commentPrefix;
    // Put in front of the base name of every generated file.
    const qzrt::_eSeq<wchar_t> fileNamePrefix;
};

}  // namespace qzuml

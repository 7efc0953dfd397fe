// Generated Zorvane text: the token lists that the element writers build,
// and the writer that puts one of them on disk as a generated source file
// under a fixed banner.
//
// Outputs are values: every operation returns a new output and leaves its
// arguments as they were; token lists are shared, never copied.
#pragma once

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/Seq.hpp"
#include "cpp/Set.hpp"
#include "umlimport/ZorvaneElements.hpp"

namespace qzrt {
class Environment;
class FileName;
class XMLError;
}  // namespace qzrt

namespace qzuml {

class ImportOptions;

// The errors of a write, in the order they happened.
using XMLErrorSet = qzrt::_eSet<qzrt::_eHndl<qzrt::XMLError>>;

class ZorvaneOutput : public qzrt::_eAny {
public:
    QZRT_ALLOCATED_CLASS(ZorvaneOutput)

    using Handle = qzrt::_eHndl<ZorvaneOutput>;

    // The empty output (the shared empty elements).
    ZorvaneOutput();
    explicit ZorvaneOutput(const ZorvaneElements::Handle& elements) : elements(elements) {}
    ZorvaneOutput(const ZorvaneOutput&) = default;
    ZorvaneOutput& operator=(const ZorvaneOutput&) = delete;

    qzrt::_eAnyBase* clone() const override;
    const std::type_info& typeId() const override { return typeid(ZorvaneOutput); }
    // The same object, or exactly a ZorvaneOutput equal under operator==.
    bool equals(const qzrt::_eAnyBase* other) const override;
    const qzrt::_eClassDescriptor* typeDescriptor() const override;
    static const qzrt::_eClassDescriptor* classDescriptor();
    // Class 0 of the output module, built once.
    static qzrt::_eHndl<qzrt::_eInstblTypeInfo> staticTypeInfo();

    // The shared empty output, built on first use.
    static Handle empty();
    static Handle fromTokens(const TokenList& tokens);
    static Handle fromElements(const ZorvaneElements::Handle& elements);
    // The list's tokens, then the output's.
    static Handle prependTokens(const ZorvaneOutput& output, const TokenList& tokens);
    // The output's tokens, then the list's.
    static Handle appendTokens(const ZorvaneOutput& output, const TokenList& tokens);
    static Handle appendElements(const ZorvaneOutput& output, const ZorvaneElements& more);
    static Handle concat(const ZorvaneOutput& first, const ZorvaneOutput& second);
    static bool isEmpty(const ZorvaneOutput& output);

    // The same object, the same elements (or both none), or elements with
    // equal token lists.
    friend bool operator==(const ZorvaneOutput& a, const ZorvaneOutput& b);
    friend bool operator!=(const ZorvaneOutput& a, const ZorvaneOutput& b) { return !(a == b); }

    // The first seven lines of a generated file, each ending in a line feed:
    // the frame, the target's path, the importer's version, the XMI file's
    // path, the time of generation (UTC), the frame and an empty line.  The
    // paths are written as escapedName shows them, so that nothing in them
    // ends the comment line they stand in.
    static qzrt::_eSeq<wchar_t> banner(const qzrt::_eSeq<wchar_t>& targetPath, const qzrt::_eSeq<wchar_t>& xmiPath,
                                       qzrt::Environment& environment);

    // Writes the output as the generated file of `target`: in the target's
    // folder, named by the options' file-name prefix and the target's base
    // name, with the extension "qz".  The file holds the banner (naming the
    // target and `xmiSource`), the laid-out tokens, two empty lines and
    // "// End of file.".  An existing file is replaced as a whole: whatever
    // fails, it keeps its old content and nothing else is left in the
    // folder.  `errors` receives what went wrong, each error naming the
    // written file's path: fileName (no base name; nothing is written),
    // fileOpen (the file cannot be created or may not be written), fileWrite,
    // fileClose.
    static void writeFile(const ZorvaneOutput& output, const ImportOptions& options, const qzrt::FileName& target,
                          const qzrt::FileName& xmiSource, qzrt::Environment& environment, XMLErrorSet& errors);

    // The tokens; null holds none.
    const ZorvaneElements::Handle elements;

private:
    const TokenList& tokens() const;
};

}  // namespace qzuml

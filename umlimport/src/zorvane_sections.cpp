/*
 * Keeps generated text in three separate parts, abstract, confined and interface, so that pieces
 * from several sources can be merged part by part. The constructors turn null parts into the empty
 * output, and merge depends on that. The second half looks names up in two word lists, each turned
 * into a set on first use; safeIdentifier uses the reserved words to change names that clash with
 * them.
 */
#include "umlimport/ZorvaneSections.hpp"

#include "cpp/TypeInfo.hpp"
#include "cpp/btree/SharedStatic.hpp"
#include "umlimport/Modules.hpp"
#include "umlimport/ReservedWords.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

ZorvaneOutput::Handle orEmpty(const ZorvaneOutput::Handle& part) { return part ? part : ZorvaneOutput::empty(); }

// Two null handles count as the same and one null handle differs from any output. Shared outputs
// are settled by the pointer test without comparing tokens.
bool samePart(const ZorvaneOutput::Handle& a, const ZorvaneOutput::Handle& b) {
    return a.get() == b.get() || (a && b && *a == *b);
}

}  // namespace

ZorvaneSections::ZorvaneSections()
    : abstractPart(ZorvaneOutput::empty()), confinedPart(ZorvaneOutput::empty()), interfacePart(ZorvaneOutput::empty()) {}

// Callers may pass null for a part they do not have; it is stored as the empty output, never as
// null.
ZorvaneSections::ZorvaneSections(const ZorvaneOutput::Handle& abstractPart_, const ZorvaneOutput::Handle& confinedPart_,
                                 const ZorvaneOutput::Handle& interfacePart_)
    : abstractPart(orEmpty(abstractPart_)), confinedPart(orEmpty(confinedPart_)), interfacePart(orEmpty(interfacePart_)) {}

_eAnyBase* ZorvaneSections::clone() const { return new ZorvaneSections(*this); }

bool ZorvaneSections::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(ZorvaneSections)) return false;
    return *this == *static_cast<const ZorvaneSections*>(other);
}

bool operator==(const ZorvaneSections& a, const ZorvaneSections& b) {
    return &a == &b || (samePart(a.abstractPart, b.abstractPart) && samePart(a.confinedPart, b.confinedPart) &&
                        samePart(a.interfacePart, b.interfacePart));
}

_eHndl<_eInstblTypeInfo> ZorvaneSections::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eClassTypeInfo(contentModuleRecord(), 0); });
}

const _eClassDescriptor* ZorvaneSections::classDescriptor() {
    return _eDescriptorOf<ZorvaneSections>(&ZorvaneSections::staticTypeInfo, nullptr);
}

const _eClassDescriptor* ZorvaneSections::typeDescriptor() const { return classDescriptor(); }

ZorvaneSections::Handle ZorvaneSections::empty() {
    return Handle(_eKeptObject<ZorvaneSections>([] { return new ZorvaneSections(); }));
}

// Within each part the text of first comes before that of second, so the order of the arguments
// shows in the result. All six handles are dereferenced without a test, which is why a part must
// never be set to null.
ZorvaneSections::Handle ZorvaneSections::merge(const ZorvaneSections& first, const ZorvaneSections& second) {
    return Handle(new ZorvaneSections(ZorvaneOutput::concat(*first.abstractPart, *second.abstractPart),
                                      ZorvaneOutput::concat(*first.confinedPart, *second.confinedPart),
                                      ZorvaneOutput::concat(*first.interfacePart, *second.interfacePart)));
}

// ---- Reserved words -------------------------------------------------------------------

const _eSet<_eSeq<wchar_t>>& reservedWords() {
    static const _eSet<_eSeq<wchar_t>> words = [] {
        _eSet<_eSeq<wchar_t>> set;
        for (const wchar_t* w : reservedWordTable) set.insert(_eSeq<wchar_t>::fromCString(w));
        return set;
    }();
    return words;
}

// Checks the keyword list, which is separate from the reserved words that safeIdentifier uses.
bool isZorvaneKeyword(const _eSeq<wchar_t>& name) {
    static const _eSet<_eSeq<wchar_t>> keywords = [] {
        _eSet<_eSeq<wchar_t>> set;
        _eSeq<wchar_t> word;
        // Splits the text at spaces. The closing zero also ends a word, so the last one is stored
        // before the loop stops, and the size test skips the empty words that double spaces give:
        // "if  end" yields if and end. Characters are widened one by one, so the text must be
        // plain ASCII.
        for (const char* c = zorvaneKeywordText;; ++c) {
            if (*c != ' ' && *c != 0) {
                word.append(static_cast<wchar_t>(*c));
                continue;
            }
            if (word.size() != 0) set.insert(word);
            word = _eSeq<wchar_t>();
            if (*c == 0) break;
        }
        return set;
    }();
    const auto found = keywords.find(name);
    return found.first != found.second;
}

// A reserved word gets one underscore at its end and other names come back unchanged. The new name
// is not looked up again.
_eSeq<wchar_t> safeIdentifier(const _eSeq<wchar_t>& name) {
    const auto found = reservedWords().find(name);
    if (found.first == found.second) return name;
    _eSeq<wchar_t> safe = name;
    safe.append(L'_');
    return safe;
}

}  // namespace qzuml

#include "umlimport/Dictionary.hpp"

#include <cwchar>
#include <vector>

#include "cpp/StdText.hpp"
#include "cpp/btree/SharedStatic.hpp"
#include "umlimport/DocumentOutput.hpp"
#include "umlimport/ReservedWords.hpp"
#include "umlimport/TypeNames.hpp"
#include "umlimport/WrittenNames.hpp"

namespace qzuml {

using namespace qzrt;

namespace {


const Text& xmiId() {
    static const Text name = Text::fromCString(L"xmi.id");
    return name;
}

const Text& nameAttribute() {
    static const Text name = Text::fromCString(L"name");
    return name;
}

const Text& myPrefix() {
    static const Text prefix = Text::fromCString(L"my");
    return prefix;
}

const Text& unknownClass() {
    static const Text name = Text::fromCString(L"?");
    return name;
}

// The runtime's union (the larger operand's elements first, the second
// operand's at equal sizes, each new element after those already there),
// for sets whose elements all rank equal and of which no two are equal: the
// association or generalization elements of two sibling subtrees, which
// are distinct elements at distinct places.  Without a search per element
// a merge costs the same whatever the sizes.
template <class T>
void uniteDistinct(_eSet<T>& into, const _eSet<T>& other) {
    if (other.size() == 0) return;
    if (into.size() == 0) {
        into = other;
        return;
    }
    const bool intoLarger = other.size() < into.size();
    const _eSeq<T> first = (intoLarger ? into : other).asSeq();
    const _eSeq<T> second = (intoLarger ? other : into).asSeq();
    into = _eSet<T>(first.concat(second).rootHandle());
}

}  // namespace

// ---- dictionary -------------------------------------------------------------------------

_eHndl<XMLDictionary> XMLDictionary::empty() {
    return _eHndl<XMLDictionary>(_eKeptObject<XMLDictionary>([] { return new XMLDictionary(); }));
}

_eHndl<XMLDictionary> XMLDictionary::withElement(const Text& id, const _eHndl<XMLElement>& element) const {
    _eHndl<XMLDictionary> out(new XMLDictionary(*this));
    if (out->idMap.containsKey(id))
        out->duplicateIds.insert(id);
    else
        out->idMap.put(id, _eFrom<XMLElement>(element));
    if (element && element->typeId() == typeid(FCAssociationElement))
        out->associations.insert(_eHndl<FCAssociationElement>(static_cast<FCAssociationElement*>(element.get())));
    if (element && element->typeId() == typeid(FCGeneralizationElement))
        out->generalizations.insert(
            _eHndl<FCGeneralizationElement>(static_cast<FCGeneralizationElement*>(element.get())));
    return out;
}

void XMLDictionary::mergeInPlace(const XMLDictionary& other) {
    // The ids of both maps without the clashing ones, whichever map is
    // walked; start from the larger one.
    IdMap small = other.idMap;
    if (small.size() > idMap.size()) std::swap(small, idMap);
    for (int i = 0; i < small.size(); ++i) {
        const auto pair = small.pairAt(i);
        if (idMap.containsKey(pair.first)) {
            idMap.removeKey(pair.first);
            duplicateIds.insert(pair.first);
        } else {
            idMap.put(pair.first, pair.second);
        }
    }
    // Ids already met twice on either side name nothing from here on.
    for (int i = 0; i < duplicateIds.size(); ++i) idMap.removeKey(duplicateIds.at(i));
    for (int i = 0; i < other.duplicateIds.size(); ++i) {
        idMap.removeKey(other.duplicateIds.at(i));
        duplicateIds.insert(other.duplicateIds.at(i));
    }
    uniteDistinct(associations, other.associations);
    uniteDistinct(generalizations, other.generalizations);
}

_eHndl<XMLDictionary> XMLDictionary::merge(const XMLDictionary& other) const {
    _eHndl<XMLDictionary> out(new XMLDictionary(*this));
    out->mergeInPlace(other);
    return out;
}

_eHndl<XMLElement> XMLDictionary::elementById(const Text& id) const {
    const auto range = idMap.findKey(id);
    if (range.first == range.second) return nullptr;
    return idMap.pairAt(range.first).second;
}

bool XMLDictionary::operator==(const XMLDictionary& other) const {
    return this == &other || (idMap == other.idMap && duplicateIds == other.duplicateIds &&
                              associations == other.associations && generalizations == other.generalizations);
}

bool XMLDictionary::equals(const _eAnyBase* other) const {
    return other == this ||
           (other && other->typeId() == typeId() && *this == static_cast<const XMLDictionary&>(*other));
}

// ---- context ------------------------------------------------------------------------------

Context::Context() : Context(XMLDictionary::empty()) {}

Context::Context(const _eHndl<XMLDictionary>& dictionary_)
    : dictionary(dictionary_), className(unknownClass()), endNamePrefix(myPrefix()) {}

const _eHndl<Context>& Context::defaultContext() {
    static const _eHndl<Context> context(_eKeptObject<Context>([] { return new Context(); }));
    return context;
}

_eHndl<XMLElement> Context::elementById(const Text& id) const {
    return dictionary ? dictionary->elementById(id) : nullptr;
}

_eHndl<Context> Context::withClassName(_eHndl<Context> context, const Text& className) {
    context.makeUnique();
    context->className = className;
    return context;
}

namespace {

// The name of the element may be written: it is the importer's own text,
// or it passes both checks.  A name is one name, whether an attribute or a
// name element gives it.
bool mayWrite(const Text& name, const XMLElement& element, NameUse use) {
    if (!element.hasName()) return true;
    return !holdsControlCharacter(name) && keepsStructure(name, use);
}

// The part of a name that may not be written: its first control
// character, or refusedPart.
Text refusedNamePart(const Text& name, NameUse use) {
    for (int i = 0; i < name.size(); ++i)
        if (holdsControlCharacter(name.slice(i, 1))) return name.slice(i, 1);
    return refusedPart(name, use);
}

bool isPlace(const wchar_t* place, const wchar_t* word) { return std::wcscmp(place, word) == 0; }

}  // namespace

void NameScope::add(const Text& model, const Text& mapped) {
    if (model != mapped) anyMapped = true;
    added.emplace_back(model, mapped);
}

void NameScope::settle() {
    // Without a mapped name, every name is written as the model gives it.
    if (!anyMapped) {
        added.clear();
        return;
    }
    for (const auto& entry : added) mappedOf.emplace(stdWide(entry.first), stdWide(entry.second));
    added.clear();
    // Who holds each written name: the unmapped names first, as they
    // stand; then each mapped one, in the order of the model names.
    std::map<std::wstring, std::wstring> holder;
    for (const auto& entry : mappedOf)
        if (entry.first == entry.second) holder.emplace(entry.first, entry.first);
    for (const auto& entry : mappedOf) {
        if (entry.first == entry.second) continue;
        std::wstring candidate = entry.second;
        std::wstring met;
        for (;;) {
            const auto taken = holder.find(candidate);
            const bool modelName = mappedOf.count(candidate) != 0 && candidate != entry.first;
            if (taken == holder.end() && !modelName) break;
            if (met.empty()) met = taken != holder.end() ? taken->second : candidate;
            candidate.push_back(L'_');
        }
        holder.emplace(candidate, entry.first);
        if (candidate != entry.second) settled.emplace(entry.first, Settled{candidate, met});
    }
}

Text NameScope::written(const Text& model, const Text& mapped, Text* met) const {
    if (met) *met = Text();
    if (settled.empty()) return mapped;
    const auto found = settled.find(stdWide(model));
    if (found == settled.end()) return mapped;
    const auto known = mappedOf.find(found->first);
    if (known == mappedOf.end() || known->second != stdWide(mapped)) return mapped;
    if (met) *met = runtimeString(found->second.met);
    return runtimeString(found->second.written);
}

std::shared_ptr<const NameScope> classNameScope(const XMLDocument& document) {
    if (document.classNames) return document.classNames;
    auto scope = std::make_shared<NameScope>();
    const ClassList& classes = document.getClassList();
    for (int i = 0; i < classes.size(); ++i) {
        const Text& listed = classes.at(i).first;
        if (isBuiltinTypeName(listed)) continue;
        scope->add(listed, classTypeName(*classes.at(i).second));
    }
    scope->settle();
    document.classNames = scope;
    return scope;
}

Text Context::writtenName(const Text& name, const wchar_t* place, const XMLElement& at, NameUse use) const {
    Text written = name;
    Text met;
    // Only a name the reserved-word mapping changed (it appended "_") may
    // meet another of its scope.
    const NameScope* scope = nullptr;
    const bool parameter = isPlace(place, L"parameter");
    if (name.size() > 0 && name.at(name.size() - 1) == L'_' && !isPlace(place, L"class") && at.hasName()) {
        if (parameter && parameterList) {
            if (!parameterScope) parameterScope = std::make_shared<NameScope>(parameterNameScope(*parameterList));
            scope = parameterScope.get();
        } else if (!parameter && memberClass) {
            if (!memberScope) memberScope = std::make_shared<NameScope>(classMemberScope(*memberClass, *this));
            scope = memberScope.get();
        }
    }
    if (scope && scope->renamesAny()) written = scope->written(elementName(at, false), name, &met);
    if (!mayWrite(written, at, use)) {
        ++refusedNames;
        if (refusals) {
            NameRefusal refusal = NameRefusal::of(Text::fromCString(place), name, className, at.location);
            refusal.part = refusedNamePart(name, use);
            refusals->push_back(refusal);
        }
        return unknownClass();
    }
    if (met.size() != 0 && typeWarnings) {
        NameRefusal renamed = NameRefusal::of(Text::fromCString(place), elementName(at, false), className, at.location);
        renamed.writtenAs = written;
        renamed.met = met;
        renamed.part = name;
        renamed.scopeKind = Text::fromCString(parameter ? L"parameter" : L"member");
        typeWarnings->push_back(renamed);
    }
    return written;
}

Text Context::writtenClassName(const XMLElement& classElement, bool declared) const {
    const Text mapped = classTypeName(classElement);
    // The reserved-word mapping appends "_": a name without one is the class
    // list's name as it is.
    const bool reserved = mapped.size() > 0 && mapped.at(mapped.size() - 1) == L'_';
    const Text listed = reserved ? typeName(classElement) : mapped;
    if (isBuiltinTypeName(listed)) return declared ? mapped : listed;
    return classScope && classScope->renamesAny() ? classScope->written(listed, mapped) : mapped;
}

Text Context::writtenValue(const Text& value, const Text& modelValue, const XMLElement& at) const {
    if (!holdsControlCharacter(value) && valueKeepsStructure(value)) return value;
    ++refusedNames;
    if (refusals)
        refusals->push_back(
            NameRefusal::of(Text::fromCString(L"initial value"), modelValue, className, at.location));
    return unknownClass();
}

bool Context::typeNameWritten(const Text& name, const XMLElement& type) const {
    if (mayWrite(name, type, NameUse::name)) return true;
    if (typeWarnings)
        typeWarnings->push_back(NameRefusal::of(Text::fromCString(L"type"), name, className, type.location));
    return false;
}

Text Context::entityReferenceText(const Text& name) const {
    return Text::fromCString(L"[[EntityRef'").concat(name).concat(Text::fromCString(L"']]"));
}

Text Context::peReferenceText(const Text& name) const {
    return Text::fromCString(L"[[PERef'").concat(name).concat(Text::fromCString(L"']]"));
}

bool Context::operator==(const Context& other) const {
    if (this == &other) return true;
    const bool sameDictionary = dictionary.get() == other.dictionary.get() ||
                                (dictionary && other.dictionary && *dictionary == *other.dictionary);
    return sameDictionary && className == other.className && endNamePrefix == other.endNamePrefix;
}

bool Context::equals(const _eAnyBase* other) const {
    return other == this || (other && other->typeId() == typeId() && *this == static_cast<const Context&>(*other));
}

// ---- walks over the tree ----------------------------------------------------------------

namespace {

// The element registered under its "xmi.id" in the dictionary of its
// subtree; the dictionary itself for an element without one.
_eHndl<XMLDictionary> registered(const XMLElement& element, const _eHndl<XMLDictionary>& below) {
    const auto range = element.attributes.findKey(xmiId());
    if (range.first == range.second) return below;
    const Text id = element.attributes.pairAt(range.first).second->text(*Context::defaultContext());
    return below->withElement(id, _eHndl<XMLElement>(const_cast<XMLElement*>(&element)));
}

// The dictionaries of the children merged in document order, accumulated in
// a dictionary of its own once a second one arrives.
struct MergedDictionary {
    _eHndl<XMLDictionary> accumulated;
    bool owned = false;

    void add(const _eHndl<XMLDictionary>& next) {
        if (!accumulated) {
            accumulated = next;
            return;
        }
        if (!owned) {
            accumulated = _eHndl<XMLDictionary>(new XMLDictionary(*accumulated));
            owned = true;
        }
        accumulated->mergeInPlace(*next);
    }
    _eHndl<XMLDictionary> result() const { return accumulated ? accumulated : XMLDictionary::empty(); }
};

}  // namespace

_eHndl<XMLDictionary> XMLcontent::buildDictionary() const {
    MergedDictionary merged;
    for (int i = 0; i < items.size(); ++i)
        if (const auto* element = dynamic_cast<const XMLElement*>(items.at(i).get()))
            merged.add(element->buildDictionary());
    return merged.result();
}

_eHndl<XMLDictionary> XMLElement::buildDictionary() const {
    // Children before their parent, over an explicit stack: deep files do
    // not exhaust the call stack.
    struct Frame {
        const XMLElement* element;
        MergedDictionary children;
        int next;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{this, {}, 0});
    for (;;) {
        Frame& top = stack.back();
        const XMLcontent& content = *top.element->content;
        if (top.next < content.items.size()) {
            const auto* child = dynamic_cast<const XMLElement*>(content.items.at(top.next++).get());
            if (child) stack.push_back(Frame{child, {}, 0});
            continue;
        }
        const _eHndl<XMLDictionary> done = registered(*top.element, top.children.result());
        stack.pop_back();
        if (stack.empty()) return done;
        stack.back().children.add(done);
    }
}

void XMLDocument::buildDictionary() {
    const auto* element = dynamic_cast<const XMLElement*>(root.get());
    dictionary = element ? element->buildDictionary() : XMLDictionary::empty();
    classList = element ? element->classList() : emptyClassList();
    classNames.reset();
}

Text XMLElement::nameText(bool makeSafe) const {
    const XMLElement& element = *this;
    const auto range = element.attributes.findKey(nameAttribute());
    if (range.first == range.second) return element.content->nameList(makeSafe);
    const Text name = trimSpaces(normalisedAttributeText(element, nameAttribute(), *Context::defaultContext()));
    return makeSafe ? safeIdentifier(name) : name;
}

bool XMLElement::hasName() const {
    const XMLElement& element = *this;
    if (!element.attributes.containsKey(nameAttribute()) && !element.content->hasNameChild()) return false;
    return nameText(false).size() > 0;
}

}  // namespace qzuml

// The template type matcher, lookup of classes by name and creation of empty
// objects of a described type.
#include "cpp/TypeMatch.hpp"

#include "cpp/StreamException.hpp"
#include "cpp/ToText.hpp"

namespace qzrt {
namespace {

_eModuleRecord matcherRecord;

// The shared matcher, made on first use and kept until exit.  It holds the
// registered modules as they were when it was made, and positions found
// through it are counted back from the newest module: when a module has
// registered since, the matcher is made again over the whole registry.
const _eHndl<_eTemplateTypeMatcher>& sharedMatcher() {
    static _eHndl<_eTemplateTypeMatcher> shared;
    static _eModuleRecord* newestSeen = nullptr;
    _eModuleRecord* newest = lastModuleRecord().record();
    // Comparing the newest module is enough to notice a registration, because new modules become
    // the head of the chain that lastModuleRecord starts from.
    if (!shared || newest != newestSeen) {
        // Replaces the handle, not the object, so code still holding the old matcher keeps it with
        // its old module list.
        shared = _eHndl<_eTemplateTypeMatcher>(new _eTemplateTypeMatcher());
        newestSeen = newest;
    }
    return shared;
}

bool sameDescriptor(const _eHndl<_eModuleDescriptorData>& a, const _eHndl<_eModuleDescriptorData>& b) {
    return a == b;
}

}  // namespace

_eModuleRecord* templateMatcherModuleRecord() {
    static const _eModuleRegistration matcherModule(
        matcherRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"TemplateTypeMatcher"), _eTypeEntry(L"CandidateMDAnode")}),
        _eInstantiationTable());
    return &matcherRecord;
}

// Follows previous() count times and stops early at the end of the chain. With modules A, B and C,
// C the newest, two steps from C give A and three give an invalid reference. A count of zero or
// less returns the record itself.
_eModuleRef stepBack(std::int32_t count, _eModuleRef record) noexcept {
    for (std::int32_t i = 0; i < count && record.isValid(); ++i) record = record.previous();
    return record;
}

// Position 0 is the newest module, the same numbering as the matcher's modules list.
_eModuleRef moduleRecordAt(std::int32_t position) noexcept { return stepBack(position, lastModuleRecord()); }

// The caller shares this object with every other user, so it must make its handle unique before
// calling findInstantiation, which writes its result into the matcher.
_eHndl<_eTemplateTypeMatcher> templateTypeMatcher() { return sharedMatcher(); }

// ---- candidates ----------------------------------------------------------------------

bool _eCandidateMDAnode::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_eCandidateMDAnode)) return false;
    const auto* o = static_cast<const _eCandidateMDAnode*>(other);
    // The position takes part, so the same descriptor found at another place in the module list is
    // a different candidate.
    return sameDescriptor(descriptor, o->descriptor) && position == o->position && indices == o->indices;
}

// ---- the matcher ---------------------------------------------------------------------------

_eTemplateTypeMatcher::_eTemplateTypeMatcher() : modulePosition(0), instantiationIndex(0), found(0) {
    // Runs from newest to oldest and adds an element for every module, so an index in this list is
    // also the number of steps moduleRecordAt has to take. Leaving a module out would shift all
    // positions behind it.
    for (_eModuleRef r = lastModuleRecord(); r.isValid(); r = r.previous()) modules.append(r.descriptor());
}

// Passes on the module list instead of walking the registry again, so the copy's positions mean
// the same as the original's. The last search result is copied too.
_eAnyBase* _eTemplateTypeMatcher::clone() const {
    auto* copy = new _eTemplateTypeMatcher(modules);
    copy->modulePosition = modulePosition;
    copy->instantiationIndex = instantiationIndex;
    copy->found = found;
    return copy;
}

bool _eTemplateTypeMatcher::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_eTemplateTypeMatcher)) return false;
    const auto* o = static_cast<const _eTemplateTypeMatcher*>(other);
    return modules == o->modules && modulePosition == o->modulePosition &&
           instantiationIndex == o->instantiationIndex && found == o->found;
}

// Searches from the newest module and stops at the first one with a match, so a newer class hides
// an older one with the same entry. All matching indices of that module are kept, in rising order.
// The result is null when no module has the class.
_eHndl<_eCandidateMDAnode> _eTemplateTypeMatcher::findClass(const _eTypeTableEntry& entry) const {
    const int n = modules.size();
    for (int i = 0; i < n; ++i) {
        const _eHndl<_eModuleDescriptorData> d = modules.at(i);
        if (!d) continue;
        _eSeq<int> hits;
        const int m = d->typeTable.size();
        for (int k = 0; k < m; ++k)
            if (d->typeTable.at(k) == entry) hits.append(k);
        if (hits.size() != 0) return _eHndl<_eCandidateMDAnode>(new _eCandidateMDAnode(d, i, hits));
    }
    return _eHndl<_eCandidateMDAnode>();
}

namespace {

// Name, number of arguments and separators of an instantiation entry against
// a type-table entry.
bool sameShape(const _eInstantiationTableEntry& inst, const _eTypeTableEntry& e) {
    return inst.templateName == e.typeName && inst.argActuals.size() == e.templateArgCount &&
           inst.sepList == e.templateArgSeplist;
}

}  // namespace

// Unlike findClass it goes through all the modules and returns one candidate for each with
// matches, newest first. Only the shape is compared here, not the actual arguments.
_eSeq<_eHndl<_eCandidateMDAnode>> _eTemplateTypeMatcher::findInstantiationCandidates(
    const _eTypeTableEntry& entry) const {
    _eSeq<_eHndl<_eCandidateMDAnode>> result;
    const int n = modules.size();
    for (int i = 0; i < n; ++i) {
        const _eHndl<_eModuleDescriptorData> d = modules.at(i);
        if (!d) continue;
        _eSeq<int> hits;
        const int m = d->instantiationTable.size();
        for (int k = 0; k < m; ++k)
            if (sameShape(d->instantiationTable.at(k), entry)) hits.append(k);
        if (hits.size() != 0)
            result = _eSeq<_eHndl<_eCandidateMDAnode>>::append1(
                result, _eHndl<_eCandidateMDAnode>(new _eCandidateMDAnode(d, i, hits)));
    }
    return result;
}

namespace {

// Entry `index` of the table, with the entries that refer to it still open in
// `open` (a damaged table could refer to itself).
_eHndl<_eUninstblTypeInfo> describeEntry(const _eModuleDescriptorData& d, std::int32_t index, int depth) {
    const int tableSize = d.instantiationTable.size();
    // A chain of different entries can be no longer than the table, so greater depth means that
    // entries refer back to each other. With two entries the valid depths are 0 and 1, and an
    // entry naming itself is stopped at depth 3.
    if (index < 0 || index >= tableSize || depth > tableSize)
        raiseStreamException(3, _eLiteral(L"bad instantiation table entry reference"));
    const _eInstantiationTableEntry entry = d.instantiationTable.at(index);
    _eSeq<_eHndl<_eUninstblTypeInfo>> args;
    const int n = entry.argActuals.size();
    for (int i = 0; i < n; ++i) {
        const _eFrom<_eTemplateArgActual> a = entry.argActuals.at(i);
        _eHndl<_eUninstblTypeInfo> t;
        // The exact class of the argument selects how it is described; a null or unknown argument
        // falls through to the exception.
        if (a && a->typeId() == typeid(_eUnionArg)) {
            t = _eHndl<_eUninstblTypeInfo>(new _eUninstblTypeInfo(a->ref != 0));
        } else if (a && a->typeId() == typeid(_eSimpleTypeArg)) {
            const auto* s = static_cast<const _eSimpleTypeArg*>(a.get());
            t = _eHndl<_eUninstblTypeInfo>(
                new _eUninstblTypeInfo(s->typeName, 0, _eSeparatorList(), s->from != 0, s->ref != 0));
        } else if (a && a->typeId() == typeid(_eTemplateTypeArg)) {
            // The argument is itself an instance, kept as another entry of the same table, so it
            // is described by recursion one level deeper.
            t = describeEntry(d, static_cast<const _eTemplateTypeArg*>(a.get())->entryNumber, depth + 1);
        } else {
            raiseStreamException(3, _eLiteral(L"bad template argument in instantiation table"));
        }
        args = _eSeq<_eHndl<_eUninstblTypeInfo>>::append1(args, t);
    }
    // The generic is built from the entry's name, argument count and separators, then receives the
    // described arguments in table order.
    _eHndl<_eUninstblTypeInfo> generic(
        new _eUninstblTypeInfo(entry.templateName, n, entry.sepList, false, false));
    return _eUninstblTypeInfo::instantiate(generic, args);
}

}  // namespace

_eHndl<_eUninstblTypeInfo> _eTemplateTypeMatcher::instantiationTypeInfo(const _eModuleDescriptorData& descriptor,
                                                                         std::int32_t index) {
    return describeEntry(descriptor, index, 0);
}

// Records the first match in found, modulePosition and instantiationIndex. When nothing matches
// all three stay as they were, so the caller must start with found at 0.
void _eTemplateTypeMatcher::findInstantiation(const _eTypeInfo& typeInfo) {
    _eLockGuard lock(this);
    const _eTypeTableEntry e = typeInfo.typeTableEntry();
    // The list is newest first, so counting down tries the oldest module first, the reverse of
    // findClass. Entries within a module are also tried from last to first.
    for (int i = modules.size() - 1; i >= 0; --i) {
        const _eHndl<_eModuleDescriptorData> d = modules.at(i);
        if (!d) continue;
        for (int k = d->instantiationTable.size() - 1; k >= 0; --k) {
            // The cheap shape test comes before the description is built, so arguments are only
            // unpacked, and bad ones only raised, for entries that could match.
            if (!sameShape(d->instantiationTable.at(k), e)) continue;
            const _eHndl<_eUninstblTypeInfo> candidate = instantiationTypeInfo(*d, k);
            // A comparison by name is needed because the candidate is an _eUninstblTypeInfo, which
            // equals would reject against any other class.
            if (typeInfo.matchesByName(candidate.get())) {
                found = 1;
                modulePosition = i;
                instantiationIndex = k;
                return;
            }
        }
    }
}

// ---- lookup by name and new objects ------------------------------------------------------

_eInstblTypeInfo::_eInstblTypeInfo(const _eSeq<wchar_t>& typeName, std::int32_t templateArgCount,
                                   const _eSeparatorList& templateArgSeplist, bool isFrom, bool isRef)
    : _eTypeInfo(isFrom, isRef), module(), classIndex(0) {
    const _eTypeTableEntry entry(typeName, templateArgCount, templateArgSeplist);
    const _eHndl<_eCandidateMDAnode> hit = sharedMatcher()->findClass(entry);
    if (hit) {
        // The position counts back from the newest module, so it is only meaningful while the
        // registry is as the matcher saw it.
        module = moduleRecordAt(hit->position);
        // findClass returns a candidate only with at least one index, so element 0 exists; it is
        // the lowest matching one.
        classIndex = hit->indices.at(0);
        return;
    }
    // typeName, then " of (T1<sep>T2...)" for a generic.
    _eSeq<wchar_t> text = typeName;
    if (templateArgCount > 0) {
        text.appendSeq(_eLiteral(L" of (T1"));
        // Each pass writes a separator and the next parameter, the first pass adding T2. Three
        // parameters need two separators, and a shorter separator list ends the text early instead
        // of being read past its end.
        for (int i = 0; i < templateArgSeplist.size() && i < templateArgCount - 1; ++i) {
            const wchar_t* name = _eSeparatorId::name(templateArgSeplist.at(i));
            text.appendSeq(_eLiteral(name ? name : L"?"));
            text.appendSeq(_eLiteral(L"T"));
            text.appendSeq(_eIntToString(i + 2));
        }
        text.appendSeq(_eLiteral(L")"));
    }
    // Reached only when no module has the class; kind 5 is a missing type. Since this leaves the
    // constructor by an exception, no object without a class comes into being.
    raiseStreamException(5, text);
}

// A class without parameters is made directly by its module from the class index. An instance of a
// generic must first be found among the instantiation tables, since only instantiations listed
// there can be created.
_eHndl<_eAny> _eInstblTypeInfo::newObject() const {
    if (typeTableEntry().templateArgCount <= 0) return module.makeObject(classIndex);
    _eHndl<_eTemplateTypeMatcher> matcher = sharedMatcher();
    // The search writes its result into the matcher, so it runs on a private copy. This also keeps
    // found at 0 in the shared one, which the next search depends on.
    matcher.makeUnique();
    matcher->findInstantiation(*this);
    if (!matcher->found) raiseStreamException(3, toString());
    return foundModuleRecord(*matcher).makeInstance(matcher->instantiationIndex);
}

}  // namespace qzrt

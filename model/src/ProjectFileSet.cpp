/*
 * Keeps a map from project file name to the options set locally for that file, together with one
 * revision number for the whole set. Names stand in strictly ascending order; loading checks this,
 * and comparison by position depends on it. Changes run under a lock on the set and end by putting
 * back or replacing map entries, while the questions take no lock themselves. Most questions about
 * one file go through findLocal, so an unknown file answers like one without local options.
 */
#include "model/ProjectFileSet.hpp"

#include "storage/Storage.hpp"

namespace qzrt {

namespace {

using FilePair = FileOptionsMap::Pair;

_eSeq<wchar_t> lit(const wchar_t* text) { return _eSeq<wchar_t>::fromCString(text); }

// Handed by address to classDescriptor below, as the descriptor one step up from ProjectFileSet;
// the nullptr here ends that chain.
const _eClassDescriptor* storableDescriptor() {
    return _eDescriptorOf<_eStorable>(&_eStorable::staticTypeInfo, nullptr);
}

_eModuleRecord fileSetRecord;

// The option map without SetXrefFile.
OptionMap withoutXrefFile(const OptionMap& map) { return OptionMap::remove(map, OptionId::SetXrefFile); }

}  // namespace

_eModuleRecord* projectFileSetModuleRecord() noexcept { return &fileSetRecord; }

_eTypeInfoHndl ProjectFileSet::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(projectFileSetModuleRecord(), 0); });
}

const _eClassDescriptor* ProjectFileSet::classDescriptor() {
    return _eDescriptorOf<ProjectFileSet>(&ProjectFileSet::staticTypeInfo, &storableDescriptor);
}

// The type must match exactly, so an object of a derived class is unequal. Entries are compared
// index by index, which works because both maps hold their names in the same order; the size test
// beforehand keeps pairAt(i) in range for the other map. The revision counts too: the same files
// at revisions 3 and 4 are unequal.
bool ProjectFileSet::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (other == nullptr || other->typeId() != typeid(ProjectFileSet)) return false;
    const auto& that = static_cast<const ProjectFileSet&>(*other);
    if (revision != that.revision) return false;
    const int n = files.size();
    if (n != that.files.size()) return false;
    for (int i = 0; i < n; ++i) {
        const FilePair p = files.pairAt(i);
        const FilePair q = that.files.pairAt(i);
        if (p.first != q.first || !sameOptionMaps(p.second, q.second)) return false;
    }
    return true;
}

// ---- storage ---------------------------------------------------------------------

void ProjectFileSet::store(_eStoreStream& stream) const { stream.writeStorableRef(*this, staticTypeInfo()); }

// Writes the count, then name and options per file, then the revision. load reads in exactly this
// order, so the two must change together. The stream stays locked throughout, to keep the parts of
// one set together.
void ProjectFileSet::storeFields(_eStoreStream& stream) const {
    _eLockGuard guard(&stream);
    const int n = files.size();
    stream.writeCollectionCount(n);
    for (int i = 0; i < n; ++i) {
        const FilePair p = files.pairAt(i);
        storeValue(stream, p.first);
        storeOptionMap(stream, p.second);
    }
    stream.writeInt(revision);
}

// Reads what storeFields wrote. The pairs read are appended to those already held, so the order
// check also covers the old entries: with "f.c" last in the set, a stored "c.c" is refused. The
// member files is replaced after the last pair has been read, not while reading.
void ProjectFileSet::load(_eFillStream& stream) {
    _eLockGuard self(this);
    _eLockGuard guard(&stream);
    int n = stream.readCollectionHeader();
    _eSeq<FilePair> pairs = files.asSeq();
    // A count of zero or below reads no pairs; a count of 2 runs the body twice.
    while (n-- > 0) {
        _eSeq<wchar_t> name;
        loadValue(stream, name);
        // A NUL would end the name where the system reads it: another file.
        for (int i = 0; i < name.size(); ++i)
            if (name.at(i) == L'\0') raiseCorruptProject(stream, L"project file name holds a NUL character");
        OptionMap local;
        loadOptionMap(stream, local);
        // Equal names fail as well as descending ones: a.c, b.c, b.c is refused at the third name.
        // The very first pair of an empty set has nothing to be compared with.
        if (pairs.size() != 0 && _eNaturalOrder<_eSeq<wchar_t>>::compare(pairs.last().first, name) != _eRankLess)
            raiseCorruptProject(stream, L"project file names not in strictly ascending order");
        pairs.append(FilePair(name, local));
    }
    // The map is made from the root of the sequence instead of by put, so the check above is what
    // vouches for order and for no name occurring twice.
    files = FileOptionsMap(pairs.rootHandle());
    revision = stream.readInt();
}

// ---- changes ----------------------------------------------------------------------

void ProjectFileSet::addFile(const _eSeq<wchar_t>& name) {
    _eLockGuard self(this);
    // put replaces the entry of a name already held, as setLocalOptions relies on, so adding a
    // name again leaves it with an empty option map.
    files.put(name, OptionMap());
}

void ProjectFileSet::removeFile(const _eSeq<wchar_t>& name) {
    _eLockGuard self(this);
    files.removeKey(name);
}

// Merges into the file's present options and puts the result back under the same name. The lock
// spans both the lookup and the put, so no other locked change can slip in between and be lost. An
// unknown name is ignored and gets no entry.
void ProjectFileSet::setLocalOptions(const _eSeq<wchar_t>& name, const OptionMap& options, int config, int n) {
    _eLockGuard self(this);
    OptionMap local;
    if (!findLocal(name, local)) return;
    mergeOptionMap(local, options, config, n);
    files.put(name, local);
}

// Rebuilds the whole map with `change` applied to a copy of each option item. Names and option
// keys are carried over in the order read, so the new maps stay ordered. The lock is taken here,
// which is why the callers below take none.
template <class Change>
void ProjectFileSet::changeEveryItem(Change change) {
    _eLockGuard self(this);
    const int n = files.size();
    _eSeq<FilePair> pairs;
    for (int i = 0; i < n; ++i) {
        const FilePair p = files.pairAt(i);
        const int m = p.second.size();
        _eSeq<OptionMap::Pair> items;
        for (int j = 0; j < m; ++j) {
            const OptionMap::Pair q = p.second.pairAt(j);
            // Items are held by handle, and another map may hold the same one; changing a fresh
            // copy leaves that holder's values alone.
            _eHndl<OptionItem> unique(new OptionItem(*q.second));
            change(*unique);
            items.append(OptionMap::Pair(q.first, unique));
        }
        pairs.append(FilePair(p.first, OptionMap(items.rootHandle())));
    }
    // Assigned last, so a `change` that throws leaves the set as it was.
    files = FileOptionsMap(pairs.rootHandle());
}

void ProjectFileSet::copyConfiguration(int from, int to) {
    changeEveryItem([&](OptionItem& item) { item.copyConfig(from, to); });
}

void ProjectFileSet::removeConfiguration(int index) {
    changeEveryItem([&](OptionItem& item) { item.dropConfig(index); });
}

// Conversion can alter how names sort, so the result is built by put into a new map and not by
// appending pairs in the old order. The option maps pass over unchanged.
void ProjectFileSet::convertPaths(const _eSeq<wchar_t>& projectDirectory, bool toAbsolute,
                                  Environment& environment) {
    _eLockGuard self(this);
    FileOptionsMap converted;
    const int n = files.size();
    for (int i = 0; i < n; ++i) {
        const FilePair p = files.pairAt(i);
        const _eSeq<wchar_t> name = convertProjectPath(p.first, projectDirectory, toAbsolute, environment);
        // Two names may convert to the same one. The earlier entry wins: if entries 2 and 5
        // collide, the options of entry 2 stay and those of entry 5 are dropped.
        if (!converted.containsKey(name)) converted.put(name, p.second);
    }
    files = converted;
}

// ---- questions --------------------------------------------------------------------

bool ProjectFileSet::findLocal(const _eSeq<wchar_t>& name, OptionMap& local) const {
    const auto r = files.findKey(name);
    // findKey gives a range of positions; equal ends mean the name is absent. `local` is then left
    // untouched, which lets localOptions return its empty map.
    if (r.first == r.second) return false;
    local = files.pairAt(r.first).second;
    return true;
}

_eSeq<_eSeq<wchar_t>> ProjectFileSet::names() const {
    _eSeq<_eSeq<wchar_t>> result;
    const int n = files.size();
    for (int i = 0; i < n; ++i) result.append(files.pairAt(i).first);
    return result;
}

// The revision is copied because equals compares it along with the files.
_eHndl<ProjectFileSet> ProjectFileSet::restrictTo(const FileNameSet& selected) const {
    _eHndl<ProjectFileSet> result(new ProjectFileSet);
    result->files = FileOptionsMap::restrictTo(files, selected);
    result->revision = revision;
    return result;
}

// An unknown file and a file without local options both give an empty map, so callers cannot tell
// the two apart.
OptionMap ProjectFileSet::localOptions(const _eSeq<wchar_t>& name) const {
    OptionMap local;
    findLocal(name, local);
    return local;
}

bool ProjectFileSet::hasLocalOptions(const _eSeq<wchar_t>& name) const { return localOptions(name).size() != 0; }

bool ProjectFileSet::hasAnyLocalOptions() const {
    const int n = files.size();
    for (int i = 0; i < n; ++i)
        if (files.pairAt(i).second.size() != 0) return true;
    return false;
}

bool ProjectFileSet::hasLocalOption(const _eSeq<wchar_t>& name, OptionId::_eEnum option) const {
    return localOptions(name).containsKey(option);
}

// The key is tested before optionAt is asked for the item, so a missing option counts as inactive.
bool ProjectFileSet::isLocalOptionActive(const _eSeq<wchar_t>& name, OptionId::_eEnum option, int config) const {
    const OptionMap local = localOptions(name);
    if (!local.containsKey(option)) return false;
    return optionAt(local, option)->isActiveIn(config);
}

// A missing option or unknown file gives an empty text.
_eSeq<wchar_t> ProjectFileSet::localOptionValue(const _eSeq<wchar_t>& name, OptionId::_eEnum option,
                                                int config) const {
    const OptionMap local = localOptions(name);
    if (!local.containsKey(option)) return _eSeq<wchar_t>();
    return unboxText(optionAt(local, option)->valueIn(config).get());
}

// SetXrefFile is taken out of both sides first, so maps that differ in that option alone do not
// count as different.
bool ProjectFileSet::localOptionsDiffer(const _eSeq<wchar_t>& name, const OptionMap& options) const {
    return !(withoutXrefFile(localOptions(name)) == withoutXrefFile(options));
}

// Presence of the option in a file's map is enough; neither its value nor its active state is
// looked at.
bool ProjectFileSet::hasLocalClassInvariantChecks() const {
    const int n = files.size();
    for (int i = 0; i < n; ++i)
        if (files.pairAt(i).second.containsKey(OptionId::SetGenClassInvarChks)) return true;
    return false;
}

// The revision belongs to the set, so the same number is repeated for each file; a set without
// files gives an empty text.
_eSeq<wchar_t> ProjectFileSet::toString() const {
    _eSeq<wchar_t> text;
    const int n = files.size();
    for (int i = 0; i < n; ++i) {
        const FilePair p = files.pairAt(i);
        text.appendSeq(lit(L"File '"));
        text.appendSeq(p.first);
        text.appendSeq(lit(L"', local options:\n"));
        if (p.second.size() == 0) {
            text.appendSeq(lit(L"\t(None)"));
        } else {
            text.appendSeq(lit(L"{\n\t"));
            const int m = p.second.size();
            for (int j = 0; j < m; ++j) {
                const OptionMap::Pair q = p.second.pairAt(j);
                text.appendSeq(lit(L"\tOption '"));
                text.appendSeq(_eEnumMemberText(_eEnumId::OptionId, static_cast<int>(q.first)));
                text.appendSeq(lit(L"' "));
                text.appendSeq(q.second->toString());
                text.append(L'\n');
            }
            text.append(L'}');
        }
        text.appendSeq(lit(L"\nrevision: "));
        text.appendSeq(_eIntToString(revision));
    }
    return text;
}

}  // namespace qzrt

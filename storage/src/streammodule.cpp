// Heap descriptions and the modules of the storage layer.
#include "storage/StreamModule.hpp"

#include "cpp/StreamException.hpp"
#include "os/Heap.hpp"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

// Describes heaps by name and finds the heap that a description stands for. A search walks the
// module records from the last one back, compares the heap-table entries by name, and asks the
// matching module for the heap at the index found; a miss raises a stream exception. The rest
// supplies the stream heap itself, two module records, and the registration of four storage
// modules. Registration hands over the table that names the stream heap, so a search for that heap
// depends on it having run.
bool _aHeapInfo::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_aHeapInfo)) return false;
    return name == static_cast<const _aHeapInfo*>(other)->name;
}

int _aHeapInfo::compare(const _eAnyBase* other) const {
    // A null or an object of another type has no name to compare, so the base class ranks it.
    if (!other || other->typeId() != typeid(_aHeapInfo)) return _eAny::compare(other);
    const int r = _eSeq<_eSeq<wchar_t>>::compare(name, static_cast<const _aHeapInfo*>(other)->name);
    // The names decide first; names that rank the same leave the order to the base class.
    return r == _eRankSame ? _eAny::compare(other) : r;
}

_eSeq<wchar_t> _aHeapInfo::toString() const {
    _eSeq<wchar_t> t = _eLiteral(L"Heap: ");
    // The parts are joined with "::" from the second one on, so parts A and B give "Heap: A::B"
    // and an empty name gives just "Heap: ".
    for (int i = 0; i < name.size(); ++i) {
        if (i > 0) t = t.concat(_eLiteral(L"::"));
        t = t.concat(name.at(i));
    }
    return t;
}

bool contains(const _eSeq<_eHndl<_aHeapInfo>>& heaps, const _aHeapInfo* heap) {
    for (int i = 0; i < heaps.size(); ++i) {
        const _eHndl<_aHeapInfo> h = heaps.at(i);
        // The pointer test comes first, so a null `heap` matches a null entry; names are compared
        // when both are present.
        if (h.get() == heap || (h && heap && h->equals(heap))) return true;
    }
    return false;
}

bool _aHeapMatcher::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_aHeapMatcher)) return false;
    const auto* o = static_cast<const _aHeapMatcher*>(other);
    return moduleCursor == o->moduleCursor && heapIndex == o->heapIndex && found == o->found;
}

namespace {

// A heap-table entry names `heap`: the same object, or both present and of
// equal names.
bool namesHeap(const _eHeapTableEntry& entry, const _aHeapInfo* heap) {
    const _eAny* info = entry.heapName.get();
    return info == heap || (info && heap && heap->equals(info));
}

// The kind of stream exception raised for a heap no module declares.
constexpr int missingHeapKind = 4;

}  // namespace

void _aHeapMatcher::find(const _aHeapInfo* heap) {
    // Cleared first because the matcher may be a copy that carries an earlier result. After a
    // miss, moduleCursor and heapIndex keep their old values and mean nothing.
    found = false;
    // Walks backwards, so when two modules name the same heap, the one nearer the last record
    // wins.
    for (_eModuleRef cursor = lastModuleRecord(); cursor.isValid(); cursor = cursor.previous()) {
        const _eHndl<_eModuleDescriptorData> d = cursor.descriptor();
        if (!d) continue;  // released at exit: declares nothing any more
        const _eHeapTable& heaps = d->heapTable;
        for (int i = 0; i < heaps.size(); ++i) {
            if (namesHeap(heaps.at(i), heap)) {
                moduleCursor = cursor;
                heapIndex = i;
                found = true;
                return;
            }
        }
    }
}

_eHeap* findHeap(const _aHeapInfo* heap) {
    // One template, made on first use; every search works on its own copy.
    static const _eHndl<_aHeapMatcher> templateMatcher(new _aHeapMatcher());
    _eHndl<_aHeapMatcher> matcher(templateMatcher);
    // The handle still shares the template here. find() writes its result into the matcher, so
    // without this step searches would overwrite the shared object.
    matcher.makeUnique();
    matcher->find(heap);
    if (matcher->found) return matcher->moduleCursor.heapAt(matcher->heapIndex);
    raiseStreamException(missingHeapKind,
                         heap ? heap->toString() : _eLiteral(L"Heap: "));
}

namespace {

_eModuleRecord byteStreamRecord;
_eModuleRecord streamHeaderRecord;

// The index is a row of streamHeapTable(), which has one row, so 0 is the stream heap. A row added
// there needs its own case here.
_eHeap* byteStreamHeapAt(std::int32_t index) { return index == 0 ? streamHeap() : nullptr; }

_eHeapTable streamHeapTable() {
    // A heap name is a list of parts. This one has a single part, so its text form is "Heap:
    // _StreamHeap".
    _eSeq<_eSeq<wchar_t>> name;
    name.append(_eLiteral(L"_StreamHeap"));
    _eHeapTable table;
    table.append(_eHeapTableEntry(_eHndl<_eAny>(new _aHeapInfo(name))));
    return table;
}

}  // namespace

_eHeap* streamHeap() noexcept {
    // Built at the first call, so callers get the same heap whatever the order of static
    // initialisation.
    static _eHeap heap;
    return &heap;
}

_eModuleRecord* byteStreamModuleRecord() noexcept { return &byteStreamRecord; }

_eModuleRecord* streamHeaderModuleRecord() noexcept { return &streamHeaderRecord; }

void _eRegisterStorageModules() {
    // The registrations are function statics: the first call makes them in this order and later
    // calls do nothing.
    static const _eModuleRegistration storageModule(
        *storageModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"_Storable"), _eTypeEntry(L"_ModuleDescriptorData"), _eTypeEntry(L"_SerialError")}),
        _eInstantiationTable());
    static const _eModuleRegistration storageStreamModule(
        *storageStreamModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"StorageStream"), _eTypeEntry(L"StoreStream"), _eTypeEntry(L"FillStream"),
                       _eTypeEntry(L"HeapInfo"), _eTypeEntry(L"HeapMatcher"), _eTypeEntry(L"_VromException"),
                       _eTypeEntry(L"StreamException")}),
        _eInstantiationTable());
    // The one module here with heaps of its own: its heap table and byteStreamHeapAt go together,
    // and row numbers must agree between them.
    static const _eModuleRegistration byteStreamModule(
        byteStreamRecord, streamHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"_ByteData"), _eTypeEntry(L"_InputStream"), _eTypeEntry(L"_OutputStream"),
                       _eTypeEntry(L"FileInputStreamBase"), _eTypeEntry(L"_FileInputStream"),
                       _eTypeEntry(L"_StandardInputStream"), _eTypeEntry(L"FileOutputStreamBase"),
                       _eTypeEntry(L"_FileOutputStream"), _eTypeEntry(L"_StandardOutputStream"),
                       _eTypeEntry(L"_MemoryInputStream"), _eTypeEntry(L"_MemoryOutputStream")}),
        _eInstantiationTable(), nullptr, nullptr, &byteStreamHeapAt);
    static const _eModuleRegistration streamHeaderModule(streamHeaderRecord, _eHeapTable(),
                                                         _eTypeTableOf({_eTypeEntry(L"StreamHeader")}),
                                                         _eInstantiationTable());
}

}  // namespace qzrt

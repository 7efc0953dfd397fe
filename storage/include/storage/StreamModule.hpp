// Heaps as the storage streams name them, and the two modules of the stream
// classes: the storage-stream module (the object streams, heap descriptions
// and stream exceptions) and the byte-stream module (byte data and the
// input and output byte streams, with the heap of the byte-data cells).
//
// The storage layer registers both at its start-up (and when the first
// storage stream is made); the storage-stream module's record belongs to the
// runtime, whose stream exceptions are two of its classes.
#pragma once

#include <typeinfo>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/Module.hpp"
#include "cpp/Seq.hpp"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

class _eHeap;

// The records of the two stream modules.
//   storage streams: 0 StorageStream, 1 StoreStream, 2 FillStream, 3 HeapInfo,
//                    4 HeapMatcher, 5 _VromException, 6 StreamException
//   byte streams:    0 _ByteData, 1 _InputStream, 2 _OutputStream,
//                    3 FileInputStreamBase, 4 _FileInputStream,
//                    5 _StandardInputStream, 6 FileOutputStreamBase,
//                    7 _FileOutputStream, 8 _StandardOutputStream,
//                    9 _MemoryInputStream, 10 _MemoryOutputStream;
//                    heap 0 "_StreamHeap"
// The storage-stream record is declared with the runtime's module records.
_eModuleRecord* byteStreamModuleRecord() noexcept;
// The record of the stream header's module:
//   stream header:   0 StreamHeader
_eModuleRecord* streamHeaderModuleRecord() noexcept;

// Registers the storage module, both stream modules and the stream header's
// module; calling it again changes nothing.
void _eRegisterStorageModules();

// A named set of shared objects that a module provides; the name is the
// parts of its qualified name ("A", "B" for A::B).
class _aHeapInfo : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_aHeapInfo)
    explicit _aHeapInfo(const _eSeq<_eSeq<wchar_t>>& parts) : name(parts) {}
    _eAnyBase* clone() const override { return new _aHeapInfo(*this); }
    const std::type_info& typeId() const override { return typeid(_aHeapInfo); }
    // The same object, or a heap info with an equal name.
    bool equals(const _eAnyBase* other) const override;
    // By name, part by part (a prefix below the longer name); heap infos of
    // equal names and other objects by the default order.
    int compare(const _eAnyBase* other) const override;
    // "Heap: " and the parts joined with "::".
    _eSeq<wchar_t> toString() const override;
    // Class 3 of the storage-stream module, a root class.
    QZRT_CLASS_TYPE_INFO(storageStreamModuleRecord(), 3)
    QZRT_ROOT_DESCRIPTOR(_aHeapInfo)

    _eSeq<_eSeq<wchar_t>> name;
};

// The cursor of a search for the module that declares a heap.  A new
// matcher stands at the most recently registered module, not yet found.
class _aHeapMatcher : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_aHeapMatcher)
    _aHeapMatcher() : moduleCursor(lastModuleRecord()), heapIndex(0), found(false) {}
    _eAnyBase* clone() const override { return new _aHeapMatcher(*this); }
    const std::type_info& typeId() const override { return typeid(_aHeapMatcher); }
    // The same object, or a matcher at the same module with the same index
    // and outcome.
    bool equals(const _eAnyBase* other) const override;
    // Class 4 of the storage-stream module, a root class.
    QZRT_CLASS_TYPE_INFO(storageStreamModuleRecord(), 4)
    QZRT_ROOT_DESCRIPTOR(_aHeapMatcher)

    // Searches the registered modules, newest first, for a heap-table entry
    // naming `heap` (the same object, or both non-null with equal names).  On
    // success `found` is set and the cursor and index tell the module and its
    // first matching entry; otherwise `found` is clear and the cursor and the
    // index keep what they held.  The matcher must not be shared.
    void find(const _aHeapInfo* heap);

    _eModuleRef moduleCursor;  // not counted: module records live for the run
    std::int32_t heapIndex;
    bool found;
};

// Whether the list holds the heap info itself or one with an equal name.
bool contains(const _eSeq<_eHndl<_aHeapInfo>>& heaps, const _aHeapInfo* heap);

// The heap a registered module provides under the name of `heap` (the
// newest module that declares it, its first such entry).  Raises the stream
// exception of kind 4 with the heap's text when no module declares it.
_eHeap* findHeap(const _aHeapInfo* heap);

// The heap of the byte-data cells (heap 0 of the byte-stream module).
_eHeap* streamHeap() noexcept;

}  // namespace qzrt


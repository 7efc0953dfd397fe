// A byte buffer in memory with output and input streams on it, for tests of
// what is stored and loaded.
#pragma once

#include "storage/ByteStreams.hpp"

namespace qztest {

struct Memory {
    qzrt::_eByteCell* cell;
    explicit Memory(const qzrt::_eBytes& initial = qzrt::_eBytes()) : cell(qzrt::_eByteCell::make(initial)) {}
    ~Memory() { qzrt::_eByteCell::release(cell); }
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    qzrt::_eHndl<qzrt::_eOutputStream> output() {
        return qzrt::_eHndl<qzrt::_eOutputStream>(new qzrt::_eMemOutputStream({cell, 0}));
    }
    qzrt::_eHndl<qzrt::_eInputStream> input() {
        cell->value.makeUnique();
        cell->value->seek(0);
        return qzrt::_eHndl<qzrt::_eInputStream>(new qzrt::_eMemInputStream({cell, 0}));
    }
    qzrt::_eBytes bytes() const { return cell->value->data(); }
};

}  // namespace qztest

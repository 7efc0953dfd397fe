// Opening a file to read it whole, without ever blocking on what is not a
// regular file: a FIFO without a writer, a terminal, a device.
//
// The kind is taken from the path's status first, so that a device (which
// may act when it is opened: rewind a tape, raise a modem line) is never
// opened; then the file is opened with O_NONBLOCK, O_NOCTTY and O_CLOEXEC
// and its kind checked again on the descriptor, as another program may have
// put a FIFO in its place meanwhile.  A regular file's descriptor is then
// made blocking again for reading.
#pragma once

#include <sys/stat.h>

namespace qzrt {
namespace native {

struct ReadOpening {
    int fd = -1;              // open for reading when >= 0
    int error = 0;            // errno of the call that failed, 0 otherwise
    bool notRegular = false;  // the path names another kind of file (`status` tells which)
    struct stat status {};    // the file's status: as opened, or as refused
};

// Opens the file at `path` (the system's bytes) for reading when it is a
// regular file.  fd < 0 otherwise, with either `error` or `notRegular` set.
// The caller closes the descriptor.
ReadOpening openRegularForReading(const char* path);

// Why a file of mode `mode` is refused, for messages: "a folder, not a
// regular file", "a FIFO (named pipe), not a regular file", the same for a
// character device, a block device and a socket; "not a regular file" for
// any other kind.
const char* notRegularText(unsigned mode);

}  // namespace native
}  // namespace qzrt

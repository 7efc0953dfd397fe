// FileRef: open files in runtime values.
#include "os/OsLib.hpp"

namespace qzrt {
namespace {

using native::modeBit;

// Returns a reference into a static table, so it stays valid for the whole run. Each entry sits at
// the index equal to its own bits, and the mask keeps the index within the sixteen entries.
const FileMode& sharedMode(native::ModeBits bits) {
    // One shared value per mode, made on first use.
    static const FileMode modes[16] = {
        fileModeOf(0),  fileModeOf(1),  fileModeOf(2),  fileModeOf(3),  fileModeOf(4),  fileModeOf(5),
        fileModeOf(6),  fileModeOf(7),  fileModeOf(8),  fileModeOf(9),  fileModeOf(10), fileModeOf(11),
        fileModeOf(12), fileModeOf(13), fileModeOf(14), fileModeOf(15)};
    return modes[bits & 15u];
}

}  // namespace

FileRef::FileRef(std::FILE* file, bool writable) {
    handle.file = file;
    handle.writable = writable;
    // A writable stream counts as last written, as in native::openFile, so the first read on it
    // goes through the direction seek.
    handle.lastOpWasWrite = writable;
}

// Two references are equal when they share the same stream; two separate opens of one path are
// different. The type is checked before the cast, and a null other is simply unequal.
bool FileRef::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(FileRef)) return false;
    return static_cast<const FileRef*>(other)->handle.file == handle.file;
}

const FileMode& FileRef::modeRead() { return sharedMode(modeBit(FileModeType::read)); }
// Without the read bit, openModeText turns this into "wb", which empties an existing file.
const FileMode& FileRef::modeCreate() { return sharedMode(modeBit(FileModeType::create)); }
// Becomes "rb+" for an existing file and "wb" for a new one, so old contents are kept.
const FileMode& FileRef::modeAppend() { return sharedMode(modeBit(FileModeType::append)); }
const FileMode& FileRef::modeReadText() {
    return sharedMode(modeBit(FileModeType::read) | modeBit(FileModeType::text));
}
const FileMode& FileRef::modeCreateText() {
    return sharedMode(modeBit(FileModeType::create) | modeBit(FileModeType::text));
}
const FileMode& FileRef::modeAppendText() {
    return sharedMode(modeBit(FileModeType::append) | modeBit(FileModeType::text));
}
// With no bits set, native::openFile treats the mode as reading.
const FileMode& FileRef::modeNone() { return sharedMode(0); }

// Sets err on each path and returns an empty handle on failure, so a caller must look at err
// before using the result.
_eHndl<FileRef> FileRef::open(Environment&, const _eSeq<wchar_t>& path, const FileMode& mode,
                              FileError::_eEnum& err) {
    const std::wstring p = stdWide(path);
    // The path goes on as a zero-terminated string. One with a zero inside would be cut there and
    // could open another file, so it is refused first.
    if (!native::usablePath(p)) {
        err = FileError::otherError;
        return _eHndl<FileRef>();
    }
    native::FileHandle h;
    err = native::openFile(p.c_str(), fileModeBits(mode), h);
    if (err != FileError::success) return _eHndl<FileRef>();
    _eHndl<FileRef> ref(new FileRef(h.file, h.writable));
    // The constructor derives the state from two arguments; this copies the whole handle as
    // openFile left it.
    ref->handle = h;
    return ref;
}

FileError::_eEnum FileRef::tell(Environment&, FileRef& file, int& position) {
    return native::tell(file.handle, position);
}

// The sequence is replaced even when the read fails, with the bytes that arrived before the
// failure, so err and the length have to be read together. A negative count gives an empty
// sequence and readError.
void FileRef::readBytes(Environment&, FileRef& file, _eSeq<unsigned char>& bytes, int count,
                        FileError::_eEnum& err) {
    std::vector<unsigned char> buffer;
    err = native::readBytes(file.handle, count, buffer);
    bytes = _eSeq<unsigned char>(static_cast<int>(buffer.size()), buffer.data());
}

void FileRef::readWideChars(Environment&, FileRef& file, _eSeq<wchar_t>& text, int count, FileError::_eEnum& err) {
    std::wstring buffer;
    err = native::readWideChars(file.handle, count, buffer);
    text = runtimeString(buffer);
}

// The line keeps its newline. After a failure partway, the text read so far is still handed over
// with err set to readError.
void FileRef::readTextLine(Environment&, FileRef& file, _eSeq<wchar_t>& line, FileError::_eEnum& err) {
    std::wstring buffer;
    err = native::readTextLine(file.handle, buffer);
    line = runtimeString(buffer);
}

// Afterwards the handle still holds the old stream pointer, so no other call may be made on this
// file.
void FileRef::close(Environment&, FileRef& file, FileError::_eEnum& err) { err = native::closeFile(file.handle); }

void FileRef::flush(Environment&, FileRef& file, FileError::_eEnum& err) { err = native::flushFile(file.handle); }

// size becomes 0 when the file cannot be measured, and the read or write position is kept.
void FileRef::size(Environment&, FileRef& file, int& size, FileError::_eEnum& err) {
    err = native::fileSize(file.handle, size);
}

// Gives the same code twice, as the result and in err, so it can be used in an expression; seekTo
// and rewind do likewise.
FileError::_eEnum FileRef::seekToEnd(Environment&, FileRef& file, FileError::_eEnum& err) {
    return err = native::seekToEnd(file.handle);
}

FileError::_eEnum FileRef::seekTo(Environment&, FileRef& file, int offset, FileError::_eEnum& err) {
    return err = native::seekTo(file.handle, offset);
}

FileError::_eEnum FileRef::rewind(Environment&, FileRef& file, FileError::_eEnum& err) {
    return err = native::rewindFile(file.handle);
}

// byte is left unchanged on failure, as value is in the number reads below.
void FileRef::readChar(Environment&, FileRef& file, unsigned char& byte, FileError::_eEnum& err) {
    err = native::readChar(file.handle, byte);
}

void FileRef::readByte(Environment&, FileRef& file, int& value, FileError::_eEnum& err) {
    err = native::readByte(file.handle, value);
}

// n is the width in bytes the number was written with, and it has to match writeInt's n or the
// reads that follow start in the wrong place.
void FileRef::readInt(Environment&, FileRef& file, int& value, int n, FileError::_eEnum& err) {
    err = native::readInt(file.handle, value, n);
}

void FileRef::readReal(Environment&, FileRef& file, double& value, FileError::_eEnum& err) {
    err = native::readReal(file.handle, value);
}

void FileRef::readRawInt(Environment&, FileRef& file, int& value, FileError::_eEnum& err) {
    err = native::readRawInt(file.handle, value);
}

void FileRef::writeChar(Environment&, FileRef& file, unsigned char byte, FileError::_eEnum& err) {
    err = native::writeChar(file.handle, byte);
}

void FileRef::writeCharCode(Environment&, FileRef& file, int code, FileError::_eEnum& err) {
    err = native::writeCharCode(file.handle, code);
}

void FileRef::writeInt(Environment&, FileRef& file, int value, int n, FileError::_eEnum& err) {
    err = native::writeInt(file.handle, value, n);
}

void FileRef::writeReal(Environment&, FileRef& file, double value, FileError::_eEnum& err) {
    err = native::writeReal(file.handle, value);
}

void FileRef::writeRawInt(Environment&, FileRef& file, int value, FileError::_eEnum& err) {
    err = native::writeRawInt(file.handle, value);
}

// The elements are gathered into one contiguous buffer first, since fwrite needs a plain block. An
// empty sequence ends as a success with nothing written.
void FileRef::writeBytes(Environment&, FileRef& file, const _eSeq<unsigned char>& bytes, FileError::_eEnum& err) {
    const int n = bytes.size();
    std::vector<unsigned char> buffer;
    buffer.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) buffer.push_back(bytes.rootNode()->at(i));
    err = native::writeBytes(file.handle, buffer.data(), buffer.size());
}

void FileRef::writeString(Environment&, FileRef& file, const _eSeq<wchar_t>& text, FileError::_eEnum& err) {
    // The length is passed along, so the text's end does not depend on a terminating zero.
    const std::wstring t = stdWide(text);
    err = native::writeString(file.handle, t.data(), t.size());
}

}  // namespace qzrt

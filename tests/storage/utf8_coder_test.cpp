// The storage stream's UTF-8 encoder: the runtime's encoder for every
// character UTF-8 has; a surrogate (such as the characters by which the OS
// library keeps a byte of a name that is not text) or a code beyond U+10FFFF
// has no form, and writing one fails instead of storing a stand-in.
#include <cstdio>

#include "os/OsLib.hpp"
#include "storage_fixture.hpp"

using namespace qztest;

namespace {

// What a file stream writes for the character, and its error.
std::vector<int> throughFile(wchar_t ch, int& err) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    std::vector<int> bytes;
    if (!f) return bytes;
    {
        const _eHndl<_eOutputStream> out(new _eFileOutputStream(_eHndl<FileRef>(new FileRef(f, true)),
                                                                _eHndl<Environment>(new Environment(L"/t"))));
        _eUtf8Encoder enc;
        out->writeChar(ch, enc, err);
        int flushed = 0;
        out->flush(flushed);
        EXPECT_EQ(flushed, 0);
    }
    std::rewind(f);
    for (int c; (c = std::getc(f)) != EOF;) bytes.push_back(c);
    std::fclose(f);
    return bytes;
}

}  // namespace

TEST(StreamUtf8Encoder, Boundaries) {
    struct Case {
        std::uint32_t code;
        std::vector<int> bytes;  // none: no UTF-8 form
    } cases[] = {
        {0x00, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0xD7FF, {0xED, 0x9F, 0xBF}},
        {0xD800, {}},
        {0xDCE9, {}},  // the OS library's character for the byte 0xE9
        {0xDFFF, {}},
        {0xE000, {0xEE, 0x80, 0x80}},
        {0xFFFD, {0xEF, 0xBF, 0xBD}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x110000, {}},
        {0xFFFFFFFF, {}},
    };
    for (const auto& c : cases) {
        const wchar_t ch = static_cast<wchar_t>(c.code);
        const int expectedErr = c.bytes.empty() ? FileError::otherError : 0;
        EXPECT_EQ(_eUtf8Encoder::encodable(c.code), !c.bytes.empty()) << std::hex << c.code;
        unsigned char buf[4] = {};
        const int n = _eUtf8Encoder::encode(c.code, buf);
        EXPECT_EQ(std::vector<int>(buf, buf + n), c.bytes) << std::hex << c.code;
        EXPECT_EQ(bytesOf(_eUtf8Encoder::encode(ch)), c.bytes) << std::hex << c.code;
        // The memory stream's direct path and a file stream write the same
        // bytes, and nothing at all for a character without a form.
        Memory mem;
        _eUtf8Encoder enc;
        int err = -1;
        mem.output()->writeChar(ch, enc, err);
        EXPECT_EQ(err, expectedErr) << std::hex << c.code;
        EXPECT_EQ(bytesOf(mem.bytes()), c.bytes) << std::hex << c.code;
        err = -1;
        EXPECT_EQ(throughFile(ch, err), c.bytes) << std::hex << c.code;
        EXPECT_EQ(err, expectedErr) << std::hex << c.code;
    }
}

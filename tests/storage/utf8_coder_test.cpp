// The storage stream's UTF-8 encoder: the runtime's encoder, never writing a
// surrogate or a code beyond U+10FFFF.
#include "storage_fixture.hpp"

using namespace qztest;

TEST(StreamUtf8Encoder, Boundaries) {
    struct Case {
        std::uint32_t code;
        std::vector<int> bytes;
    } cases[] = {
        {0x00, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0xD7FF, {0xED, 0x9F, 0xBF}},
        {0xD800, {0xEF, 0xBF, 0xBD}},
        {0xDFFF, {0xEF, 0xBF, 0xBD}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x110000, {0xEF, 0xBF, 0xBD}},
        {0xFFFFFFFF, {0xEF, 0xBF, 0xBD}},
    };
    for (const auto& c : cases) {
        unsigned char buf[4] = {};
        const int n = _eUtf8Encoder::encode(c.code, buf);
        EXPECT_EQ(std::vector<int>(buf, buf + n), c.bytes) << std::hex << c.code;
        // The memory stream's direct path gives the same bytes.
        Memory mem;
        _eUtf8Encoder enc;
        int err = 0;
        mem.output()->writeChar(static_cast<wchar_t>(c.code), enc, err);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(bytesOf(mem.bytes()), c.bytes) << std::hex << c.code;
    }
}

/*
 * Converts UTF-8 to compound text in two steps: the whole text is decoded to code points first,
 * then each is written as one byte. Bytes from 0xa0 up mean different characters in Latin-1 and
 * Cyrillic, so the encoder remembers the set in force and writes an escape sequence only when it
 * changes. One malformed sequence or unsupported character fails the whole conversion; no partial
 * text is returned.
 */
#include "compound_text.h"

#include <cstdint>
#include <vector>

namespace {

// The right-hand character sets compound text can switch to here, each
// with its designating escape sequence. Latin-1's is the initial one.
enum class RightHalf { Latin1, Cyrillic };
// Indexed by RightHalf, so both must keep the same order.
const char* const designate[] = {"\x1b-A", "\x1b-L"};

// The code points of the UTF-8 text; nullopt if it is not valid UTF-8.
std::optional<std::vector<std::uint32_t>> CodePoints(const std::string& utf8)
{
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6       ? 2
            : (lead >> 4) == 0xe       ? 3
            : (lead >> 3) == 0x1e      ? 4
                                       : 0;
        if (length == 0 || i + length > utf8.size())
            return std::nullopt;
        // The mask keeps the lead's payload bits, 0x1f for two bytes: D0 96 gives 0x10, then 0x10
        // << 6 | 0x16 = 0x416.
        std::uint32_t point = length == 1 ? lead : lead & (0x7fU >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next >> 6) != 0x2)
                return std::nullopt;
            point = point << 6 | (next & 0x3fU);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// The byte of ISO 8859-5's right half for the code point, or 0.
unsigned char CyrillicByte(std::uint32_t point)
{
    if (point >= 0x0410 && point <= 0x044f)
        return static_cast<unsigned char>(point - 0x0410 + 0xb0);
    // 0x040d is left out: its offset would land on 0xad, the soft hyphen's byte.
    if ((point >= 0x0401 && point <= 0x040c) || point == 0x040e || point == 0x040f)
        return static_cast<unsigned char>(point - 0x0401 + 0xa1);
    if ((point >= 0x0451 && point <= 0x045c) || point == 0x045e || point == 0x045f)
        return static_cast<unsigned char>(point - 0x0451 + 0xf1);
    switch (point) {
    case 0x00a0:
        return 0xa0;
    case 0x00ad:
        return 0xad;
    case 0x2116:
        return 0xf0;
    case 0x00a7:
        return 0xfd;
    default:
        return 0;
    }
}

}  // namespace

std::optional<std::string> CompoundText(const std::string& utf8)
{
    const auto points = CodePoints(utf8);
    if (!points)
        return std::nullopt;
    std::string text;
    RightHalf current = RightHalf::Latin1;
    const auto use = [&](RightHalf half) {
        if (half != current)
            text += designate[static_cast<int>(half)];
        current = half;
    };
    for (const std::uint32_t point : *points) {
        const unsigned char cyrillic = CyrillicByte(point);
        const bool latin1 = point >= 0xa0 && point <= 0xff;
        if (point == '\n' || point == '\t' || (point >= 0x20 && point < 0x7f)) {
            text += static_cast<char>(point);
        } else if (cyrillic && (current == RightHalf::Cyrillic || !latin1)) {
            // A character in both sets gets here only while Cyrillic is in force, which saves an
            // escape: 0xa7 is then written as 0xfd, otherwise as Latin-1's 0xa7.
            use(RightHalf::Cyrillic);
            text += static_cast<char>(cyrillic);
        } else if (latin1) {
            use(RightHalf::Latin1);
            text += static_cast<char>(point);
        } else {
            return std::nullopt;
        }
    }
    return text;
}

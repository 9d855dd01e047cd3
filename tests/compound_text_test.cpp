// The caption's encoding for WM_NAME, checked byte for byte against
// compound text's rules: ASCII as it is, the right half of Latin-1 or of
// ISO 8859-5 after the escape sequence that designates it.

#include "compound_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Encoding {
    const char* what;
    std::string utf8;
    std::optional<std::string> compound;
};

std::ostream& operator<<(std::ostream& out, const Encoding& e) { return out << e.what; }

const Encoding encodings[] = {
    {"ASCII, unchanged", "koch (1) - x", "koch (1) - x"},
    {"Cyrillic after ESC - L, ASCII between", "Фа - (Б)", "\x1b-L\xc4\xd0 - (\xb1)"},
    {"the caption", "Фрактал - дописал (Снежинка Коха)",
        "\x1b-L\xc4\xe0\xd0\xda\xe2\xd0\xdb - \xd4\xde\xdf\xd8\xe1\xd0\xdb (\xc1\xdd\xd5\xd6\xd8\xdd\xda\xd0 "
        "\xba\xde\xe5\xd0)"},
    {"Ё and ё, outside the main block", "Ёё", "\x1b-L\xa1\xf1"},
    {"Latin-1 needs no escape at first", "é", "\xe9"},
    {"back to Latin-1 after Cyrillic", "Жé", "\x1b-L\xb6\x1b-A\xe9"},
    {"a sign both sets have stays in the current one", "Ж§", "\x1b-L\xb6\xfd"},
    {"a character of neither set", "漢", std::nullopt},
    {"a lone continuation byte", "\x80", std::nullopt},
    {"a sequence cut short", "\xd0", std::nullopt},
};

class CaptionEncoding : public ::testing::TestWithParam<Encoding> {};

TEST_P(CaptionEncoding, IsCompoundText) { EXPECT_EQ(CompoundText(GetParam().utf8), GetParam().compound); }

INSTANTIATE_TEST_SUITE_P(Texts, CaptionEncoding, ::testing::ValuesIn(encodings));

}  // namespace

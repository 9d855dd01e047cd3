// What the window tells the desktop about itself, as another client reads
// it: its class, and its caption in whatever locale the program runs. Each
// case starts its own X server.

#include "hostile_client.h"
#include "hostile_run.h"
#include "locales.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using ::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest's printer finds it

// --- What the window tells the desktop ------------------------------------

class WindowClass : public ProgramOnItsOwnServer {};

TEST_F(WindowClass, IsTheDesktopEntrysStartupWmClass)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    HostileClient other(server->Name());
    EXPECT_EQ(other.WmClass(window), (std::pair<std::string, std::string>{"koch-snowflake", "koch-snowflake"}));
}

// --- The caption in every locale -----------------------------------------

struct LocaleCase {
    const char* name;
    const char* locale;
    const char* charmap;  // nullptr: a locale the C library has built in
};

class InLocale : public ::testing::TestWithParam<LocaleCase> {
protected:
    CompiledLocales locales;
};

TEST_P(InLocale, BothCaptionsAreTheWholeCaption)
{
    const LocaleCase& locale = GetParam();
    ASSERT_TRUE(locales.Compile(locale.locale, locale.charmap));
    const XServer server;
    XConnection x(server.Name());
    auto program = StartProgram({{"DISPLAY", server.Name()}, {"LOCPATH", locales.Folder()}, {"LANG", locale.locale},
        {"LC_ALL", locale.locale}});
    Window window = noWindow;
    ASSERT_NE(window = WaitForWindow(x, *program), noWindow) << "no window: " << Fate(*program);
    EXPECT_EQ(x.WmName(window), caption);
    EXPECT_EQ(x.Utf8Property(window, "_NET_WM_NAME"), caption);
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Locales, InLocale,
    ::testing::Values(LocaleCase{"C", "C", nullptr}, LocaleCase{"CUtf8", "C.UTF-8", nullptr},
        LocaleCase{"RussianUtf8", "ru_RU.UTF-8", "UTF-8"}, LocaleCase{"RussianKoi8R", "ru_RU.KOI8-R", "KOI8-R"},
        LocaleCase{"RussianCp1251", "ru_RU.CP1251", "CP1251"},
        LocaleCase{"RussianIso8859_5", "ru_RU.ISO-8859-5", "ISO-8859-5"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace

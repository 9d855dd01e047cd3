// What the window tells the desktop about itself, as another client reads
// it: its class, what a window manager reads as it takes it on, and its
// caption in whatever locale the program runs. Each case starts its own X
// server.

#include "hostile_client.h"
#include "hostile_run.h"
#include "locales.h"
#include "program_window.h"

#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

using ::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest's printer finds it

// --- What the window tells the desktop ------------------------------------

// The program started under another name: WM_CLASS's class is still the
// program's, the desktop entry's StartupWMClass, and its lines still begin
// with the program's name; the instance name is RESOURCE_NAME where it is
// set to a name, else the base name of argv[0].
struct NameCase {
    const char* name;
    const char* argv0;         // "": the executable's own path
    const char* resourceName;  // nullptr: RESOURCE_NAME unset
    const char* instance;
};

class WindowClass : public ::testing::TestWithParam<NameCase> {};

TEST_P(WindowClass, IsTheDesktopEntrysStartupWmClassWhateverTheProgramIsStartedAs)
{
    const NameCase& row = GetParam();
    const XServer server;
    XConnection x(server.Name());
    Process::Environment environment{{"DISPLAY", server.Name()}, {"RESOURCE_NAME", std::nullopt}};
    if (row.resourceName)
        environment["RESOURCE_NAME"] = row.resourceName;
    auto program = StartProgram(environment, Process::ErrorOutput::Kept, row.argv0);
    const Window window = WaitForWindow(x, *program);
    ASSERT_NE(window, noWindow) << "no window: " << Fate(*program);
    HostileClient other(server.Name());
    EXPECT_EQ(other.WmClass(window), (std::pair<std::string, std::string>{row.instance, "koch-snowflake"}));

    other.DestroyWindow(window);
    ASSERT_TRUE(program->Wait(10s)) << Fate(*program);
    EXPECT_EQ(program->Stderr(), "koch-snowflake: the window was destroyed by another X client\n");
}

INSTANTIATE_TEST_SUITE_P(Names, WindowClass,
    ::testing::Values(NameCase{"AsInstalled", "", nullptr, "koch-snowflake"},
        NameCase{"Renamed", "renamed-viewer", nullptr, "renamed-viewer"},
        NameCase{"RenamedWithAFolder", "/opt/viewers/renamed-viewer", nullptr, "renamed-viewer"},
        NameCase{"RenamedWithAResourceName", "renamed-viewer", "snowflake-resource", "snowflake-resource"},
        NameCase{"RenamedWithAnEmptyResourceName", "renamed-viewer", "", "renamed-viewer"}),
    [](const auto& test) { return std::string(test.param.name); });

// What a window manager reads of the window as it takes it on: the icon
// is named by the caption, in both encodings; the window is this process's
// on this machine, closes through the window manager and answers its
// pings, takes input and starts in the normal state; it asks to stand
// where the form is, its frame's top-left corner there, as the user's
// choice (a window manager that honours only that still places it). The
// same where one of the atoms the program interns as it opens the display
// was refused: it is interned again when it is used.
class WindowManners : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowManners, AreAWellBehavedClientsAsTheWindowManagerReadsThem)
{
    const XServer server;
    XConnection x(server.Name());
    Process::Environment environment{{"DISPLAY", server.Name()}};
    if (*GetParam())
        environment.insert({{"LD_PRELOAD", PreloadWith(REFUSED_ATOM_PATH)}, {"REFUSED_ATOM", GetParam()}});
    auto program = StartProgram(environment);
    const Window window = WaitForWindow(x, *program);
    ASSERT_NE(window, noWindow) << "no window: " << Fate(*program);
    HostileClient other(server.Name());
    HostileClient::Manners manners = other.MannersOf(window);

    EXPECT_EQ(manners.iconName, caption);
    EXPECT_EQ(manners.netIconName, caption);
    std::array<char, 256> host{};
    ASSERT_EQ(gethostname(host.data(), host.size() - 1), 0);
    EXPECT_EQ(manners.machine, host.data());
    EXPECT_EQ(manners.pid, std::vector<long>{program->Pid()});
    std::ranges::sort(manners.protocols);
    EXPECT_EQ(manners.protocols, (std::vector<std::string>{"WM_DELETE_WINDOW", "_NET_WM_PING"}));

    EXPECT_TRUE(manners.hintsFlags & InputHint);
    EXPECT_TRUE(manners.input);
    EXPECT_TRUE(manners.hintsFlags & StateHint);
    EXPECT_EQ(manners.initialState, NormalState);

    EXPECT_TRUE(manners.sizeFlags & USPosition) << "the position is not the user's";
    EXPECT_TRUE(manners.sizeFlags & PPosition) << "the position is not the program's";
    EXPECT_TRUE(manners.sizeFlags & PWinGravity);
    EXPECT_EQ(manners.gravity, NorthWestGravity) << "the position is not the frame's top-left corner";
    EXPECT_EQ(manners.x, 425);  // the form's Left and Top
    EXPECT_EQ(manners.y, 140);
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(AtomsRefused, WindowManners,
    ::testing::Values(
        "", "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PING", "_NET_WM_PID", "_NET_WM_ICON_NAME", "UTF8_STRING"),
    [](const auto& test) {
        std::string name = *test.param ? test.param : "None";
        std::erase(name, '_');
        return name;
    });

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

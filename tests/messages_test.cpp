// The program's lines in the user's language: each message, said in the C
// locale, in English and Russian ones, and in an eight-bit Cyrillic one,
// in that locale's charset, with what it quotes still escaped.

#include "harness/eventually.h"
#include "hostile_client.h"
#include "hostile_run.h"
#include "locales.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

using namespace std::chrono_literals;

namespace {

using ::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest's printer finds it

// What brings the message about.
// EmptyDisplay: DISPLAY set to nothing, which names no display either.
// IndirectRefused: an indirect context asked of a server that allows none,
// which fails with an X error the line describes.
enum class Cause { NoDisplay, EmptyDisplay, UnopenableDisplay, NoGlx, IndirectRefused, WindowDestroyed, ServerLost };

struct MessageCase {
    const char* name;
    Cause cause;
    // The line after "koch-snowflake: ", in UTF-8; "@" stands for the
    // server's display name, "#" for its GLX extension's major opcode.
    const char* english;
    const char* russian;
};

struct LocaleCase {
    const char* name;
    const char* locale;
    const char* charmap;  // nullptr: a locale the C library has built in
    bool russian;
};

// The UTF-8 text in that charset, as glibc's iconv writes it: what the
// charset lacks («», ×) transliterated.
std::string InCharset(const std::string& text, const std::string& charset)
{
    iconv_t converter = iconv_open((charset + "//TRANSLIT").c_str(), "UTF-8");
    if (reinterpret_cast<std::intptr_t>(converter) == -1)
        return "(no conversion to " + charset + ")";
    std::string input = text, output(text.size() * 4, '\0');
    char* in = input.data();
    char* out = output.data();
    std::size_t inLeft = input.size(), outLeft = output.size();
    const std::size_t converted = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1))
        return "(cannot convert to " + charset + ")";
    output.resize(output.size() - outLeft);
    return output;
}

// The GLX extension's major opcode on that server; 0 without one.
int GlxOpcode(const std::string& display)
{
    int opcode = 0, event = 0, error = 0;
    Display* connection = XOpenDisplay(display.c_str());
    if (connection && !XQueryExtension(connection, "GLX", &opcode, &event, &error))
        opcode = 0;
    if (connection)
        XCloseDisplay(connection);
    return opcode;
}

std::string WithServer(std::string text, const std::string& display, int glxOpcode)
{
    if (const auto at = text.find('@'); at != std::string::npos)
        text.replace(at, 1, display);
    if (const auto hash = text.find('#'); hash != std::string::npos)
        text.replace(hash, 1, std::to_string(glxOpcode));
    return text;
}

class Message : public ::testing::TestWithParam<std::tuple<MessageCase, LocaleCase>> {
protected:
    // Runs the program in the row's locale until the message is said;
    // returns stderr, and sets `display` to the server's name if any and
    // `glxOpcode` to its GLX extension's opcode.
    std::string Said(const Process::Environment& environment, std::string& display, int& glxOpcode);

    CompiledLocales locales;
};

std::string Message::Said(const Process::Environment& environment, std::string& display, int& glxOpcode)
{
    const Cause cause = std::get<0>(GetParam()).cause;
    if (cause == Cause::NoDisplay || cause == Cause::EmptyDisplay || cause == Cause::UnopenableDisplay) {
        Process::Environment changes = environment;
        std::optional<std::string> named = ":65001\x1b[31m";
        if (cause == Cause::NoDisplay)
            named = std::nullopt;
        else if (cause == Cause::EmptyDisplay)
            named = "";
        changes["DISPLAY"] = named;
        auto program = StartProgram(changes);
        const auto status = program->Wait(10s);
        EXPECT_TRUE(status && DescribeStatus(*status) == "exit 1") << Fate(*program);
        return program->Stderr();
    }
    XServer server(cause == Cause::NoGlx ? XServer::Glx::Off : XServer::Glx::On);
    display = server.Name();
    glxOpcode = GlxOpcode(display);
    auto x = std::make_unique<XConnection>(server.Name());
    Process::Environment changes = environment;
    changes.emplace("DISPLAY", server.Name());
    if (cause == Cause::IndirectRefused)
        changes.emplace("LIBGL_ALWAYS_INDIRECT", "1");
    auto program = StartProgram(changes);
    const Window window = WaitForWindow(*x, *program);
    if (window == noWindow) {
        ADD_FAILURE() << "no window: " << Fate(*program);
        return program->Stderr();
    }
    int expected = 1;
    if (cause == Cause::NoGlx || cause == Cause::IndirectRefused) {
        EXPECT_TRUE(Eventually([&] { return LineCount(program->Stderr()) > 0; }, 10s)) << Fate(*program);
        x->SendDeleteWindow(window);
        expected = 0;
    } else if (cause == Cause::WindowDestroyed) {
        HostileClient(server.Name()).DestroyWindow(window);
    } else {
        x.reset();  // the test's own connection would die with the server
        server.Kill();
    }
    const auto status = program->Wait(10s);
    EXPECT_TRUE(status && DescribeStatus(*status) == "exit " + std::to_string(expected)) << Fate(*program);
    return program->Stderr();
}

TEST_P(Message, IsSaidInTheLocalesLanguageAndCharset)
{
    const auto& [message, locale] = GetParam();
    ASSERT_TRUE(locales.Compile(locale.locale, locale.charmap));
    std::string display;
    int glxOpcode = 0;
    const std::string error =
        Said({{"LOCPATH", locales.Folder()}, {"LANG", locale.locale}, {"LC_ALL", locale.locale}}, display, glxOpcode);
    const std::string charset = locale.charmap ? locale.charmap : "UTF-8";
    const std::string text = WithServer(locale.russian ? message.russian : message.english, display, glxOpcode);
    EXPECT_EQ(error, "koch-snowflake: " + InCharset(text, charset) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, Message,
    ::testing::Combine(
        ::testing::Values(
            MessageCase{"NoDisplay", Cause::NoDisplay, "no X display to open the window on: DISPLAY is not set",
                "некуда вывести окно: не задана переменная DISPLAY"},
            MessageCase{"EmptyDisplay", Cause::EmptyDisplay, "no X display to open the window on: DISPLAY is not set",
                "некуда вывести окно: не задана переменная DISPLAY"},
            MessageCase{"UnopenableDisplay", Cause::UnopenableDisplay, "cannot open the X display \":65001\\x1b[31m\"",
                "не удаётся открыть X-дисплей «:65001\\x1b[31m»"},
            MessageCase{"NoGlx", Cause::NoGlx,
                "drawing is unavailable: no OpenGL context for the window: the X server has no GLX extension",
                "рисование недоступно: для окна нет контекста OpenGL: у X-сервера нет расширения GLX"},
            MessageCase{"IndirectRefused", Cause::IndirectRefused,
                "drawing is unavailable: no OpenGL context for the window: GLX could not create one: BadValue (integer "
                "parameter out of range for operation; request #.24)",
                "рисование недоступно: для окна нет контекста OpenGL: GLX не смог создать контекст: BadValue "
                "(целочисленный параметр вне допустимого для операции диапазона; запрос #.24)"},
            MessageCase{"WindowDestroyed", Cause::WindowDestroyed, "the window was destroyed by another X client",
                "окно уничтожено другим X-клиентом"},
            MessageCase{"ServerLost", Cause::ServerLost, "lost the connection to the X server @",
                "потеряно соединение с X-сервером @"}),
        ::testing::Values(LocaleCase{"C", "C", nullptr, false},
            LocaleCase{"EnglishUtf8", "en_US.UTF-8", "UTF-8", false},
            LocaleCase{"RussianUtf8", "ru_RU.UTF-8", "UTF-8", true},
            LocaleCase{"RussianKoi8R", "ru_RU.KOI8-R", "KOI8-R", true})),
    [](const auto& test) { return std::string(std::get<0>(test.param).name) + "In" + std::get<1>(test.param).name; });

// --- Which variable chooses the language ---------------------------------

// LC_ALL before LC_MESSAGES before LANG, each where it is set; the row sets
// those it names and unsets the others. Where the messages are Russian,
// LC_CTYPE is a UTF-8 one.
struct OrderCase {
    const char* name;
    Process::Environment variables;
    bool russian;
};

class MessagesLocale : public ::testing::TestWithParam<OrderCase> {
protected:
    CompiledLocales locales;
};

TEST_P(MessagesLocale, IsTakenFromTheFirstOfLcAllLcMessagesAndLangThatIsSet)
{
    const OrderCase& row = GetParam();
    ASSERT_TRUE(locales.Compile("ru_RU.UTF-8", "UTF-8"));
    Process::Environment environment{{"LOCPATH", locales.Folder()}, {"DISPLAY", std::nullopt},
        {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LC_CTYPE", std::nullopt},
        {"LANG", std::nullopt}};
    for (const auto& [variable, value] : row.variables)
        environment[variable] = value;
    auto program = StartProgram(environment);
    ASSERT_TRUE(program->Wait(10s)) << Fate(*program);
    EXPECT_EQ(program->Stderr(),
        std::string("koch-snowflake: ") +
            (row.russian ? "некуда вывести окно: не задана переменная DISPLAY"
                         : "no X display to open the window on: DISPLAY is not set") +
            "\n");
}

// The environment's locale is the messages' alone: at the first frame,
// with the first message made ready, every other category is still C.
TEST(EnvironmentsLocale, IsTakenForTheMessagesAlone)
{
    CompiledLocales locales;
    ASSERT_TRUE(locales.Compile("ru_RU.UTF-8", "UTF-8"));
    const XServer server;
    const XConnection x(server.Name());
    auto program = StartProgram({{"DISPLAY", server.Name()}, {"LOCPATH", locales.Folder()}, {"LC_ALL", "ru_RU.UTF-8"},
        {"LD_PRELOAD", PreloadWith(LOCALE_AT_SWAP_PATH)}});
    ASSERT_TRUE(Eventually([&] { return LineCount(program->Stdout()) == 12; }, 10s)) << Fate(*program);
    std::string expected;
    for (const char* category : {"LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES",
             "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
        expected += std::string(category) + "=" + (category == std::string("LC_MESSAGES") ? "ru_RU.UTF-8" : "C") + "\n";
    EXPECT_EQ(program->Stdout(), expected);
    EXPECT_EQ(program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Variables, MessagesLocale,
    ::testing::Values(OrderCase{"LangAlone", {{"LANG", "ru_RU.UTF-8"}}, true},
        OrderCase{"LcAllOverLang", {{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "C"}}, false},
        OrderCase{
            "LcMessagesOverLang", {{"LC_MESSAGES", "ru_RU.UTF-8"}, {"LC_CTYPE", "ru_RU.UTF-8"}, {"LANG", "C"}}, true},
        OrderCase{"CLcMessagesOverLang", {{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "C"}}, false},
        OrderCase{"LcAllOverLcMessages", {{"LC_ALL", "ru_RU.UTF-8"}, {"LC_MESSAGES", "C"}}, true},
        OrderCase{
            "CLcAllOverTheOthers", {{"LC_ALL", "C"}, {"LC_MESSAGES", "ru_RU.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace

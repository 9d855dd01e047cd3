// The Windows installer under Wine, for the current user and for all users:
// a silent install puts the executable of the prefix's width, the texts and
// the uninstaller in one folder and one shortcut on the Start menu, and
// nothing else; writes one Add/Remove Programs entry, in the native registry
// view, whose fields describe what was installed; the shortcut starts the
// program; and the silent uninstall leaves the prefix's files and registry as
// they were. The prefix's width is WINEARCH's.

#include "harness/eventually.h"
#include "harness/wine.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// One prefix for the whole run: making one takes seconds. Each test waits
// for its server to end before the next starts.
WinePrefix* prefix = nullptr;

class RunPrefix : public ::testing::Environment {
public:
    void SetUp() override { prefix = new WinePrefix(); }
    void TearDown() override
    {
        delete prefix;
        prefix = nullptr;
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new RunPrefix);

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

fs::path DriveC() { return fs::path(prefix->Path()) / "drive_c"; }

// The files and folders of drive C, relative to it, folders with a trailing
// slash; not Windows' own folder nor the temporary ones, which Wine and the
// installer's own stub use for themselves. Links are not followed.
std::set<std::string> Files()
{
    std::set<std::string> files;
    for (auto entry = fs::recursive_directory_iterator(DriveC()); entry != fs::recursive_directory_iterator();
         ++entry) {
        const std::string path = entry->path().lexically_relative(DriveC()).generic_string();
        if (path == "windows" || entry->path().filename() == "Temp") {
            entry.disable_recursion_pending();
            continue;
        }
        files.insert(entry->is_directory() && !entry->is_symlink() ? path + "/" : path);
    }
    return files;
}

// What the first set holds and the second does not.
std::set<std::string> Difference(const std::set<std::string>& first, const std::set<std::string>& second)
{
    std::set<std::string> difference;
    std::set_difference(
        first.begin(), first.end(), second.begin(), second.end(), std::inserter(difference, difference.begin()));
    return difference;
}

// A path of the prefix's drive C as Windows writes it (C:\a\b) on this side.
fs::path OnDriveC(const std::string& windowsPath)
{
    if (windowsPath.size() < 3 || std::tolower(static_cast<unsigned char>(windowsPath[0])) != 'c' ||
        windowsPath.substr(1, 2) != ":\\")
        return {};
    std::string rest = windowsPath.substr(3);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return DriveC() / rest;
}

// The folder drive_c/users/<user> of the one user of the prefix.
std::string UserFolder()
{
    for (const auto& entry : fs::directory_iterator(DriveC() / "users"))
        if (entry.is_directory() && entry.path().filename() != "Public")
            return "users/" + entry.path().filename().string();
    return {};
}

// The values of a key in one of Wine's registry files (user.reg is
// HKEY_CURRENT_USER, system.reg HKEY_LOCAL_MACHINE), with the key named as
// the file names it (backslashes doubled): strings unescaped, DWORDs as
// "dword:" and their hexadecimal digits. Empty if the key is not there.
std::map<std::string, std::string> RegistryKey(const std::string& file, const std::string& key)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(ReadFile(fs::path(prefix->Path()) / file));
    std::string line;
    bool inKey = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') {
            inKey = line.compare(0, key.size() + 2, "[" + key + "]") == 0;
            continue;
        }
        if (!inKey || line.empty() || line[0] != '"')
            continue;
        const auto equals = line.find("\"=");
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(1, equals - 1);
        std::string raw = line.substr(equals + 2), value;
        if (!raw.empty() && raw.front() == '"' && raw.back() == '"') {
            raw = raw.substr(1, raw.size() - 2);
            for (std::size_t i = 0; i < raw.size(); ++i)
                value += raw[i] == '\\' && i + 1 < raw.size() ? raw[++i] : raw[i];
        } else {
            value = raw;
        }
        values[name] = value;
    }
    return values;
}

// How many keys of both registry files name the program.
int KeysNamingTheProgram()
{
    int count = 0;
    for (const char* file : {"user.reg", "system.reg"}) {
        std::istringstream lines(Lower(ReadFile(fs::path(prefix->Path()) / file)));
        std::string line;
        while (std::getline(lines, line))
            count += line.rfind('[', 0) == 0 && line.find("koch") != std::string::npos;
    }
    return count;
}

// The lines of both registry files that mention the program, with the key
// each is in.
std::string RegistryMentionsOfTheProgram()
{
    std::string mentions;
    for (const char* file : {"user.reg", "system.reg"}) {
        std::istringstream lines(ReadFile(fs::path(prefix->Path()) / file));
        std::string line, key;
        while (std::getline(lines, line)) {
            if (line.rfind('[', 0) == 0)
                key = line;
            if (Lower(line).find("koch") != std::string::npos)
                mentions += std::string(file) + ": " + key + (line == key ? "" : " " + line) + "\n";
        }
    }
    return mentions;
}

// The machine field of a PE executable's header: 0x8664 for x86-64, 0x14c
// for i386; 0 if it is none.
unsigned PeMachine(const fs::path& path)
{
    const std::string bytes = ReadFile(path);
    const auto at = [&](std::size_t offset, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
        return value;
    };
    if (bytes.size() < 0x40 || bytes.compare(0, 2, "MZ") != 0)
        return 0;
    const std::uint32_t header = at(0x3c, 4);
    if (bytes.size() < header + 6 || bytes.compare(header, 4, std::string("PE\0\0", 4)) != 0)
        return 0;
    return at(header + 4, 2);
}

// The text as Windows editors expect it: every line break CRLF.
std::string WithCrlf(const std::string& text)
{
    std::string converted;
    for (char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

// Runs wine with these arguments in the prefix and waits for it and then
// for the prefix's server, so that whatever it started has ended and the
// registry is written out. The status, or nullopt if it outlasted its time.
std::optional<std::string> RunWine(const std::vector<std::string>& arguments, const std::string& display = "")
{
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process wine(WinePrefix::Command(argv), prefix->Environment(display));
    const auto status = wine.Wait(120s);
    if (!status) {
        wine.Kill();
        return std::nullopt;
    }
    if (!prefix->WaitForServer(120s))
        return std::nullopt;
    return DescribeStatus(*status);
}

// The process of the prefix whose command line names this executable.
pid_t FindProgram(const std::string& executable)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string commandLine = ReadFile(entry.path() / "cmdline");
        const std::string environment = ReadFile(entry.path() / "environ");
        if (Lower(commandLine).find(Lower(executable)) != std::string::npos &&
            environment.find(std::string("WINEPREFIX=") + prefix->Path() + '\0') != std::string::npos)
            return std::stoi(name);
    }
    return 0;
}

struct Installation {
    const char* name;
    bool allUsers;
};

void PrintTo(const Installation& installation, std::ostream* out)
{
    *out << installation.name << (installation.allUsers ? " (/AllUsers)" : "");
}

class Installer : public ::testing::TestWithParam<Installation> {
protected:
    void SetUp() override
    {
        ASSERT_NE(prefix, nullptr);
        ASSERT_NE(Variable("WINDOWS_INSTALLER"), "") << "WINDOWS_INSTALLER names no installer";
        ASSERT_EQ(RegistryMentionsOfTheProgram(), "") << "the prefix knows the program before the install";
    }

    bool allUsers() const { return GetParam().allUsers; }

    // Where the installer puts the program, and its shortcut, relative to
    // drive C.
    std::string Folder() const
    {
        return allUsers() ? "Program Files/Koch snowflake" : UserFolder() + "/AppData/Local/Programs/Koch snowflake";
    }
    std::string Shortcut() const
    {
        return (allUsers() ? std::string("ProgramData") : UserFolder() + "/AppData/Roaming") +
            "/Microsoft/Windows/Start Menu/Programs/Koch snowflake.lnk";
    }

    // The entry's registry file and key: HKLM or HKCU, the native view.
    const char* RegistryFile() const { return allUsers() ? "system.reg" : "user.reg"; }
    static constexpr const char* entry = R"(Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\koch-snowflake)";

    // The executable's machine the prefix's width takes.
    static unsigned NativeMachine() { return Variable("WINEARCH") == "win32" ? 0x14c : 0x8664; }
};

TEST_P(Installer, InstallsSilentlyStartsFromTheStartMenuAndUninstallsWithoutATrace)
{
    const std::set<std::string> before = Files();
    std::vector<std::string> arguments{Variable("WINDOWS_INSTALLER"), "/S"};
    if (allUsers())
        arguments.emplace_back("/AllUsers");
    ASSERT_EQ(RunWine(arguments), "exit 0");

    // The files it added: the folder's four and the shortcut, with the
    // folders they make.
    const std::set<std::string> installed = Files();
    std::set<std::string> expected;
    for (const std::string& file : {Folder() + "/koch-snowflake.exe", Folder() + "/LICENSE.txt",
             Folder() + "/README.txt", Folder() + "/uninstall.exe", Shortcut()}) {
        expected.insert(file);
        for (fs::path folder = fs::path(file).parent_path(); !folder.empty(); folder = folder.parent_path())
            if (!before.contains(folder.generic_string() + "/"))
                expected.insert(folder.generic_string() + "/");
    }
    EXPECT_EQ(Difference(installed, before), expected);
    EXPECT_EQ(Difference(before, installed), std::set<std::string>{}) << "the installer removed these";
    const fs::path folder = DriveC() / Folder();
    EXPECT_EQ(PeMachine(folder / "koch-snowflake.exe"), NativeMachine()) << "not the executable of the prefix's width";
    EXPECT_EQ(ReadFile(folder / "LICENSE.txt"), WithCrlf(ReadFile(PROJECT_SOURCE_DIR "/LICENSE")));

    // One entry, in the native view, describing what is installed.
    EXPECT_EQ(KeysNamingTheProgram(), 1);
    auto values = RegistryKey(RegistryFile(), entry);
    ASSERT_FALSE(values.empty()) << "no " << entry << " in " << RegistryFile();
    EXPECT_EQ(values["DisplayName"], "Koch snowflake");
    EXPECT_EQ(values["DisplayVersion"], Variable("PROGRAM_VERSION"));
    EXPECT_EQ(values["Publisher"], "Koch snowflake developers");
    const std::string location = values["InstallLocation"];
    EXPECT_EQ(OnDriveC(location), folder) << location;
    EXPECT_EQ(values["DisplayIcon"], location + "\\koch-snowflake.exe");
    const std::string uninstall = "\"" + location + "\\uninstall.exe\"" + (allUsers() ? " /AllUsers" : "");
    EXPECT_EQ(values["UninstallString"], uninstall);
    EXPECT_EQ(values["QuietUninstallString"], uninstall + " /S");
    std::uintmax_t bytes = 0;
    for (const auto& file : fs::directory_iterator(folder))
        bytes += file.file_size();
    ASSERT_EQ(values["EstimatedSize"].rfind("dword:", 0), 0u) << values["EstimatedSize"];
    const long kibibytes = std::stol(values["EstimatedSize"].substr(6), nullptr, 16);
    EXPECT_LE(std::abs(kibibytes - static_cast<long>(bytes / 1024)), 4) << "for " << bytes << " bytes installed";

    // The shortcut starts the program: its caption, its frame.
    {
        XServer server;
        WindowManager windowManager(server);
        XConnection x(server.Name());
        Process start(WinePrefix::Command({"wine", "start", "/unix", (DriveC() / Shortcut()).string()}),
            prefix->Environment(server.Name()));
        pid_t program = 0;
        ASSERT_TRUE(Eventually([&] { return (program = FindProgram("koch-snowflake.exe")) != 0; }, 30s))
            << "the shortcut started no program";
        const Window window = x.WaitForWindowOf(program, 30s);
        ASSERT_NE(window, noWindow) << "the program showed no window";
        EXPECT_EQ(x.WmName(window), caption);
        ClientWindow client;
        ASSERT_TRUE(
            Eventually([&] { return (client = FindClientWindow(server.Name(), window)).window != noWindow; }, 10s));
        Image frame;
        EXPECT_TRUE(WaitForAFrame(x, client.window, frame));
        x.CloseThroughWindowManager(window);
        EXPECT_TRUE(prefix->WaitForServer(30s)) << "the program did not end after its window was closed";
        start.Wait(10s);
    }

    // The uninstaller, as Add/Remove Programs runs it quietly.
    std::vector<std::string> quiet{location + "\\uninstall.exe", "/S"};
    if (allUsers())
        quiet.emplace_back("/AllUsers");
    ASSERT_EQ(RunWine(quiet), "exit 0");
    const std::set<std::string> after = Files();
    EXPECT_EQ(Difference(after, before), std::set<std::string>{}) << "the uninstaller left these";
    EXPECT_EQ(Difference(before, after), std::set<std::string>{}) << "the uninstaller removed these";
    EXPECT_EQ(RegistryMentionsOfTheProgram(), "") << "the program's keys or values are left in the registry";
}

INSTANTIATE_TEST_SUITE_P(Wine, Installer,
    ::testing::Values(Installation{"ForTheUser", false}, Installation{"ForAllUsers", true}),
    [](const ::testing::TestParamInfo<Installation>& param) { return param.param.name; });

// The installer asks for no elevation: Windows starts it with the user's
// own rights, and only /AllUsers needs an administrator's.
TEST(InstallerManifest, RunsAsInvoker)
{
    Process wrestool({"wrestool", "-x", "--raw", "-t", "24", Variable("WINDOWS_INSTALLER")});
    const auto status = wrestool.Wait(30s);
    ASSERT_TRUE(status);
    ASSERT_EQ(DescribeStatus(*status), "exit 0") << wrestool.Stderr();
    const std::string manifest = wrestool.Stdout();
    EXPECT_NE(manifest.find(R"(requestedExecutionLevel level="asInvoker")"), std::string::npos) << manifest;
}

}  // namespace

// The docs against the tree: every path the README, CONTRIBUTING and the
// pages in docs/ name in backticks exists, every `file:Name` names a file
// that holds that name, and every relative link leads to a file, and to a
// heading of it where it names one. A path may be given from the top of
// the tree or by its last components (`x11/frame.cpp`, `frame.cpp`), as the
// docs name them; a `*` stands for any part of one component. Code blocks
// are not read: they hold commands, not names.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The files and folders of a source tree, by their paths from its top; the
// builds kept in it and git's own folder left out.
struct Tree {
    fs::path top;
    std::set<std::string> files, folders;
};

Tree ReadTree(const fs::path& top)
{
    Tree tree{top, {}, {}};
    const auto options = fs::directory_options::skip_permission_denied;
    for (auto it = fs::recursive_directory_iterator(top, options); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        const bool isFolder = it->is_directory();
        if (isFolder &&
            ((it.depth() == 0 && (name.starts_with("build") || name == ".git")) ||
                fs::exists(it->path() / "CMakeCache.txt"))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string path = fs::relative(it->path(), top).generic_string();
        (isFolder ? tree.folders : tree.files).insert(path);
    }
    return tree;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream const in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A path as a pattern over the tree's paths: the whole path or its last
// components, `*` any characters within one component.
std::regex PathPattern(const std::string& path)
{
    std::string pattern = "(.*/)?";
    for (const char c : path) {
        if (c == '*')
            pattern += "[^/]*";
        else if (std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-')
            pattern += c;
        else
            pattern += std::string("\\") + c;
    }
    return std::regex(pattern);
}

// The tree's files (or folders) that the path names.
std::vector<std::string> Matches(const std::set<std::string>& paths, const std::string& path)
{
    const std::regex pattern = PathPattern(path);
    std::vector<std::string> found;
    std::ranges::copy_if(
        paths, std::back_inserter(found), [&](const std::string& p) { return std::regex_match(p, pattern); });
    return found;
}

// Whether the text holds the name as a whole word.
bool HoldsWord(const std::string& text, const std::string& word)
{
    const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isWordChar(text[at - 1]);
        const std::size_t end = at + word.size();
        if (startsWord && (end == text.size() || !isWordChar(text[end])))
            return true;
    }
    return false;
}

// The extensions of the files the docs name as the tree's; others (.deb,
// .exe, .mo, ...) are what the build makes.
const std::set<std::string> sourceExtensions = {"c", "cpp", "h", "sh", "cmake", "md", "in", "nsi", "rc", "po", "pot",
    "json", "xml", "svg", "png", "supp", "desktop", "txt"};

// Names the docs give to what is not in the tree by design: the user's own
// presets file and what the build makes.
const std::set<std::string> notInTheTree = {
    "CMakeUserPresets.json", "host-icons/", "README.txt", "README.ru.txt", "LICENSE.txt"};

// The folders of the installed tree, which the docs name as installed.
const std::set<std::string> installedFolders = {"bin", "share", "locale"};

std::string Extension(const std::string& path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
}

// Whether a component is a placeholder the reader fills in: LL, NAME, FOLDER.
bool HasPlaceholder(const std::string& path)
{
    static const std::regex placeholder("(^|[/._-])(LL|NAME|FOLDER|OTHER)([/._-]|$)");
    return std::regex_search(path, placeholder);
}

// The anchors of a page's headings, as they are made from the heading's
// words: lower case, without punctuation, spaces as hyphens; a second
// heading of the same words gets -1, a third -2.
std::set<std::string> Anchors(const std::string& page)
{
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    std::istringstream lines(page);
    bool inBlock = false;
    static const std::regex heading("^#{1,6}[ \t]+(.*?)[ \t#]*$");
    static const std::regex linkTarget(R"(\]\([^)]*\))");
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("```") || line.starts_with("~~~"))
            inBlock = !inBlock;
        std::smatch m;
        if (inBlock || !std::regex_match(line, m, heading))
            continue;
        const std::string words = std::regex_replace(m[1].str(), linkTarget, "]");
        std::string anchor;
        for (const char c : words) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x80 || std::isalnum(u) || c == '-' || c == '_')
                anchor += static_cast<char>(std::tolower(u));
            else if (c == ' ')
                anchor += '-';
        }
        const int n = seen[anchor]++;
        anchors.insert(n == 0 ? anchor : anchor + "-" + std::to_string(n));
    }
    return anchors;
}

// One reference a page makes, and where.
struct Reference {
    int line;
    std::string text;
};

// The page without its code blocks (their lines left empty, so that line
// numbers hold), its code spans, and its link targets outside them.
struct ReadPage {
    std::vector<Reference> spans, links;
};

ReadPage Read(const std::string& page)
{
    std::string prose;
    {
        std::istringstream lines(page);
        bool inBlock = false;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t start = line.find_first_not_of(' ');
            const bool fence = start != std::string::npos &&
                (line.compare(start, 3, "```") == 0 || line.compare(start, 3, "~~~") == 0);
            if (fence)
                inBlock = !inBlock;
            prose += (fence || inBlock ? "" : line) + "\n";
        }
    }
    const auto lineAt = [&](std::size_t at) {
        return 1 + static_cast<int>(std::count(prose.begin(), prose.begin() + static_cast<long>(at), '\n'));
    };
    ReadPage read;
    std::string outside;  // the prose with its code spans blanked
    for (std::size_t at = 0; at < prose.size();) {
        if (prose[at] != '`') {
            outside += prose[at++];
            continue;
        }
        const std::size_t run = prose.find_first_not_of('`', at) - at;
        const std::string fence(run, '`');
        std::size_t close = prose.find(fence, at + run);
        while (close != std::string::npos && close + run < prose.size() && prose[close + run] == '`')
            close = prose.find(fence, prose.find_first_not_of('`', close));
        if (close == std::string::npos) {
            outside += fence;
            at += run;
            continue;
        }
        std::string span = prose.substr(at + run, close - at - run);
        std::ranges::replace(span, '\n', ' ');
        const std::size_t first = span.find_first_not_of(' '), last = span.find_last_not_of(' ');
        if (first != std::string::npos)
            read.spans.push_back({lineAt(at), span.substr(first, last - first + 1)});
        for (std::size_t i = at; i < close + run; ++i)
            outside += prose[i] == '\n' ? '\n' : ' ';
        at = close + run;
    }
    static const std::regex link(R"re(\]\(([^)\s]+)(\s+"[^"]*")?\))re");
    for (auto it = std::sregex_iterator(outside.begin(), outside.end(), link); it != std::sregex_iterator(); ++it)
        read.links.push_back({lineAt(static_cast<std::size_t>(it->position(1))), (*it)[1].str()});
    return read;
}

// What is stale in one page of the tree (given by its path from the top):
// one line for each name or link that does not hold.
std::vector<std::string> StaleReferences(const Tree& tree, const std::string& pagePath)
{
    const std::string page = ReadFile(tree.top / pagePath);
    const ReadPage read = Read(page);
    std::vector<std::string> stale;
    const auto report = [&](const Reference& r, const std::string& why) {
        stale.push_back(pagePath + ":" + std::to_string(r.line) + ": " + r.text + ": " + why);
    };

    static const std::regex fileAndName("([A-Za-z0-9_./*-]+\\.[A-Za-z0-9]+):([A-Za-z_~][A-Za-z0-9_:~]*)");
    static const std::regex fileAndLines("([A-Za-z0-9_./*-]+\\.[A-Za-z0-9]+):([0-9]+)(-([0-9]+))?");
    for (const Reference& span : read.spans) {
        std::string text = span.text;
        if (text.starts_with("./"))
            text.erase(0, 2);
        if (text.find_first_of(" \t\"'$%=\\{}<>()") != std::string::npos || text.empty() || text[0] == '/' ||
            text[0] == '-' || text.starts_with("..") || HasPlaceholder(text) || notInTheTree.contains(text))
            continue;
        std::smatch m;
        if (std::regex_match(text, m, fileAndName) || std::regex_match(text, m, fileAndLines)) {
            const std::string file = m[1].str(), name = m[2].str();
            if (!sourceExtensions.contains(Extension(file)))
                continue;
            const std::vector<std::string> files = Matches(tree.files, file);
            if (files.empty()) {
                report(span, "no such file");
                continue;
            }
            const bool holds = std::ranges::any_of(files, [&](const std::string& f) {
                const std::string source = ReadFile(tree.top / f);
                if (std::isdigit(static_cast<unsigned char>(name[0]))) {
                    const long lines = std::count(source.begin(), source.end(), '\n');
                    return std::stol(m[4].matched ? m[4].str() : name) <= lines;
                }
                // A member is looked for as its class's name and its own.
                std::size_t from = 0;
                for (std::size_t colons; (colons = name.find("::", from)) != std::string::npos; from = colons + 2)
                    if (!HoldsWord(source, name.substr(from, colons - from)))
                        return false;
                return HoldsWord(source, name.substr(from));
            });
            if (!holds)
                report(span,
                    std::isdigit(static_cast<unsigned char>(name[0])) ? "the file is shorter"
                                                                      : "not found in the file");
            continue;
        }
        if (text.find(':') != std::string::npos)
            continue;
        const bool folder = text.back() == '/';
        const std::string path = folder ? text.substr(0, text.size() - 1) : text;
        const std::string top = path.substr(0, path.find('/'));
        const bool topLevel =
            path.find('/') != std::string::npos && (tree.folders.contains(top) || tree.files.contains(top));
        if (top.starts_with("build") || installedFolders.contains(top) ||
            !(folder || topLevel || sourceExtensions.contains(Extension(path))))
            continue;
        const bool found = !Matches(tree.files, path).empty() || !Matches(tree.folders, path).empty();
        if (!found || (folder && Matches(tree.folders, path).empty()))
            report(span, folder ? "no such folder" : "no such file");
    }

    const fs::path pageFolder = fs::path(pagePath).parent_path();
    for (const Reference& link : read.links) {
        const std::string& target = link.text;
        if (target.find("://") != std::string::npos || target.starts_with("mailto:"))
            continue;
        const std::size_t hash = target.find('#');
        const std::string file = target.substr(0, hash);
        const std::string linked = file.empty() ? pagePath : (pageFolder / file).lexically_normal().generic_string();
        if (!tree.files.contains(linked) && !tree.folders.contains(linked)) {
            report(link, "links to no file");
            continue;
        }
        if (hash != std::string::npos && !Anchors(ReadFile(tree.top / linked)).contains(target.substr(hash + 1)))
            report(link, "no such heading in " + linked);
    }
    return stale;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The project's own docs.
std::vector<std::string> ProjectPages()
{
    std::vector<std::string> pages = {"README.md", "CONTRIBUTING.md"};
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "docs"))
        if (entry.path().extension() == ".md")
            pages.push_back("docs/" + entry.path().filename().string());
    std::sort(pages.begin() + 2, pages.end());
    return pages;
}

class Docs : public testing::TestWithParam<std::string> {};

TEST_P(Docs, NameOnlyWhatIsThere)
{
    static const Tree tree = ReadTree(SOURCE_DIR);
    const std::vector<std::string> stale = StaleReferences(tree, GetParam());
    EXPECT_TRUE(stale.empty()) << Joined(stale);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Docs, testing::ValuesIn(ProjectPages()), [](const testing::TestParamInfo<std::string>& page) {
        std::string name = page.param;
        const auto notAlphanumeric = [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); };
        std::ranges::replace_if(name, notAlphanumeric, '_');
        return name;
    });

// The check itself, on a small tree of its own: each page names one thing,
// and either it holds or the check reports that very name.
struct Case {
    const char* name;
    const char* page;
    const char* stale;  // the name reported, or nullptr where none is
    int line = 3;       // the line it is reported on
};

class DocsCheck : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        top_ = fs::temp_directory_path() / ("docs-check-" + std::to_string(getpid()));
        fs::create_directories(top_ / "src/x11");
        fs::create_directories(top_ / "docs");
        fs::create_directories(top_ / "build/src");
        std::ofstream(top_ / "src/x11/frame.cpp") << "void TakeFrame() {}\nstruct TForm { void Show(); };\n";
        std::ofstream(top_ / "build/src/made.cpp") << "\n";
        std::ofstream(top_ / "docs/other.md") << "# Its Frame, and the Rest\n\n## Twice\n\n## Twice\n";
    }
    void TearDown() override { fs::remove_all(top_); }

    fs::path top_;
};

TEST_P(DocsCheck, ReportsWhatIsNotThere)
{
    std::ofstream(top_ / "docs/page.md") << "# Own heading\n\n" << GetParam().page << "\n";
    const std::vector<std::string> stale = StaleReferences(ReadTree(top_), "docs/page.md");
    if (!GetParam().stale) {
        EXPECT_TRUE(stale.empty()) << Joined(stale);
        return;
    }
    ASSERT_EQ(stale.size(), 1U) << Joined(stale);
    EXPECT_NE(stale.front().find(std::string(": ") + GetParam().stale + ": "), std::string::npos) << stale.front();
    EXPECT_EQ(stale.front().rfind("docs/page.md:" + std::to_string(GetParam().line) + ": ", 0), 0U) << stale.front();
}

INSTANTIATE_TEST_SUITE_P(Names, DocsCheck,
    testing::Values(Case{"PathFromTheTop", "See `src/x11/frame.cpp`.", nullptr},
        Case{"StalePathFromTheTop", "See `src/x11/gone.cpp`.", "src/x11/gone.cpp"},
        Case{"LastComponents", "See `x11/frame.cpp` and `frame.cpp`.", nullptr},
        Case{"StaleLastComponent", "See `frames.cpp`.", "frames.cpp"},
        Case{"WrongFolder", "See `win32/frame.cpp`.", "win32/frame.cpp"},
        Case{"Pattern", "See `src/x11/*.cpp`.", nullptr}, Case{"StalePattern", "See `src/x11/*.h`.", "src/x11/*.h"},
        Case{"Folder", "See `src/x11/`.", nullptr}, Case{"StaleFolder", "See `src/win32/`.", "src/win32/"},
        Case{"FileNamedAsAFolder", "See `src/x11/frame.cpp/`.", "src/x11/frame.cpp/"},
        Case{"WhatTheBuildMakes", "See `build/src/made.cpp` and `koch-snowflake.deb`.", nullptr},
        Case{"Function", "See `frame.cpp:TakeFrame`.", nullptr},
        Case{"StaleFunction", "See `frame.cpp:TakeFrames`.", "frame.cpp:TakeFrames"},
        Case{"Member", "See `frame.cpp:TForm::Show`.", nullptr},
        Case{"StaleMember", "See `frame.cpp:TForm::Hide`.", "frame.cpp:TForm::Hide"},
        Case{"FunctionOfAStaleFile", "See `window.cpp:TakeFrame`.", "window.cpp:TakeFrame"},
        Case{"Lines", "See `frame.cpp:1-2`.", nullptr},
        Case{"LinesBeyondTheEnd", "See `frame.cpp:2-3`.", "frame.cpp:2-3"},
        Case{"AfterASpanOverTwoLines", "See `a\ncommand` in `gone.cpp`.", "gone.cpp", 4},
        Case{"CodeBlock", "```sh\ncat src/x11/gone.cpp `gone.cpp`\n```", nullptr},
        Case{"Link", "See [it](other.md).", nullptr}, Case{"StaleLink", "See [it](gone.md).", "gone.md"},
        Case{"LinkUp", "See [it](../src/x11/frame.cpp).", nullptr},
        Case{"Anchor", "See [it](other.md#its-frame-and-the-rest).", nullptr},
        Case{"SecondAnchorOfTheSameWords", "See [it](other.md#twice-1).", nullptr},
        Case{"StaleAnchor", "See [it](other.md#its-frame).", "other.md#its-frame"},
        Case{"OwnAnchor", "See [it](#own-heading).", nullptr},
        Case{"StaleOwnAnchor", "See [it](#other-heading).", "#other-heading"},
        Case{"LinkInACodeSpan", "See `[it](gone.md)`.", nullptr},
        Case{"WebLink", "See [it](https://example.org/gone.md).", nullptr}),
    [](const testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace

// Locales compiled by localedef into a folder of the test's own, which the
// program is pointed at with LOCPATH: the tests need none of the machine's
// locales.
#pragma once

#include <gtest/gtest.h>

#include <string>

class CompiledLocales {
public:
    CompiledLocales();
    ~CompiledLocales();
    CompiledLocales(const CompiledLocales&) = delete;
    CompiledLocales& operator=(const CompiledLocales&) = delete;

    // Compiles the locale named "ll_CC.CHARSET" from ll_CC's source and
    // that charmap; a locale the C library has built in (charmap nullptr)
    // needs nothing.
    ::testing::AssertionResult Compile(const std::string& locale, const char* charmap);

    // The folder, for LOCPATH.
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

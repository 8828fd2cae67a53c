#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

// A fresh folder per test for language files the test writes.
class TLangTestFolder {
public:
    TLangTestFolder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        FPath = std::filesystem::temp_directory_path() /
                ("vellcrest-lang-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TLangTestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TLangTestFolder(const TLangTestFolder&) = delete;
    TLangTestFolder& operator=(const TLangTestFolder&) = delete;

    [[nodiscard]] std::string Path() const { return FPath.string() + "/"; }

    // Writes a file of exactly these bytes and returns its path.
    std::string Write(const std::string& Name, std::string_view Bytes) const {
        const auto path = FPath / Name;
        std::ofstream(path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        return path.string();
    }

    // A language file with a header and the given body (sections and entries).
    std::string WriteLanguage(const std::string& Name, const std::string& Id, const std::string& LanguageName,
                              const std::string& Body = "") const {
        return Write(Name, "[!Global]\n!LanguageID=" + Id + "\n!LanguageName=" + LanguageName + "\n" + Body);
    }

private:
    std::filesystem::path FPath;
};

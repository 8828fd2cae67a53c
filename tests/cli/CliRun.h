#pragma once

// vellcrest-cli run as a user runs it from a shell, and what it wrote: shared by the CLI tests.
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

inline std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `Environment 'vellcrest-cli' Arguments` through the shell; its output and errors go to Name.out
// and Name.err in Folder, so runs at the same time need different names.
inline TRun RunCli(const std::filesystem::path& Folder, const std::string& Environment,
                   const std::string& Arguments, const std::string& Name = "run") {
    const auto out = Folder / (Name + ".out"), err = Folder / (Name + ".err");
    const std::string command =
        Environment + " '" CLI_PATH "' " + Arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

// Each line of Text parsed as one JSON object; a line that is not one fails the test.
inline std::vector<QJsonObject> JsonLines(const std::string& Text) {
    std::vector<QJsonObject> objects;
    std::istringstream lines(Text);
    for (std::string line; std::getline(lines, line);) {
        QJsonParseError error{};
        const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << ": " << line;
        EXPECT_TRUE(document.isObject()) << line;
        objects.push_back(document.object());
    }
    return objects;
}

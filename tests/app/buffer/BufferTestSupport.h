#pragma once

#include "THexEditorCoreEx.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A folder of its own for each test, removed afterwards.
class TTempFolder {
public:
    TTempFolder() {
        static std::atomic<int> counter{0};
        Path_ = std::filesystem::temp_directory_path() /
                ("vellcrest-buffer-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(Path_);
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path_, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    [[nodiscard]] std::string File(const std::string& Name) const { return (Path_ / Name).string(); }

private:
    std::filesystem::path Path_;
};

inline void WriteFileBytes(const std::string& Name, const std::string& Bytes) {
    std::ofstream out(Name, std::ios::binary);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

inline std::string ReadFileBytes(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An editor holding Size bytes of Fill, unmodified, as the program has it after choosing a chip.
inline std::unique_ptr<THexEditorCoreEx> MakeBuffer(int Size, uint8_t Fill = 0xFF) {
    auto editor = std::make_unique<THexEditorCoreEx>();
    editor->SetGrowthFillByte(Fill);
    editor->SetDataLength(Size);
    editor->SetDataModified(false);
    return editor;
}

inline std::vector<uint8_t> Bytes(const THexEditorCore& Editor) {
    return {Editor.Data(), Editor.Data() + Editor.DataLength()};
}

#include "BufferFiles.h"

#include "BufferFileName.h"
#include "EBufferFileError.h"
#include "IntelHexWriter.h"
#include "SRecordWriter.h"
#include "TIntelHexReader.h"
#include "TSRecordReader.h"

#include "EHexEditor.h"
#include "FormatText.h"
#include "THexEditorCoreEx.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr size_t ReadPiece = 1024 * 1024;

struct TFileCloser {
    void operator()(std::FILE* File) const { std::fclose(File); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

std::string SystemError(int Error) {
    return std::strerror(Error);
}

TFile OpenForReading(const std::string& FileName) {
    TFile file(std::fopen(FileName.c_str(), "rb"));
    if (!file)
        throw EBufferFileError("Cannot open file \"" + FileName + "\". " + SystemError(errno));
    struct stat info {};
    if (fstat(fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode))
        throw EBufferFileError("Cannot open file \"" + FileName + "\". " + SystemError(EISDIR));
    return file;
}

[[noreturn]] void ReadFailed(const std::string& FileName, int Error) {
    throw EBufferFileError("Cannot read file \"" + FileName + "\". " + SystemError(Error));
}

// Reads up to Limit bytes; tells whether the file holds more.
std::vector<uint8_t> ReadFront(std::FILE* File, const std::string& FileName, size_t Limit, bool& Longer) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < Limit) {
        const size_t want = std::min(ReadPiece, Limit - bytes.size());
        const size_t at = bytes.size();
        bytes.resize(at + want);
        const size_t got = std::fread(bytes.data() + at, 1, want, File);
        bytes.resize(at + got);
        if (got < want) {
            if (std::ferror(File))
                ReadFailed(FileName, errno);
            Longer = false;
            return bytes;
        }
    }
    const int next = std::fgetc(File);
    if (next == EOF && std::ferror(File))
        ReadFailed(FileName, errno);
    Longer = next != EOF;
    return bytes;
}

void LoadBinary(THexEditorCore& Editor, const std::string& FileName, uint32_t Bound,
                const TBufferFileTexts& Texts, const TShowMessage& ShowWarning) {
    TFile file = OpenForReading(FileName);
    // A file known to be too long is announced before it is read.
    struct stat info {};
    const bool announced = fstat(fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode) &&
                           static_cast<uint64_t>(info.st_size) > Bound;
    if (announced)
        ShowWarning(Texts.sIgnoreLengthRange);
    bool longer = false;
    const std::vector<uint8_t> bytes = ReadFront(file.get(), FileName, Bound, longer);
    if (longer && !announced)
        ShowWarning(Texts.sIgnoreLengthRange);
    if (!bytes.empty())
        Editor.WriteRange(bytes.data(), 0, static_cast<int>(bytes.size()));
}

// Feeds the whole file to the reader, in pieces.
void ReadRecordFile(TRecordTextReader& Reader, std::FILE* File, const std::string& FileName) {
    std::vector<char> piece(ReadPiece);
    for (;;) {
        const size_t got = std::fread(piece.data(), 1, piece.size(), File);
        Reader.Feed(piece.data(), got);
        if (got < piece.size())
            break;
    }
    if (std::ferror(File))
        ReadFailed(FileName, errno);
    Reader.Finish();
}

// Intel HEX and S-records: the file is read and checked whole, into a copy of the buffer, which replaces
// it only when every line was read.
template <typename TReader>
void LoadRecordText(THexEditorCore& Editor, const std::string& FileName, uint32_t Bound,
                    const TBufferFileTexts& Texts, const TShowMessage& ShowWarning) {
    TFile file = OpenForReading(FileName);
    std::vector<uint8_t> image(Editor.Data(), Editor.Data() + Bound);
    TReader reader(image, FileName, Texts);
    ReadRecordFile(reader, file.get(), FileName);
    if (!image.empty())
        Editor.WriteRange(image.data(), 0, static_cast<int>(image.size()));
    if (reader.PastEnd())
        ShowWarning(Texts.sIgnoreLengthRange);
    if (reader.NoEndRecord())
        ShowWarning(FormatText(Texts.sNoEndRecord, {FileName}));
}

void SaveRecordText(const THexEditorCore& Editor, const std::string& FileName, uint32_t BufferSize,
                    const std::function<void(const uint8_t*, uint32_t, const TTextSink&)>& Write) {
    if (BufferSize > static_cast<uint32_t>(Editor.DataLength()))
        throw EHexEditor(hexdetail::sOutOfBounds);
    TFile file(std::fopen(FileName.c_str(), "wb"));
    if (!file)
        throw EBufferFileError("Cannot create file \"" + FileName + "\". " + SystemError(errno));
    const auto failed = [&](int Error) {
        return EBufferFileError("Cannot write file \"" + FileName + "\". " + SystemError(Error));
    };
    Write(Editor.Data(), BufferSize, [&](std::string_view Text) {
        if (std::fwrite(Text.data(), 1, Text.size(), file.get()) != Text.size())
            throw failed(errno);
    });
    if (std::fclose(file.release()) != 0)
        throw failed(errno);
}

// The S-record header names the file, as other tools do.
std::string LeafName(const std::string& FileName) {
    const size_t slash = FileName.rfind('/');
    return slash == std::string::npos ? FileName : FileName.substr(slash + 1);
}

} // namespace

void LoadBufferFile(THexEditorCore& Editor, const std::string& FileName, uint32_t BufferSize,
                    const TBufferFileTexts& Texts, const TShowMessage& ShowWarning, TLoadHistory History) {
    const uint32_t bound = std::min(BufferSize, static_cast<uint32_t>(std::max(Editor.DataLength(), 0)));
    if (IsIntelHexFileName(FileName))
        LoadRecordText<TIntelHexReader>(Editor, FileName, bound, Texts, ShowWarning);
    else if (IsSRecordFileName(FileName))
        LoadRecordText<TSRecordReader>(Editor, FileName, bound, Texts, ShowWarning);
    else
        LoadBinary(Editor, FileName, bound, Texts, ShowWarning);
    Editor.Refresh();
    if (History == TLoadHistory::Keep)
        Editor.MarkUnmodified();
    else
        Editor.SetDataModified(false);
    if (Editor.DataLength() > 0)
        Editor.MoveCaretTo(0);
}

void SaveBufferFile(THexEditorCoreEx& Editor, const std::string& FileName, uint32_t BufferSize) {
    if (IsIntelHexFileName(FileName))
        SaveRecordText(Editor, FileName, BufferSize, WriteIntelHex);
    else if (IsSRecordFileName(FileName))
        SaveRecordText(Editor, FileName, BufferSize,
                       [&](const uint8_t* Data, uint32_t Size, const TTextSink& Sink) {
                           WriteSRecord(Data, Size, LeafName(FileName), Sink);
                       });
    else {
        // Marked as WriteToFile would mark it, but the history stays: saving is no reason to lose it.
        Editor.WriteToFile(FileName, false);
        Editor.SetDocumentReadOnly(false);
        Editor.SetDocumentName(FileName);
    }
    Editor.MarkUnmodified();
}

namespace {

// A buffer of Size bytes of FillByte with InName loaded into it.
std::unique_ptr<THexEditorCoreEx> LoadedBuffer(const std::string& InName, uint32_t Size, uint8_t FillByte,
                                               const TBufferFileTexts& Texts,
                                               const TShowMessage& ShowWarning) {
    if (Size > static_cast<uint32_t>(std::numeric_limits<int>::max()))
        throw EBufferFileError("Buffer size " + std::to_string(Size) + " is too large");
    auto buffer = std::make_unique<THexEditorCoreEx>();
    buffer->SetGrowthFillByte(FillByte);
    buffer->SetDataLength(static_cast<int>(Size));
    LoadBufferFile(*buffer, InName, Size, Texts, ShowWarning);
    return buffer;
}

template <typename TReader>
uint64_t RecordExtent(const std::string& FileName, const TBufferFileTexts& Texts) {
    TFile file = OpenForReading(FileName);
    TReader reader(std::span<uint8_t>(), FileName, Texts);
    ReadRecordFile(reader, file.get(), FileName);
    return reader.Extent();
}

} // namespace

uint32_t BufferFileExtent(const std::string& FileName, const TBufferFileTexts& Texts) {
    uint64_t extent = 0;
    if (IsIntelHexFileName(FileName)) {
        extent = RecordExtent<TIntelHexReader>(FileName, Texts);
    } else if (IsSRecordFileName(FileName)) {
        extent = RecordExtent<TSRecordReader>(FileName, Texts);
    } else {
        TFile file = OpenForReading(FileName);
        struct stat info {};
        if (fstat(fileno(file.get()), &info) != 0)
            ReadFailed(FileName, errno);
        extent = static_cast<uint64_t>(info.st_size);
    }
    if (extent > static_cast<uint64_t>(std::numeric_limits<int>::max()))
        throw EBufferFileError("Buffer size " + std::to_string(extent) + " is too large");
    return static_cast<uint32_t>(extent);
}

std::vector<uint8_t> LoadBufferImage(const std::string& InName, uint32_t Size, uint8_t FillByte,
                                     const TBufferFileTexts& Texts, const TShowMessage& ShowWarning) {
    const auto buffer = LoadedBuffer(InName, Size, FillByte, Texts, ShowWarning);
    return {buffer->Data(), buffer->Data() + buffer->DataLength()};
}

void ConvertBufferFile(const std::string& InName, const std::string& OutName, uint32_t Size, uint8_t FillByte,
                       const TBufferFileTexts& Texts, const TShowMessage& ShowWarning) {
    const auto buffer = LoadedBuffer(InName, Size, FillByte, Texts, ShowWarning);
    SaveBufferFile(*buffer, OutName, Size);
}

#pragma once
// What the chip operations run against, for the tests in tests/chipops and the benchmark in bench/chipops:
// a recording window, a byte-vector buffer, a recording catalogue, chip rows and the rig that holds them.

#include "TChipOperations.h"
#include "TProgrammerLink.h"

#include <functional>
#include <string>
#include <vector>

// A window that records what the operations show, with a clock that advances by Step on every reading.
struct RecordingWindow : TOperationWindow {
    std::vector<int> Progress;
    std::vector<std::string> Statuses, Errors, Infos;
    std::vector<bool> Enabled;
    // Events in the order they happened: "error:", "info:", "enabled:", "status:".
    std::vector<std::string> Log;
    int Yields = 0;
    int FailedMarks = 0;
    uint32_t Now = 0;
    uint32_t Step = 0;
    std::function<void()> OnProcessMessages;

    void SetProgress(int Percent) override { Progress.push_back(Percent); }
    std::vector<TLiveProgress> Lives;
    void ShowLiveProgress(const TLiveProgress& Live) override { Lives.push_back(Live); }
    void ShowProgressFailed() override {
        ++FailedMarks;
        Log.push_back("failed");
    }
    void ShowOperationStatus(const std::string& Text) override {
        Statuses.push_back(Text);
        Log.push_back("status:" + Text);
    }
    void ShowError(const std::string& Text) override {
        Errors.push_back(Text);
        Log.push_back("error:" + Text);
    }
    void ShowInfo(const std::string& Text) override {
        Infos.push_back(Text);
        Log.push_back("info:" + Text);
    }
    void SetOperationsEnabled(bool On) override {
        Enabled.push_back(On);
        Log.push_back(On ? "enabled:1" : "enabled:0");
    }
    void ProcessMessages() override {
        ++Yields;
        if (OnProcessMessages)
            OnProcessMessages();
    }
    uint32_t TickCount() override { return Now += Step; }
};

// The ChipBuffer as a plain byte vector.
struct VectorBuffer : TChipBufferAccess {
    std::vector<uint8_t> Data;
    bool Modified = true;
    int Refreshes = 0;

    void ReadRange(uint8_t* Destination, int32_t Position, int32_t Count) override {
        std::copy_n(Data.begin() + Position, Count, Destination);
    }
    void WriteRange(const uint8_t* Source, int32_t Position, int32_t Count) override {
        std::copy_n(Source, Count, Data.begin() + Position);
        Modified = true;
    }
    void ClearModified() override { Modified = false; }
    void Refresh() override { ++Refreshes; }
};

struct RecordingCatalog : TChipCatalog {
    std::vector<TDetectCandidate> Rows;
    std::vector<std::pair<uint8_t, uint8_t>> Queries;
    std::vector<std::string> Selected;
    std::string Info;

    std::vector<TDetectCandidate> FindChipsByIds(uint8_t ManufactureID, uint8_t DeviceID) override {
        Queries.emplace_back(ManufactureID, DeviceID);
        return Rows;
    }
    void SelectChip(int32_t RowType, const std::string& Manufacturer, const std::string& Name) override {
        Selected.push_back(std::to_string(RowType) + "/" + Manufacturer + "/" + Name);
    }
    void ShowChipInfo(const std::string& Text) override { Info = Text; }

    // Identification: the rows it weighs, the candidates offered and the pick the user makes.
    std::vector<TChipIdRow> IdRows;
    std::vector<std::vector<std::string>> Offered;
    int Pick = -1;
    std::vector<TChipIdRow> SpiChipIdRows() override { return IdRows; }
    int ChooseChip(const std::vector<TChipIdRow>& Candidates) override {
        std::vector<std::string> names;
        for (const auto& row : Candidates)
            names.push_back(row.ChipName);
        Offered.push_back(names);
        return Pick;
    }
};

// A W25Q64-class row with the common opcodes.
inline TChipInfo SpiChip(int32_t Size) {
    TChipInfo chip;
    chip.ChipName = "TEST25";
    chip.Size = Size;
    chip.ChipType = 0;
    chip.WREN = 0x06;
    chip.WRDI = 0x04;
    chip.RDSR = 0x05;
    chip.EWSR = 0x50;
    chip.WRSR = 0x01;
    chip.WP = 0x00;
    chip.READ = 0x03;
    chip.FASTREAD = 0x0B;
    chip.AAI = 0;
    chip.PP = 0x02;
    chip.CE = 0xC7;
    chip.RDID = 0x9F;
    chip.RMDI = 0x90;
    return chip;
}

// A 3/4 chip (W25Q256JV-like): starts in 3-byte mode, switches with EN4B/EX4B.
inline TChipInfo SwitchedChip(int32_t Size) {
    TChipInfo chip = SpiChip(Size);
    chip.AddressMode = amSwitched;
    chip.EN4B = 0xB7;
    chip.EX4B = 0xE9;
    return chip;
}

// A chip with the 4-byte commands (S25FL512S-like).
inline TChipInfo CommandChip(int32_t Size) {
    TChipInfo chip = SpiChip(Size);
    chip.AddressMode = amFourByte;
    chip.READ4 = 0x13;
    chip.FASTREAD4 = 0x0C;
    chip.PP4 = 0x12;
    chip.SE4 = 0xDC;
    chip.BE4 = 0xDC;
    return chip;
}

// The row's 4 KiB sectors and 64 KiB blocks with their erase commands (4-byte ones where the row
// uses the 4-byte commands).
inline TChipInfo WithSectors(TChipInfo Chip) {
    Chip.SectorSize = 4096;
    Chip.SE = 0x20;
    Chip.BE = 0xD8;
    Chip.SE4 = Chip.UsesFourByteCommands() ? 0x21 : 0;
    Chip.BE4 = Chip.UsesFourByteCommands() ? 0xDC : 0;
    return Chip;
}

inline TChipInfo EepromChip(int32_t Size, int32_t Model) {
    TChipInfo chip;
    chip.ChipName = "TEST24";
    chip.Size = Size;
    chip.ChipType = Model + 1;
    return chip;
}

struct SilentView : TConnectionStatusView {
    void ShowConnectionStatus(int32_t) override {}
};

// Everything an operation runs against.
struct OperationRig {
    SilentView View;
    TProgrammerLink Link{View};
    RecordingWindow Window;
    VectorBuffer Buffer;
    RecordingCatalog Catalog;
    TSelectedChip Chip;
    TOperationOptions Options;
    TOperationTexts Texts;
    TChipOperations Operations{Link, Window, Buffer, Catalog, Chip, Options, Texts};

    // Selects the chip as the chip selection does: Target (the buffer) becomes Size bytes of 0xFF.
    void SelectForTest(const TChipInfo& Info, VectorBuffer& Target) {
        Chip = TSelectedChip{};
        Chip.ChipInfo = Info;
        Chip.Family = FamilyOfChipType(Info.ChipType);
        Target.Data.assign(static_cast<size_t>(Info.Size), 0xFF);
        Chip.BufferSize = Info.Size;
    }
};

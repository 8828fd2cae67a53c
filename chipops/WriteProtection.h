#pragma once

#include "StatusRegisters.h"
#include "TOperationTexts.h"

#include <functional>
#include <string>

// The status-register side of program and erase on an SPI flash. Before the first program or erase
// command: read what guards the chip, let the row's status write run (and, when asked, remove the
// family's whole protection scheme), read back, and refuse when anything stays protected, naming the
// cause and the range. After the operation, when asked, put the protection back as it was.
class TWriteProtection {
public:
    TWriteProtection(const TDriverApi& Api, const TChipInfo& Chip, const TOperationTexts& Texts);

    // RowStatusWrite sends the chip row's status value (the write program and erase always made).
    // False when the chip stays protected: Failure() says why; no program or erase command may follow.
    bool Prepare(const std::function<void()>& RowStatusWrite, bool Unprotect);
    [[nodiscard]] const std::string& Failure() const { return FailureText; }
    // "write protection BP=3 removed (...)" when Prepare cleared a protection; empty otherwise.
    [[nodiscard]] const std::string& RemovedNote() const { return Note; }
    // Writes the status read before Prepare back and checks it; the note says what became of it.
    void Restore();
    [[nodiscard]] bool WasProtected() const { return !BeforeRange.Empty(); }

private:
    [[nodiscard]] std::string Range(const TProtectedRange& Range) const;
    [[nodiscard]] std::string Hex(uint8_t Value) const;
    void Explain(const TStatusValues& After, const TProtectedRange& AfterRange,
                 std::optional<uint8_t> Written);

    TStatusRegisterAccess Access;
    const TChipInfo& Chip;
    const TOperationTexts& Texts;
    TStatusValues Before;
    TProtectedRange BeforeRange;
    std::string FailureText;
    std::string Note;
};

// Why a status write did not take: the WP pin is low while SRP0 (WPEN on a 25-series EEPROM) hands the
// register to it. Range is the guarded range in words.
[[nodiscard]] std::string WpPinLowText(const TStatusLayout& Layout, const TStatusValues& Values,
                                       const std::string& Range, const TOperationTexts& Texts);

#include "WriteProtection.h"

#include "FormatText.h"

#include <cstdio>

TWriteProtection::TWriteProtection(const TDriverApi& Api, const TChipInfo& Chip, const TOperationTexts& Texts)
    : Access(Api, Chip), Chip(Chip), Texts(Texts) {}

std::string TWriteProtection::Range(const TProtectedRange& Range) const {
    return RangeText(Range, static_cast<uint32_t>(std::max(Chip.Size, 0)), Texts.RangeWords);
}

std::string TWriteProtection::Hex(uint8_t Value) const {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", Value);
    return text;
}

std::string WpPinLowText(const TStatusLayout& Layout, const TStatusValues& Values, const std::string& Range,
                         const TOperationTexts& Texts) {
    // WPEN of a 25-series EEPROM plays SRP0's part, but the flash's message names flash bits.
    if (Layout.Id == slSpiEeprom)
        return Texts.sStatusLocked + " (" + Range + ")";
    return FormatText(Texts.sWpPinLow, {Layout.ProtectionBits(Values), Range});
}

bool TWriteProtection::Prepare(const std::function<void()>& RowStatusWrite, bool Unprotect) {
    const TStatusLayout& layout = Access.Layout();
    const auto size = static_cast<uint32_t>(std::max(Chip.Size, 0));
    Before = Access.Read();
    BeforeRange = layout.ProtectedRange(Before, size);
    RowStatusWrite();
    std::optional<uint8_t> written;
    if (Chip.HasStatusValue())
        written = static_cast<uint8_t>(Chip.WP & 0xFF);
    TStatusValues after = Access.Read();
    TProtectedRange afterRange = layout.ProtectedRange(after, size);
    if (!afterRange.Empty() && Unprotect) {
        Access.RemoveProtection(after);
        if (!layout.BlockProtectionRegister)
            written = layout.Unprotected(after).Registers[0];
        after = Access.Read();
        afterRange = layout.ProtectedRange(after, size);
    }
    if (!afterRange.Empty()) {
        Explain(after, afterRange, written);
        return false;
    }
    if (!BeforeRange.Empty())
        Note = FormatText(Texts.sProtectionRemoved, {layout.ProtectionBits(Before), Range(BeforeRange)});
    return true;
}

// Why the chip is still protected after the status write, in the order the causes can be told apart:
// a register that did not take the value at all (the WP# pin, or a lock), a value read back otherwise
// than written, and protection that lives where the row's value does not reach.
void TWriteProtection::Explain(const TStatusValues& After, const TProtectedRange& AfterRange,
                               std::optional<uint8_t> Written) {
    const TStatusLayout& layout = Access.Layout();
    const std::string range = Range(AfterRange);
    const uint8_t settable = static_cast<uint8_t>(~layout.Registers.front().VolatileBits);
    const bool unchanged = (After.Registers[0] & settable) == (Before.Registers[0] & settable);
    const bool differs = Written && (After.Registers[0] & settable) != (*Written & settable);
    if (differs && unchanged && layout.WriteProtectPinEnabled(Before) && !layout.LockedForGood(Before)) {
        FailureText = WpPinLowText(layout, After, range, Texts);
        return;
    }
    if (differs) {
        FailureText = FormatText(Texts.sStatusReadBack, {Hex(*Written), Hex(After.Registers[0]), range});
        return;
    }
    FailureText = FormatText(Texts.sProtectionKept, {layout.ProtectionBits(After), range});
}

void TWriteProtection::Restore() {
    if (BeforeRange.Empty() || Access.Layout().BlockProtectionRegister)
        return;
    const TStatusLayout& layout = Access.Layout();
    Access.Write(Before);
    const TStatusValues now = Access.Read();
    const std::string bits = layout.ProtectionBits(Before);
    if (layout.ProtectedRange(now, static_cast<uint32_t>(std::max(Chip.Size, 0))) == BeforeRange)
        Note +=
            (Note.empty() ? "" : "\n") + FormatText(Texts.sProtectionRestored, {bits, Range(BeforeRange)});
    else
        Note += (Note.empty() ? "" : "\n") + FormatText(Texts.sProtectionNotRestored, {bits});
}

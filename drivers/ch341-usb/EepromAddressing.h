#pragma once

// Where a 24-series part of the 128 KiB size class (model 10) carries address bit 16 in its device
// byte; the datasheets differ, so the part's family has to be named. Smaller and larger models have a
// single layout each.
enum class TEepromAddressing {
    Standard,  // 24xx1024 (Atmel AT24C1024: 1010 A2 A1 P0): A16 in bit 1
    Block1025, // Microchip 24xx1025 (1010 B0 A1 A0, pin A2 tied high): A16 in bit 3
    Block1026, // Microchip 24xx1026 (1010 A2 A1 A16): A16 in bit 1
};

#pragma once

// The operation options, kept in the OperOption section of Config.ini.
struct TOperationOptions {
    // Steps of the automatic sequence.
    bool IsClean = true;
    bool IsChkBlank = true;
    bool IsProgramming = true;
    bool IsVerify = true;
    // Read the chip back after programming it.
    bool IsWriteCompleteVerify = true;
    bool UseFastRead = false;
    bool UseAAI = false;
    // Program writes only the sectors that differ from the chip (and the automatic sequence then leaves
    // out its erase and blank check).
    bool SmartWrite = false;
    // Before program and erase, clear the chip family's whole protection scheme (CMP, SR2, global
    // unlock) when the row's status value leaves the chip protected.
    bool Unprotect = false;
    // After program and erase, put back the protection the status write removed.
    bool Reprotect = false;
};

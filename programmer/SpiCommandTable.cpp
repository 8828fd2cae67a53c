#include "SpiCommandTable.h"

const TSpiCommandTable SpiCommandTable({
    TSpiOpcodeProc{&SpiSendCommand},            // 0
    TSpiOpcodeProc{&SpiSendCommand},            // 1
    TSpiOpcodeProc{&SpiSendCommand},            // 2
    TSpiOpcodeProc{&SpiReadStatus},             // 3
    TSpiOpcodeProc{&SpiSendCommand},            // 4
    TSpiWriteStatusProc{&SpiWriteStatus},       // 5
    TSpiWaitReadyProc{&SpiWaitReady},           // 6
    TSpiProgramProc{&SpiProgram},               // 7
    TSpiAddressProc{&SpiAddressCommand},        // 8
    TSpiAddressProc{&SpiAddressCommand},        // 9
    TSpiOpcodeProc{&SpiSendCommand},            // 10
    TSpiReadProc{&SpiRead},                     // 11
    TSpiReadProc{&SpiFastRead},                 // 12
    TSpiOpcodeProc{&SpiReadId},                 // 13
    TSpiOpcodeProc{&SpiReadManufacturerDevice}, // 14
    TSpiOpcodeProc{&SpiSendCommand},            // 15
    TSpiOpcodeProc{&SpiSendCommand},            // 16
});

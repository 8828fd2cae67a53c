#pragma once

#include <cstdint>

// What the owner of the programmer connection shows of it: the main window fills the status pane and
// enables or disables the chip operations; the command-line front end just remembers the state.
class TConnectionStatusView {
public:
    virtual ~TConnectionStatusView() = default;
    // Handle is the open result: -1 means not connected.
    virtual void ShowConnectionStatus(int32_t Handle) = 0;
};

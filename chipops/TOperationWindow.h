#pragma once

#include "TProgressMeter.h"

#include <cstdint>
#include <string>

// What the chip operations need of the window that runs them: the progress bar, the status pane, the
// message boxes, the busy state, a way to let pending window messages run, and the clock. The main
// window implements it with widgets; the command-line front end with a progress line on stderr.
class TOperationWindow {
public:
    virtual ~TOperationWindow() = default;
    virtual void SetProgress(int Percent) = 0; // the progress bar PB, 0 to 100
    // The operation failed or was stopped: the bar keeps where it got to and shows the failure, until
    // the next operation starts.
    virtual void ShowProgressFailed() = 0;
    virtual void ShowOperationStatus(const std::string& Text) = 0; // the status pane spUseTime
    // While an operation runs: its speed, the time left and the step of the sequence, whenever the bar
    // moves. A window that shows none of it need not take it.
    virtual void ShowLiveProgress(const TLiveProgress& Live) { (void)Live; }
    virtual void ShowError(const std::string& Text) = 0;
    virtual void ShowInfo(const std::string& Text) = 0;
    virtual void SetOperationsEnabled(bool Enabled) = 0;
    // Lets pending window messages (and device notifications) run.
    virtual void ProcessMessages() = 0;
    // A millisecond tick count; only differences are used.
    [[nodiscard]] virtual uint32_t TickCount() = 0;
};

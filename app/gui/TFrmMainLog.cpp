// The operation log: one line for every chip operation and file action, in the log panel and in the
// log file.
#include "TFrmMain.h"

#include "ConfigKeys.h"
#include "FormatText.h"
#include "THexEditorEx.h"
#include "TLogPanel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <zlib.h>

namespace {

const char* OperationName(void (TChipOperations::*Operation)()) {
    const std::pair<void (TChipOperations::*)(), const char*> names[] = {
        {&TChipOperations::Read, "read"},
        {&TChipOperations::Program, "program"},
        {&TChipOperations::Verify, "verify"},
        {&TChipOperations::BlankCheck, "blank-check"},
        {&TChipOperations::Erase, "erase"},
        {&TChipOperations::Auto, "auto"},
        {&TChipOperations::SmartWrite, "smart-write"},
    };
    for (const auto& [operation, name] : names)
        if (operation == Operation)
            return name;
    return "operation";
}

QString WithoutMnemonic(QString Text) {
    Text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&(?=[^&])")));
    return Text;
}

} // namespace

void TFrmMain::BuildLogPanel() {
    LogPanel = new TLogPanel(this);
    addDockWidget(Qt::BottomDockWidgetArea, LogPanel);
    LogPanel->hide();

    auto* mView = new QMenu(QString::fromUtf8("查看(&V)"), this);
    mView->setObjectName("mView");
    menuBar()->insertMenu(mlanguages->menuAction(), mView);
    mLogPanel = mView->addAction(QString::fromUtf8("操作日志(&L)"));
    mLogPanel->setObjectName("mLogPanel");
    mLogPanel->setCheckable(true);
    connect(mLogPanel, &QAction::toggled, LogPanel, &QWidget::setVisible);
    // The panel's own close button unchecks the item; a window being minimised or closed does not.
    connect(LogPanel, &QDockWidget::visibilityChanged, this, [this](bool Visible) {
        if (isVisible() && !isMinimized())
            mLogPanel->setChecked(Visible);
    });
    // The panel's title is the item's caption, in whatever language that is.
    const auto title = [this] { LogPanel->setWindowTitle(WithoutMnemonic(mLogPanel->text())); };
    connect(mLogPanel, &QAction::changed, this, title);
    title();
    if (ConfigIni->ReadInteger(ConfigKeys::Window, ConfigKeys::LogPanelShown, 0) != 0)
        mLogPanel->setChecked(true);
}

void TFrmMain::WriteLogPanelShown() {
    ConfigIni->WriteInteger(ConfigKeys::Window, ConfigKeys::LogPanelShown, mLogPanel->isChecked() ? 1 : 0);
}

void TFrmMain::WriteLog(TLogEntry Entry) {
    Entry.Time = LocalLogTime(std::chrono::system_clock::now());
    if (Entry.Chip.empty() && SelectedChip.BufferSize > 0)
        Entry.Chip = SelectedChip.ChipInfo.Manufacture + " " + SelectedChip.ChipInfo.ChipName;
    const std::string line = FormatLogLine(Entry);
    LogPanel->AddLine(QString::fromStdString(line));
    const std::string failure = LogFile.Append(line);
    if (failure.empty() || LogFileFailureShown)
        return;
    // Said once: the program works on without its file, and the panel keeps every line meanwhile.
    LogFileFailureShown = true;
    const std::string path =
        LogFile.Path().empty() ? "$XDG_STATE_HOME/vellcrest/vellcrest.log" : LogFile.Path();
    LogPanel->AddLine(QString::fromStdString(FormatText(MainTexts.sLogFileFailed, {path, failure})));
}

// The time of an operation as its status text measures it: on the driver's clock when it has one.
uint32_t TFrmMain::LogTick() {
    if (const DriverCurrentTimeUsFn clock = Link.Library().CurrentTimeUs())
        return static_cast<uint32_t>(clock() / 1000);
    return TickCount();
}

std::optional<TLogRange> TFrmMain::LogBufferRange(int64_t Size) {
    if (Size <= 0)
        return std::nullopt;
    return TLogRange{0, static_cast<uint64_t>(Size) - 1};
}

uint32_t TFrmMain::BufferCrc32(int64_t Size) {
    const auto& editor = HexEditor->Core();
    const auto count = static_cast<size_t>(std::clamp<int64_t>(Size, 0, editor.DataLength()));
    return static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0), editor.Data(), count));
}

void TFrmMain::StartLogCapture() {
    LoggedMessage.emplace();
}

void TFrmMain::CaptureLogMessage(const std::string& Text) {
    if (LoggedMessage && LoggedMessage->empty())
        *LoggedMessage = Text;
}

std::string TFrmMain::EndLogCapture() {
    std::string message = LoggedMessage.value_or(std::string());
    LoggedMessage.reset();
    return message;
}

void TFrmMain::LogChipOperation(void (TChipOperations::*Operation)(), uint32_t StartTick) {
    TLogEntry entry;
    entry.Operation = OperationName(Operation);
    entry.Succeeded = !Operations.LastFailed();
    entry.Message = EndLogCapture();
    // Protection removed or put back is said in the information box, which the log does not catch.
    if (entry.Message.empty())
        entry.Message = Operations.LastProtectionNote();
    entry.Milliseconds = LogTick() - StartTick;
    const TOperationRange part = Operations.OperationRange();
    entry.Range =
        part.WholeChip() ? LogBufferRange(SelectedChip.BufferSize) : TLogRange{part.Begin, part.End - 1};
    entry.WithSpeed = true;
    // The bytes that went to the chip or were compared with it; after a read, the bytes read.
    const bool programs =
        Operation == &TChipOperations::Program || Operation == &TChipOperations::Verify ||
        (Operation == &TChipOperations::Auto && (Options.IsProgramming || Options.IsVerify));
    if (entry.Range && part.WholeChip() &&
        (programs || (Operation == &TChipOperations::Read && entry.Succeeded)))
        entry.Crc32 = BufferCrc32(SelectedChip.BufferSize);
    WriteLog(entry);
}

void TFrmMain::LogDetect(uint32_t StartTick) {
    TLogEntry entry;
    entry.Operation = "detect";
    entry.Succeeded = !Operations.LastFailed();
    entry.Message = EndLogCapture();
    entry.Milliseconds = LogTick() - StartTick;
    WriteLog(entry);
}

void TFrmMain::LogFileAction(const char* Operation, const QString& FileName,
                             const std::function<void()>& Action) {
    TLogEntry entry;
    entry.Operation = Operation;
    entry.File = FileName.toStdString();
    const auto start = Clock.elapsed();
    StartLogCapture();
    try {
        Action();
    } catch (const std::exception& error) {
        EndLogCapture();
        entry.Message = error.what();
        entry.Milliseconds = static_cast<uint32_t>(Clock.elapsed() - start);
        WriteLog(entry);
        throw;
    }
    entry.Succeeded = true;
    entry.Message = EndLogCapture();
    entry.Milliseconds = static_cast<uint32_t>(Clock.elapsed() - start);
    const int64_t size = HexEditor->Core().DataLength();
    entry.Range = LogBufferRange(size);
    if (entry.Range)
        entry.Crc32 = BufferCrc32(size);
    WriteLog(entry);
}

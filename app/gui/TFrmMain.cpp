/*
 * Runs the main window: it builds the hex editor, menus, chip panel, status bar and log panel,
 * then reads the configuration file for options, the programmer driver, the remembered chip choice
 * and the window place, and writes those back when the window closes. The chip lists work through
 * Selection, which reports a loaded chip by calling ChipLoaded; every change goes through
 * ChangeSelection, which resyncs the combo boxes afterwards. The window also serves the operations
 * with progress, status texts, message boxes, and ReadRange and WriteRange on the editor's buffer.
 * ApplicationIdle refreshes title and status texts on a 200 ms timer, on focus changes and on
 * activation and update requests.
 */
#include "TFrmMain.h"

#include "ConfigKeys.h"
#include "ConfigLocation.h"
#include "FormatText.h"
#include "LowVoltageMark.h"
#include "OperationOptionsIni.h"
#include "SocketPicture.h"
#include "TBufferTools.h"
#include "TDM.h"
#include "THexEditorEx.h"
#include "TLanguageMenu.h"
#include "TMessageBoxes.h"
#include "TVellcrestApplication.h"
#include "UndoBudgetIni.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>

#include <cstring>

namespace {

QString Q(const std::string& Text) {
    return QString::fromStdString(Text);
}

// The chip database's answers for the chip lists.
class TDatabaseQueries : public TChipQueries {
public:
    explicit TDatabaseQueries(TDM& DM) : DM(DM) {}
    // Each override forwards to the chip database; the voltages of the chip names are handed over
    // by pointer.
    void GetManuNameList(std::vector<std::string>& Items, Family Family) override {
        DM.GetManuNameList(Items, Family);
    }
    void GetChipNameList(std::vector<std::string>& Items, std::vector<std::string>& IDs, Family Family,
                         const std::string& Manufacture, std::vector<std::string>& Voltages) override {
        DM.GetChipNameList(Items, IDs, Family, Manufacture, &Voltages);
    }
    void GetChipInfoList(int ID, Family Family, TChipInfo& Chip) override {
        DM.GetChipInfoList(ID, Family, Chip);
    }

private:
    TDM& DM;
};

} // namespace

TFrmMain::TFrmMain(const QString& ProgramFolder, TDM& Database)
    : Folder(ProgramFolder), DM(Database), Queries(std::make_unique<TDatabaseQueries>(Database)), Link(*this),
      Selection(*Queries, SelectedChip, [this] { ChipLoaded(); }),
      Operations(Link, *this, *this, *this, SelectedChip, Options, MainTexts.Operation) {
    setObjectName("TFrmMain");
    Clock.start();
    setWindowTitle(Q(MainTexts.Caption));
    // 828 by 569 pixels (484 + 42 + 19 + 24); the minimum size equals it, so the window can grow
    // but not shrink below it.
    resize(828, 484 + 42 + 19 + 24);
    setMinimumSize(size());

    // The find state and the goto text start as a fresh program has them.
    Find.IgnoreCase = true;
    GotoText = "+0x100";

    CreateEditor();
    BuildMenus();
    BuildToolbar();
    BuildChipPanel();
    BuildStatusBar();
    BuildProgrammerChooser();
    BuildPopupMenu();
    BuildCentralArea();
    // Set before the valueChanged connection below, so this reset does not run
    // ClearProgressFailed.
    PB->setValue(0);
    // Other work that uses the bar (a fill) no longer shows the last operation's failure.
    connect(PB, &QProgressBar::valueChanged, this, [this] {
        if (!OperationRunning && PB->property("failed").toBool())
            ClearProgressFailed();
    });

    // The file lives in the configuration folder derived from the program folder; SetUndoBudget
    // and the reads below depend on it, so it is opened first.
    ConfigIni = std::make_unique<TIniFile>(ConfigFolder(Folder.toStdString()) + ConfigKeys::FileName);
    Tools = std::make_unique<TBufferTools>(*this);
    Tools->SetUndoBudget(UndoBudgetBytes(*ConfigIni));
    BuildLogPanel();
    BuildRecentFilesMenu();
    SetUpLanguages();

    Options = ReadOperationOptions(*ConfigIni);

    const std::string driver =
        ConfigIni->ReadString(ConfigKeys::Config, ConfigKeys::DriverDLL, ConfigKeys::DriverDLLDefault);
    // The driver library is looked for in two folders: the program folder and the installed driver
    // folder.
    Link.Library().SetSearchFolders({Folder.toStdString(), InstalledDriverFolder(Folder.toStdString())});
    // The driver tells of plugging and unplugging on a thread of its own: act on it in the event loop.
    Link.SetPoster([this](TProgrammerLink::TTask Task) {
        QMetaObject::invokeMethod(
            this, [Task = std::move(Task)] { Task(); }, Qt::QueuedConnection);
    });
    // The driver name comes from the configuration, with DriverDLLDefault when the key is absent.
    OpenChosenProgrammer(driver);

    const int chipType = ConfigIni->ReadInteger(ConfigKeys::Config, ConfigKeys::ChipType, 0);
    // A manufacturer and chip index is kept for each family, 0 when absent, so each family gets
    // back its own last choice.
    for (int family = 0; family < FamilyCount; ++family) {
        Selection.RememberedManuIndex[family] =
            ConfigIni->ReadInteger(ConfigKeys::Config, ConfigKeys::ManuIndex[family], 0);
        Selection.RememberedChipIndex[family] =
            ConfigIni->ReadInteger(ConfigKeys::Config, ConfigKeys::ChipIndex[family], 0);
    }
    for (const std::string& family : MainTexts.sFamily)
        cbChipType->addItem(Q(family));
    // The saved chip type index is turned into a family and selected through ChangeSelection, so a
    // failing database read shows an error instead of ending the constructor.
    ChangeSelection([this, chipType] { Selection.cbChipTypeChange(FamilyFromIndex(chipType)); });
    RestoreWindowPlace();

    setAcceptDrops(true);
    // The connection is kept so the destructor can cut it, since qApp outlives this window.
    FocusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { ApplicationIdle(); });
    IdleTimer.setInterval(200);
    connect(&IdleTimer, &QTimer::timeout, this, &TFrmMain::ApplicationIdle);
    IdleTimer.start();
    // One run now, so title and status texts are right before the first timer tick.
    ApplicationIdle();
}

// The members go before the widget base class tears down the children and the window, so nothing
// may call back into this window from there.
TFrmMain::~TFrmMain() {
    disconnect(FocusConnection);
    IdleTimer.stop();
    LangManager.RemoveLanguageListener<&TFrmMain::RefreshTexts>(this);
    // No selection change while the editor is deleted reaches EditorSelectionChanged.
    HexEditor->SetSelectionChangedHandler({});
    // The buffer tools are released while the editor still exists.
    Tools.reset();
    delete HexEditor;
    HexEditor = nullptr;
}

void TFrmMain::CreateEditor() {
    HexEditor = new THexEditorEx(this);
    HexEditor->setObjectName("HexEditor");
    HexEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    HexEditor->SetShowRuler(true);
    HexEditor->SetBytesPerColumn(1);
    HexEditor->SetGutterWidth(78);
    HexEditor->Core().SetMaxUndo(1);
    // Offsets show as eight upper-case hex digits: offset 256 gives 00000100.
    HexEditor->SetOffsetTextHandler([](THexEditorCore&, long Number, std::string& Text) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(Number));
        Text = text;
    });
    HexEditor->SetSelectionChangedHandler([this](THexEditorCore&) { EditorSelectionChanged(); });
}

void TFrmMain::BuildCentralArea() {
    auto* area = new QWidget(this);
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ChipPanel);
    // The chip panel keeps its own width; the editor takes the rest as the window grows.
    layout->addWidget(HexEditor, 1);
    setCentralWidget(area);
}

void TFrmMain::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    Shown = true;
    // Only on the first show; showing the window again does not repeat the driver box.
    if (!DriverFailureAnnounced) {
        DriverFailureAnnounced = true;
        // After the window is on screen, so the box has a window to belong to.
        QMetaObject::invokeMethod(
            this, [this] { ShowDriverFailure(true); }, Qt::QueuedConnection);
    }
}

void TFrmMain::closeEvent(QCloseEvent* Event) {
    // Closing is refused while an operation runs, since it writes from and reads into the buffer.
    if (OperationRunning) {
        ShowInfo(MainTexts.sNotExit);
        Event->ignore();
        return;
    }
    // A second close event after the first was accepted goes through without asking again or
    // writing the configuration twice.
    if (Closed) {
        Event->accept();
        return;
    }
    if (!MayDiscardBuffer()) {
        Event->ignore();
        return;
    }
    Closed = true;
    // The programmer is closed and the idle timer stopped before the configuration is written.
    Link.CloseProgrammer();
    IdleTimer.stop();
    // The language chosen in the menu, when there is a menu, replaces what Language held;
    // otherwise Language keeps its value.
    if (LanguageMenu)
        Language = LanguageMenu->RememberedLanguageID();
    Guarded([this] { WriteConfigAtShutDown(); });
    LangManager.RemoveLanguageListener<&TFrmMain::RefreshTexts>(this);
    Event->accept();
}

// Edits made since the buffer was last loaded, saved or read from the chip are not lost without asking.
bool TFrmMain::MayDiscardBuffer() {
    if (!HexEditor->Core().DataModified())
        return true;
    const QStringList buttons{Q(MainTexts.sSave), Q(MainTexts.sDiscard), Q(MainTexts.sCancel)};
    // Answers are the button indices, 0 for Save and 1 for Discard; any other answer, Cancel at
    // index 2 included, keeps the window open.
    switch (TMessageBoxes::Ask(this, Q(MainTexts.Caption), Q(MainTexts.sSaveChanges), buttons, 2)) {
    case 0:
        Guarded([this] { mSaveClick(); });
        // A cancelled or failed save keeps the window open.
        return !HexEditor->Core().DataModified();
    case 1:
        return true;
    default:
        return false;
    }
}

void TFrmMain::WriteConfigAtShutDown() {
    WriteWindowPlace();
    WriteLogPanelShown();
    // The chip type and the per-family indices written here are what the constructor reads at the
    // next start.
    ConfigIni->WriteInteger(ConfigKeys::Config, ConfigKeys::Language, Language);
    ConfigIni->WriteInteger(ConfigKeys::Config, ConfigKeys::ChipType, cbChipType->currentIndex());
    for (int family = 0; family < FamilyCount; ++family) {
        ConfigIni->WriteInteger(ConfigKeys::Config, ConfigKeys::ManuIndex[family],
                                Selection.RememberedManuIndex[family]);
        ConfigIni->WriteInteger(ConfigKeys::Config, ConfigKeys::ChipIndex[family],
                                Selection.RememberedChipIndex[family]);
    }
}

// --- Busy state and connection ---

void TFrmMain::SetOperationsEnabled(bool Enabled) {
    // Enabled false means an operation starts; the failure mark is cleared only on the step from
    // idle to running, not on a repeated call while running.
    if (!Enabled && !OperationRunning)
        ClearProgressFailed(); // a new operation starts
    OperationRunning = !Enabled;
    ApplyEnabledState();
}

// The operation commands need a programmer and no running operation; files, buffer tools and the chip
// lists need no running operation. Plug events during an operation change nothing until it ends.
void TFrmMain::ApplyEnabledState() {
    const bool operations = !OperationRunning && Link.Connected();
    const bool editing = !OperationRunning;
    // Widgets and actions both have an enabled property, so one setProperty call serves either
    // kind in these lists.
    for (QObject* control : OperationControls)
        control->setProperty("enabled", operations);
    for (QObject* control : EditingControls)
        control->setProperty("enabled", editing);
    // Detection asks the identification commands only SPI flash answers.
    mDetect->setEnabled(operations && Selection.FamilyIndex() == ctSpiFlash25);
    // A 25-series EEPROM has a status register with block protection too; the other families have none.
    mStatusReg->setEnabled(
        operations && (Selection.FamilyIndex() == ctSpiFlash25 || Selection.FamilyIndex() == fmSpiEeprom25));
    // The stop controls are the reverse: usable only while an operation runs.
    for (QObject* control : StopControls)
        control->setProperty("enabled", OperationRunning);
    if (BtnStopPlace != nullptr)
        BtnStopPlace->setVisible(OperationRunning);
    // The chip is written from and read into the buffer: it may be looked at, not changed, meanwhile.
    HexEditor->Core().SetReadOnlyView(OperationRunning);
    update();
}

void TFrmMain::ShowConnectionStatus(int32_t Handle) {
    // A handle of -1 picks the first connection text, any other handle the second.
    const std::string& state = MainTexts.sConnectionStatus[Handle == -1 ? 0 : 1];
    spStatus->setText(Q(FormatText(MainTexts.sCH341_Status, {state})));
    RefreshProgrammerChooser();
    ShowDriverFailure(false);
    ApplyEnabledState();
    ApplicationIdle();
}

void TFrmMain::ApplicationIdle() {
    UpdateWindowTitle();
    QApplication::setApplicationDisplayName(Q(MainTexts.Caption));
    TVellcrestApplication::SetErrorCaption(Q(MainTexts.Caption));
    // The second insert-mode text shows in insert mode, the first otherwise.
    spInsertMode->setText(Q(MainTexts.sInsertMode[HexEditor->Core().InsertMode() ? 1 : 0]));
    QPalette palette = spStatus->palette();
    // The status text turns red while no programmer is connected.
    palette.setColor(QPalette::WindowText, Link.Connected()
                                               ? QApplication::palette().color(QPalette::WindowText)
                                               : QColor(255, 0, 0));
    spStatus->setPalette(palette);
}

bool TFrmMain::event(QEvent* Event) {
    // The base class handles the event first; the idle refresh runs after it and leaves the
    // returned result unchanged.
    const bool handled = QMainWindow::event(Event);
    if (Event->type() == QEvent::WindowActivate || Event->type() == QEvent::UpdateRequest)
        ApplicationIdle();
    return handled;
}

void TFrmMain::EditorSelectionChanged() {
    const int caret = HexEditor->Core().CaretPosition();
    // The status shows the caret's offset text as the editor formats it, followed by its decimal
    // position.
    spOffset->setText(
        Q(FormatText(MainTexts.sEditorOffset, {HexEditor->Core().OffsetText(caret), int64_t{caret}})));
}

// --- Message boxes ---

void TFrmMain::ShowError(const std::string& Text) {
    // Errors and warnings go to the log and to a box; only an error is kept in LastErrorText, and
    // information is neither logged nor kept.
    CaptureLogMessage(Text);
    LastErrorText = Text;
    TMessageBoxes::Show(this, QMessageBox::Critical, Q(MainTexts.Caption), Q(Text));
}

void TFrmMain::ShowWarning(const std::string& Text) {
    CaptureLogMessage(Text);
    TMessageBoxes::Show(this, QMessageBox::Warning, Q(MainTexts.Caption), Q(Text));
}

void TFrmMain::ShowInfo(const std::string& Text) {
    TMessageBoxes::Show(this, QMessageBox::Information, Q(MainTexts.Caption), Q(Text));
}

// --- The operations' window ---

void TFrmMain::SetProgress(int Percent) {
    PB->setValue(Percent);
}

void TFrmMain::ShowProgressFailed() {
    PB->setFormat(Q(MainTexts.sProgressFailed));
    PB->setTextVisible(true);
    PB->setProperty("failed", true);
}

void TFrmMain::ClearProgressFailed() {
    PB->setTextVisible(false);
    PB->setProperty("failed", false);
}

void TFrmMain::ShowOperationStatus(const std::string& Text) {
    OperationStatusText = Q(Text);
    spUseTime->setText(OperationStatusText);
}

void TFrmMain::ShowLiveProgress(const TLiveProgress& Live) {
    const QString live = Q(Live.Text());
    // A live text is appended after two blanks: status "Reading" and live "50 KB/s" give "Reading
    // 50 KB/s"; an empty live text leaves the status alone.
    spUseTime->setText(live.isEmpty() ? OperationStatusText : OperationStatusText + "  " + live);
}

void TFrmMain::ProcessMessages() {
    // Pending events, such as repaints or a click on a stop control, are handled while an
    // operation is under way.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

uint32_t TFrmMain::TickCount() {
    // Time since the constructor started Clock, cut to 32 bits, so the count wraps after 2^32
    // ticks.
    return static_cast<uint32_t>(Clock.elapsed());
}

// --- The ChipBuffer ---

void TFrmMain::ReadRange(uint8_t* Destination, int32_t Position, int32_t Count) {
    HexEditor->Core().ReadRange(Destination, Position, Count);
}

void TFrmMain::WriteRange(const uint8_t* Source, int32_t Position, int32_t Count) {
    // While ChipCapture is set, chip data goes into it and not into the editor; a write that does
    // not fit, e.g. Position 1000 and Count 25 into 1024 bytes, is dropped.
    if (ChipCapture != nullptr) {
        if (Position >= 0 && Count >= 0 &&
            static_cast<size_t>(Position) + static_cast<size_t>(Count) <= ChipCapture->size())
            std::memcpy(ChipCapture->data() + Position, Source, static_cast<size_t>(Count));
        return;
    }
    // The chip's data arrives: what it replaces stays one undoable step.
    Tools->RecordBulkWrite(Position, Count, MainTexts.BufferTools.sUndoRead);
    // Recording comes before the write, so the undo step holds the bytes the write replaces.
    HexEditor->Core().WriteRange(Source, Position, Count);
}

void TFrmMain::ClearModified() {
    if (ChipCapture != nullptr)
        return; // the buffer was not read into
    HexEditor->Core().MarkUnmodified();
}

void TFrmMain::Refresh() {
    HexEditor->Core().Refresh();
}

// --- Chip selection ---

void TFrmMain::ChipLoaded() {
    auto& editor = HexEditor->Core();
    // Shrinking to 0 first and then growing with a fill byte of 0xFF makes the whole new buffer
    // 0xFF, e.g. 256 bytes of 0xFF for a 256-byte chip, whatever the old buffer held.
    editor.SetDataLength(0);
    editor.SetGrowthFillByte(0xFF);
    editor.SetDataLength(SelectedChip.ChipInfo.Size);
    // A fresh blank buffer: nothing in it to save, nothing to undo.
    editor.SetDataModified(false);
    // BufferSize is taken from the editor, so it is the length the editor actually holds.
    SelectedChip.BufferSize = editor.DataLength();
    CurrentFileName.clear(); // a blank buffer of the new chip's size belongs to no file
    lbSize->setText(Q(SelectedChip.ChipInfo.ChipSize));
    BtnDetect->setVisible(Selection.FamilyIndex() == ctSpiFlash25);
    UpdateOrgChoice();
    ApplyEnabledState();
    lbInfo->clear();
    ShowVoltageWarning();
    // Focus moves to the editor only once the window has been shown; during construction it stays
    // where it is.
    if (Shown)
        HexEditor->setFocus();
}

void TFrmMain::SyncChipLists() {
    // Signals are blocked while the lists are refilled, so setting items and indices does not call
    // the change handlers back into Selection.
    const QSignalBlocker blockType(cbChipType);
    const QSignalBlocker blockManufacture(cbManufacture);
    const QSignalBlocker blockName(cbChipName);
    cbChipType->setCurrentIndex(Selection.FamilyIndex());
    cbManufacture->clear();
    for (const auto& name : Selection.Manufacturers())
        cbManufacture->addItem(Q(name));
    cbManufacture->setCurrentIndex(Selection.ManufactureIndex());
    cbChipName->clear();
    for (size_t i = 0; i < Selection.ChipNames().size(); ++i)
        cbChipName->addItem(ChipNameText(i));
    cbChipName->setCurrentIndex(Selection.ChipIndex());
    // A negative picture family leaves the socket picture as it was.
    if (Selection.PictureFamily() >= 0)
        Image->setPixmap(SocketPicture(Selection.PictureFamily(), palette().color(QPalette::Window)));
}

QString TFrmMain::ChipNameText(size_t Index) const {
    // ChipNames and ChipVoltages are parallel lists, read at the same index.
    return Q(WithLowVoltageMark(Selection.ChipNames()[Index], Selection.ChipVoltages()[Index], MainTexts));
}

void TFrmMain::ChangeSelection(const std::function<void()>& Change) {
    bool failed = false;
    try {
        Change();
    } catch (const std::exception& error) {
        // The buffer keeps what it holds; the chip it was meant for is no longer known.
        failed = true;
        // The chip is reset to an empty TSelectedChip; after the sync below, the manufacturer and
        // chip lists and the size label are emptied as well.
        SelectedChip = TSelectedChip{};
        ShowException(error);
    }
    // The lists follow Selection after every change, failed or not.
    SyncChipLists();
    if (failed) {
        const QSignalBlocker blockManufacture(cbManufacture);
        const QSignalBlocker blockName(cbChipName);
        cbManufacture->clear();
        cbChipName->clear();
        lbSize->clear();
    }
}

void TFrmMain::cbChipTypeChange(int Index) {
    ChangeSelection([this, Index] { Selection.cbChipTypeChange(Index); });
}

void TFrmMain::cbManufactureChange(int Index) {
    ChangeSelection([this, Index] { Selection.cbManufactureChange(Index); });
}

void TFrmMain::cbChipNameChange(int Index) {
    ChangeSelection([this, Index] { Selection.cbChipNameChange(Index); });
}

std::vector<TChipIdRow> TFrmMain::SpiChipIdRows() {
    return DM.SpiChipIdRows();
}

void TFrmMain::SelectChip(int ChipType, const std::string& Manufacture, const std::string& ChipName) {
    // References are captured; the change runs before SelectChip returns, so the strings are still
    // alive.
    ChangeSelection([&] { Selection.SelectChip(ChipType, Manufacture, ChipName); });
}

std::vector<TDetectCandidate> TFrmMain::FindChipsByIds(uint8_t ManufactureID, uint8_t DeviceID) {
    return DM.FindChipsByIds(ManufactureID, DeviceID);
}

void TFrmMain::ShowChipInfo(const std::string& Text) {
    lbInfo->setText(Q(Text));
    ShowVoltageWarning();
}

void TFrmMain::ShowException(const std::exception& Error) {
    // The caption is set first, so the box carries the current caption even before the next idle
    // refresh.
    TVellcrestApplication::SetErrorCaption(Q(MainTexts.Caption));
    TVellcrestApplication::ShowException(this, Error);
}

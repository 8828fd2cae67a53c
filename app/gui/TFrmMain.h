#pragma once

#include "BufferFill.h"
#include "OperationLogLine.h"
#include "TChipBufferAccess.h"
#include "TChipCatalog.h"
#include "TChipOperations.h"
#include "TChipSelection.h"
#include "TConnectionStatusView.h"
#include "TFindState.h"
#include "TIniFile.h"
#include "TLangManager.h"
#include "TMainTexts.h"
#include "TOperationLogFile.h"
#include "TOperationOptions.h"
#include "TOperationWindow.h"
#include "TProgrammerLink.h"
#include "TRecentFiles.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class TBufferTools;
class TChipQueries;
class TDM;
class THexEditorEx;
class TLanguageMenu;
class TLogPanel;
class QUrl;

// The main window: menus, toolbar, the chip panel, the hex editor holding the ChipBuffer and the status
// bar. Every command is a handler here; the chip operations run inside their handlers with this window
// as their host.
class TFrmMain : public QMainWindow,
                 private TOperationWindow,
                 private TConnectionStatusView,
                 private TChipBufferAccess,
                 private TChipCatalog {
    Q_OBJECT

public:
    // ProgramFolder ends with '/': Config.ini (when writable there), Languages/ and the driver library
    // are looked for in it; Database is the chip database the lists come from.
    TFrmMain(const QString& ProgramFolder, TDM& Database);
    ~TFrmMain() override;

    void ShowError(const std::string& Text) override;
    void ShowWarning(const std::string& Text);
    void ShowInfo(const std::string& Text) override;
    void SetOperationsEnabled(bool Enabled) override;

    [[nodiscard]] THexEditorEx& Editor() { return *HexEditor; }
    [[nodiscard]] TProgrammerLink& Programmer() { return Link; }
    [[nodiscard]] TMainTexts& Texts() { return MainTexts; }
    [[nodiscard]] const TSelectedChip& Chip() const { return SelectedChip; }
    [[nodiscard]] bool Busy() const { return OperationRunning; }
    // History, checksums, compare and the chip map.
    [[nodiscard]] TBufferTools& BufferTools() { return *Tools; }

    // The chip commands, as the menu items and toolbar buttons call them.
    void mReadClick();
    void mWriteClick();
    void mVerifyClick();
    void mChkEmptyClick();
    void mCleanClick();
    void mAutoClick();
    void mDetectClick(bool FromMenu);
    // The status-register dialog of the selected SPI flash.
    void mStatusRegClick();
    // Asks the running operation to stop at its next safe point.
    void mStopClick();
    void mOpterOptionClick();
    void mHelpContentClick();
    void mAboutClick();
    void mExitClick();
    void BtnChipFindClick();
    // The buffer commands.
    void mOpenClick();
    void mSaveClick();
    void mSaveAsClick();
    void mFillClick();
    void mSwapClick();
    void mFindClick();
    void mFindNextClick();
    void mGotoClick();
    void mSelectAllClick();
    void mCopyClick();
    void mCopyAsHexClick();
    void mBufferClick();
    void mOpterClick();
    // Loads a file into the buffer, as Open and a drop on the window do; it becomes the current file.
    void OpenBufferFile(const QString& FileName);
    // The file Save writes to: the one loaded or saved last, empty when the buffer holds something
    // else (a new chip's blank buffer, what was read from the chip).
    [[nodiscard]] const QString& CurrentFile() const { return CurrentFileName; }
    // Tests answer this window's file dialogs: gets the dialog as set up, returns the chosen file or
    // nothing.
    std::function<QString(QFileDialog&)> FileDialogRunner;
    // Opens a URL (the user manual) in the desktop's browser; tests put their own in, to see what would
    // be opened. False when nothing could open it.
    std::function<bool(const QUrl&)> UrlOpener;
    // The file a dialog of this window returns, empty when the user cancelled.
    QString RunFileDialog(QFileDialog& Dialog);
    // The user manual, beside the program or in the installed data folder.
    static constexpr const char* ManualFileName = "Manual.html";
    [[nodiscard]] QString ManualPath() const;

    [[nodiscard]] TLangManager& Languages() { return LangManager; }

    // Runs a command; an error it raises is shown in the standard error box and ends only the command.
    template <typename TCommand>
    void Guarded(TCommand&& Command) {
        try {
            Command();
        } catch (const std::exception& error) {
            ShowException(error);
        }
    }
    void ShowException(const std::exception& Error);

    // Moves the chip lists to a chip (ChipType as the database codes it: 0 = SPI flash).
    void SelectChip(int ChipType, const std::string& Manufacture, const std::string& ChipName) override;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    // TOperationWindow
    void SetProgress(int Percent) override;
    void ShowProgressFailed() override;
    void ClearProgressFailed();
    void ShowOperationStatus(const std::string& Text) override;
    void ShowLiveProgress(const TLiveProgress& Live) override;
    void ProcessMessages() override;
    uint32_t TickCount() override;
    // TConnectionStatusView
    void ShowConnectionStatus(int32_t Handle) override;
    // TChipBufferAccess
    void ReadRange(uint8_t* Destination, int32_t Position, int32_t Count) override;
    void WriteRange(const uint8_t* Source, int32_t Position, int32_t Count) override;
    void ClearModified() override;
    void Refresh() override;
    // TChipCatalog
    std::vector<TDetectCandidate> FindChipsByIds(uint8_t ManufactureID, uint8_t DeviceID) override;
    std::vector<TChipIdRow> SpiChipIdRows() override;
    void ShowChipInfo(const std::string& Text) override;
    // TFrmMainDetect.cpp: the chooser among several fitting chips.
    int ChooseChip(const std::vector<TChipIdRow>& Candidates) override;
    bool ChecksChipInSocket() override { return true; }
    bool ProceedWithOtherChip(const std::string& Text) override;
    void UseSfdpChip(const TChipInfo& Chip) override;
    // A 1.8 V chip just selected: the chip panel says that it needs an adapter.
    void ShowVoltageWarning();

    void BuildMenus();
    void BuildToolbar();
    void BuildChipPanel();
    void BuildStatusBar();
    // TFrmMainProgrammers.cpp: the chooser among several programmers.
    void BuildProgrammerChooser();
    void OpenChosenProgrammer(const std::string& Driver);
    void RefreshProgrammerChooser();
    void cbProgrammerChange(int Item);
    void BuildPopupMenu();
    void BuildCentralArea();
    void CreateEditor();
    void SetUpLanguages();
    void RefreshTexts();
    void RunOperation(void (TChipOperations::*Operation)(), bool UsesBuffer, bool Logged = true);
    // After a command that found the chip different from the buffer: reads the chip aside and lists
    // the differences.
    void ListChipDifferences();
    // With "selected range only" on: the editor's selection (rounded out to whole sectors for an
    // erase), shown and confirmed, becomes the operation's range; false when the operation must not run.
    [[nodiscard]] bool ChooseOperationRange(void (TChipOperations::*Operation)());
    [[nodiscard]] bool ChipReady();
    [[nodiscard]] bool BufferFitsChip();
    [[nodiscard]] bool MayDiscardBuffer();
    // Runs a change of the chip lists; when the chip database fails it, no chip stays selected.
    void ChangeSelection(const std::function<void()>& Change);
    QAction* AddCommand(QMenu* Menu, const char* Name, const QString& Caption, const QKeySequence& Shortcut,
                        void (TFrmMain::*Handler)());
    QToolButton* AddButton(const char* Name, const QString& Caption, QAction* Action);

    void ApplyEnabledState();
    void ApplicationIdle();
    void EditorSelectionChanged();
    void ChipLoaded();
    void SyncChipLists();
    // The chip list's entry Index: the name, with the 1.8 V mark where it applies.
    [[nodiscard]] QString ChipNameText(size_t Index) const;
    void cbChipTypeChange(int Index);
    void cbManufactureChange(int Index);
    void cbChipNameChange(int Index);
    // The word size of a 93-series chip (TFrmMainMicrowire.cpp): shown only for one, changeable only
    // for one with an ORG pin, remembered in Config.ini.
    void UpdateOrgChoice();
    void cbOrgChange(int Index);
    void SyncOperationCaptions();
    void WriteConfigAtShutDown();
    void UpdateWindowTitle();
    void RestoreWindowPlace();
    void WriteWindowPlace();
    [[nodiscard]] std::string DriverFailureText() const;
    void ShowDriverFailure(bool Announce);

    // The operation log (TFrmMainLog.cpp): the panel, its file, and what each action leaves in them.
    void BuildLogPanel();
    void WriteLogPanelShown();
    void WriteLog(TLogEntry Entry);
    [[nodiscard]] uint32_t LogTick();
    [[nodiscard]] static std::optional<TLogRange> LogBufferRange(int64_t Size);
    [[nodiscard]] uint32_t BufferCrc32(int64_t Size);
    // The first error or warning box shown between start and end goes into the log line.
    void StartLogCapture();
    void CaptureLogMessage(const std::string& Text);
    std::string EndLogCapture();
    void LogChipOperation(void (TChipOperations::*Operation)(), uint32_t StartTick);
    void LogDetect(uint32_t StartTick);
    // Runs a file action and logs it, also when it throws (the error is passed on).
    void LogFileAction(const char* Operation, const QString& FileName, const std::function<void()>& Action);
    // The recent files (TFrmMainRecentFiles.cpp).
    void BuildRecentFilesMenu();
    void FillRecentFilesMenu();
    void RecentFilesChanged();
    void RememberRecentFile(const QString& FileName);
    void OpenRecentFile(const QString& FileName);

    TOperationLogFile LogFile{OperationLogPath()};
    bool LogFileFailureShown = false;
    std::optional<std::string> LoggedMessage;
    TLogPanel* LogPanel = nullptr;
    QAction* mLogPanel = nullptr;
    TRecentFiles RecentFiles;
    QMenu* mRecentFiles = nullptr;
    QAction* mClearRecentFiles = nullptr;

    QString Folder;
    TDM& DM;
    std::unique_ptr<TChipQueries> Queries;
    std::unique_ptr<TIniFile> ConfigIni;
    TMainTexts MainTexts;
    TOperationOptions Options;
    TProgrammerLink Link;
    // The selected chip: the selection fills it in, the operations and the dialogs read it.
    TSelectedChip SelectedChip;
    TChipSelection Selection;
    TChipOperations Operations;
    QElapsedTimer Clock;
    bool OperationRunning = false;
    bool Shown = false;
    bool DriverFailureAnnounced = false;
    std::optional<TFillDialogValues> LastFillValues;
    bool Closed = false;
    int Language = 2052;
    QTimer IdleTimer;
    QMetaObject::Connection FocusConnection;
    TLangManager LangManager;
    std::unique_ptr<TLanguageMenu> LanguageMenu;
    TFindState Find;
    std::string GotoText;
    QString LastOpenName;
    QString LastSaveName;
    QString CurrentFileName;

    THexEditorEx* HexEditor = nullptr;
    std::unique_ptr<TBufferTools> Tools;
    // While set, a chip read lands here instead of in the buffer.
    std::vector<uint8_t>* ChipCapture = nullptr;
    std::string LastErrorText;
    QComboBox* cbChipType = nullptr;
    QComboBox* cbManufacture = nullptr;
    QComboBox* cbChipName = nullptr;
    QLabel* lbSize = nullptr;
    QLabel* lbOrg = nullptr;
    QComboBox* cbOrg = nullptr;
    QComboBox* cbProgrammer = nullptr; // shown while several programmers are present
    QLabel* lbInfo = nullptr;
    QLabel* Image = nullptr;
    QProgressBar* PB = nullptr;
    QToolButton* BtnDetect = nullptr;
    QToolButton* BtnChipFind = nullptr;
    QLabel* spUseTime = nullptr;
    // The status pane's text before the live figures of a running operation were added to it.
    QString OperationStatusText;
    QLabel* spInsertMode = nullptr;
    QLabel* spModified = nullptr;
    QLabel* spOffset = nullptr;
    QLabel* spStatus = nullptr;
    QMenu* mOpter = nullptr;
    QMenu* mlanguages = nullptr;
    QAction* mAuto = nullptr;
    QAction* mDetect = nullptr;
    QAction* mSelectionOnly = nullptr;
    QAction* mStatusReg = nullptr;
    QAction* mStop = nullptr;
    // The Stop button's place on the toolbar: shown only while an operation runs, so that the toolbar
    // keeps its width (and its Exit button) at the window's smallest size.
    QAction* BtnStopPlace = nullptr;
    QAction* mCopy = nullptr;
    QAction* mCopyAsHex = nullptr;
    QAction* N7 = nullptr;
    QMenu* PopupMenu = nullptr; // the editor's menu: select all, copy, copy as hex
    QAction* pCopy = nullptr;
    QAction* pCopyAsHex = nullptr;
    QWidget* ChipPanel = nullptr;
    std::map<std::string, QToolButton*> Buttons;
    std::map<std::string, QAction*> Commands;

    // Controls that the busy state and the connection switch on and off.
    std::vector<QObject*> OperationControls; // need a programmer
    std::vector<QObject*> EditingControls;   // files, buffer tools, chip selection and options
    std::vector<QObject*> StopControls;      // only while an operation runs
};

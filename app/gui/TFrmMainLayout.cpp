// The main window's menus, toolbar, chip panel and status bar.
#include "SocketPicture.h"
#include "TFrmMain.h"
#include "ToolbarIcons.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString Text(const char* Utf8) {
    return QString::fromUtf8(Utf8);
}

} // namespace

QAction* TFrmMain::AddCommand(QMenu* Menu, const char* Name, const QString& Caption,
                              const QKeySequence& Shortcut, void (TFrmMain::*Handler)()) {
    auto* action = Menu->addAction(Caption);
    action->setObjectName(QString::fromLatin1(Name));
    action->setShortcut(Shortcut);
    if (Handler)
        connect(action, &QAction::triggered, this, [this, Handler] { Guarded([&] { (this->*Handler)(); }); });
    return action;
}

QToolButton* TFrmMain::AddButton(const char* Name, const QString& Caption, QAction* Action) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(Name));
    button->setText(Caption);
    button->setToolTip(Caption);
    button->setIcon(ToolbarIcon(Name));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(60, 40);
    button->setIconSize(QSize(20, 20));
    if (Action)
        connect(button, &QToolButton::clicked, Action, &QAction::trigger);
    return button;
}

void TFrmMain::BuildMenus() {
    auto* bar = menuBar();
    auto* mFile = bar->addMenu(Text("文件(&F)"));
    mFile->setObjectName("mFile");
    auto* mOpen = AddCommand(mFile, "mOpen", Text("打开(&O)"), QKeySequence("Ctrl+O"), &TFrmMain::mOpenClick);
    auto* mSave = AddCommand(mFile, "mSave", Text("保存(&S)"), QKeySequence("Ctrl+S"), &TFrmMain::mSaveClick);
    auto* mSaveAs = AddCommand(mFile, "mSaveAs", Text("另存为(&A)..."), QKeySequence("Ctrl+Shift+S"),
                               &TFrmMain::mSaveAsClick);
    mFile->addSeparator();
    AddCommand(mFile, "mExit", Text("退出(&X)"), QKeySequence("Ctrl+X"), &TFrmMain::mExitClick);

    auto* mBuffer = bar->addMenu(Text("缓冲区(&B)"));
    mBuffer->setObjectName("mBuffer");
    auto* mFill = AddCommand(mBuffer, "mFill", Text("填充缓充区(&F)"), {}, &TFrmMain::mFillClick);
    auto* mSwap = AddCommand(mBuffer, "mSwap", Text("高低字节交换(&S)"), {}, &TFrmMain::mSwapClick);
    mBuffer->addSeparator();
    mCopy = AddCommand(mBuffer, "mCopy", Text("复制(&C)"), QKeySequence("Ctrl+C"), &TFrmMain::mCopyClick);
    mCopyAsHex = AddCommand(mBuffer, "mCopyAsHex", Text("复制为HEX格式(&H)"), {}, &TFrmMain::mCopyAsHexClick);
    N7 = mBuffer->addSeparator();
    mCopy->setVisible(false);
    mCopyAsHex->setVisible(false);
    N7->setVisible(false);
    AddCommand(mBuffer, "mFind", Text("查找(&F)"), QKeySequence("Ctrl+F"), &TFrmMain::mFindClick);
    AddCommand(mBuffer, "mFindNext", Text("查找下一个(&N)"), QKeySequence("F3"), &TFrmMain::mFindNextClick);
    AddCommand(mBuffer, "mGoto", Text("转到(&G)..."), QKeySequence("Ctrl+G"), &TFrmMain::mGotoClick);
    mBuffer->addSeparator();
    AddCommand(mBuffer, "mSelectAll", Text("全选(&A)"), QKeySequence("Ctrl+A"), &TFrmMain::mSelectAllClick);
    connect(mBuffer, &QMenu::aboutToShow, this, &TFrmMain::mBufferClick);

    mOpter = bar->addMenu(Text("操作(&P)"));
    mOpter->setObjectName("mOpter");
    auto* mOpterOption =
        AddCommand(mOpter, "mOpterOption", Text("操作选项(&O)"), {}, &TFrmMain::mOpterOptionClick);
    mSelectionOnly = AddCommand(mOpter, "mSelectionOnly", Text("仅操作选中的范围(&L)"), {}, nullptr);
    mSelectionOnly->setCheckable(true);
    mOpter->addSeparator();
    mAuto =
        AddCommand(mOpter, "mAuto", Text("自        动(&A)"), QKeySequence("Ctrl+U"), &TFrmMain::mAutoClick);
    auto* mChkEmpty = AddCommand(mOpter, "mChkEmpty", Text("查        空(&B)"), QKeySequence("Ctrl+B"),
                                 &TFrmMain::mChkEmptyClick);
    auto* mRead =
        AddCommand(mOpter, "mRead", Text("读        取(&R)"), QKeySequence("Ctrl+R"), &TFrmMain::mReadClick);
    auto* mWrite = AddCommand(mOpter, "mWrite", Text("编        程(&W)"), QKeySequence("Ctrl+W"),
                              &TFrmMain::mWriteClick);
    auto* mVerify = AddCommand(mOpter, "mVerify", Text("校        验(&V)"), QKeySequence("Ctrl+V"),
                               &TFrmMain::mVerifyClick);
    auto* mClean = AddCommand(mOpter, "mClean", Text("擦        除(&E)"), QKeySequence("Ctrl+E"),
                              &TFrmMain::mCleanClick);
    mStop = AddCommand(mOpter, "mStop", Text("停        止(&T)"), QKeySequence(Qt::Key_Escape),
                       &TFrmMain::mStopClick);
    mOpter->addSeparator();
    mDetect = AddCommand(mOpter, "mDetect", Text("检测芯片(&D)"), QKeySequence("Ctrl+D"), nullptr);
    connect(mDetect, &QAction::triggered, this, [this] { mDetectClick(true); });
    mStatusReg = AddCommand(mOpter, "mStatusReg", Text("状态寄存器(&S)..."), {}, &TFrmMain::mStatusRegClick);
    connect(mOpter, &QMenu::aboutToShow, this, &TFrmMain::mOpterClick);

    mlanguages = bar->addMenu(Text("语言(Languages)(&L)"));
    mlanguages->setObjectName("mlanguages");

    auto* mHelp = bar->addMenu(Text("帮助(&H)"));
    mHelp->setObjectName("mHelp");
    AddCommand(mHelp, "mHelpContent", Text("帮助(&H)"), {}, &TFrmMain::mHelpContentClick);
    mHelp->addSeparator();
    AddCommand(mHelp, "mAbout", Text("关于(&A)"), {}, &TFrmMain::mAboutClick);

    OperationControls = {mAuto, mChkEmpty, mRead, mWrite, mVerify, mClean};
    EditingControls = {mOpen, mSave, mSaveAs, mFill, mSwap, mOpterOption};
    StopControls = {mStop};
    Commands = {{"mOpen", mOpen},          {"mSave", mSave},   {"mSaveAs", mSaveAs},
                {"mFill", mFill},          {"mSwap", mSwap},   {"mAuto", mAuto},
                {"mChkEmpty", mChkEmpty},  {"mRead", mRead},   {"mWrite", mWrite},
                {"mVerify", mVerify},      {"mClean", mClean}, {"mDetect", mDetect},
                {"mStatusReg", mStatusReg}};
}

void TFrmMain::BuildToolbar() {
    auto* toolbar = addToolBar(QStringLiteral("ToolBar"));
    toolbar->setObjectName("ToolBar");
    toolbar->setMovable(false);
    toolbar->setFixedHeight(42);
    struct TButton {
        const char* Name;
        const char* Caption;
        const char* Command;
    };
    const TButton buttons[] = {
        {"BtnOpen", "打开", "mOpen"},        {"BtnSave", "保存", "mSave"},
        {nullptr, nullptr, nullptr},         {"BtnFill", "填充", "mFill"},
        {"BtnSwap", "交换", "mSwap"},        {nullptr, nullptr, nullptr},
        {"BtnAuto", "自动", "mAuto"},        {"BtnChkEmpty", "查空", "mChkEmpty"},
        {"BtnRead", "读取", "mRead"},        {"BtnWrite", "编程", "mWrite"},
        {"BtnVerify", "校验", "mVerify"},    {"BtnClean", "擦除", "mClean"},
        {"BtnStop", "停止", "mStop"},        {nullptr, nullptr, nullptr},
        {"BtnHelp", "帮助", "mHelpContent"}, {"BtnAbout", "关于", "mAbout"},
        {nullptr, nullptr, nullptr},         {"BtnExit", "退出", "mExit"},
    };
    for (const auto& b : buttons) {
        if (b.Name == nullptr) {
            toolbar->addSeparator();
            continue;
        }
        auto* action = findChild<QAction*>(QString::fromLatin1(b.Command));
        auto* button = AddButton(b.Name, Text(b.Caption), action);
        QAction* placed = toolbar->addWidget(button);
        const QString command = QString::fromLatin1(b.Command);
        if (command == "mOpen" || command == "mSave" || command == "mFill" || command == "mSwap")
            EditingControls.push_back(button);
        else if (command == "mStop")
            BtnStopPlace = placed;
        else if (command != "mHelpContent" && command != "mAbout" && command != "mExit")
            OperationControls.push_back(button);
        Buttons[b.Name] = button;
    }
}

void TFrmMain::BuildChipPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("ChipPanel");
    panel->setFixedWidth(177);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);

    BtnChipFind = new QToolButton(panel);
    BtnChipFind->setObjectName("BtnChipFind");
    BtnChipFind->setText(Text("芯片查找(&F)"));
    BtnChipFind->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(BtnChipFind, &QToolButton::clicked, this, &TFrmMain::BtnChipFindClick);
    BtnDetect = new QToolButton(panel);
    BtnDetect->setObjectName("BtnDetect");
    BtnDetect->setText(Text("检测(&D)"));
    BtnDetect->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(BtnDetect, &QToolButton::clicked, this, [this] { mDetectClick(false); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnChipFind);
    buttons->addWidget(BtnDetect);
    layout->addLayout(buttons);

    auto* grid = new QGridLayout;
    auto addRow = [&](int row, const char* name, const char* caption, QWidget* field) {
        auto* label = new QLabel(Text(caption), panel);
        label->setObjectName(QString::fromLatin1(name));
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
    };
    cbChipType = new QComboBox(panel);
    cbChipType->setObjectName("cbChipType");
    cbManufacture = new QComboBox(panel);
    cbManufacture->setObjectName("cbManufacture");
    cbChipName = new QComboBox(panel);
    cbChipName->setObjectName("cbChipName");
    lbSize = new QLabel(panel);
    lbSize->setObjectName("lbSize");
    addRow(0, "Label1", "类型:", cbChipType);
    addRow(1, "Label2", "厂商:", cbManufacture);
    addRow(2, "Label3", "名称:", cbChipName);
    addRow(3, "Label4", "容量:", lbSize);
    cbOrg = new QComboBox(panel);
    cbOrg->setObjectName("cbOrg");
    cbOrg->addItems({"8", "16"});
    lbOrg = new QLabel("ORG:", panel);
    lbOrg->setObjectName("lbOrg");
    grid->addWidget(lbOrg, 4, 0);
    grid->addWidget(cbOrg, 4, 1);
    layout->addLayout(grid);

    lbInfo = new QLabel(panel);
    lbInfo->setObjectName("lbInfo");
    lbInfo->setWordWrap(true);
    lbInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lbInfo, 1);

    Image = new QLabel(panel);
    Image->setObjectName("Image");
    Image->setAlignment(Qt::AlignCenter);
    Image->setFixedSize(SocketPictureSize());
    layout->addWidget(Image, 0, Qt::AlignHCenter);
    PB = new QProgressBar(panel);
    PB->setObjectName("PB");
    PB->setFixedHeight(20);
    PB->setRange(0, 100);
    PB->setValue(0);
    PB->setTextVisible(false);
    layout->addWidget(PB);

    connect(cbChipType, &QComboBox::activated, this, &TFrmMain::cbChipTypeChange);
    connect(cbManufacture, &QComboBox::activated, this, &TFrmMain::cbManufactureChange);
    connect(cbChipName, &QComboBox::activated, this, &TFrmMain::cbChipNameChange);
    connect(cbOrg, &QComboBox::activated, this, &TFrmMain::cbOrgChange);

    OperationControls.push_back(BtnDetect);
    EditingControls.insert(EditingControls.end(),
                           {BtnChipFind, cbChipType, cbManufacture, cbChipName, cbOrg});
    ChipPanel = panel;
}

void TFrmMain::BuildStatusBar() {
    auto* bar = statusBar();
    bar->setObjectName("SB");
    bar->setSizeGripEnabled(true);
    auto pane = [&](const char* name) {
        auto* label = new QLabel(bar);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    spUseTime = pane("spUseTime");
    spInsertMode = pane("spInsertMode");
    spInsertMode->setAlignment(Qt::AlignCenter);
    spInsertMode->setMinimumWidth(50);
    spModified = pane("spModified");
    spModified->setVisible(false);
    spOffset = pane("spOffset");
    spOffset->setMinimumWidth(150);
    spStatus = pane("spStatus");
    spStatus->setMinimumWidth(160);
    bar->addWidget(spUseTime, 1);
    bar->addPermanentWidget(spInsertMode);
    bar->addPermanentWidget(spModified);
    bar->addPermanentWidget(spOffset);
    bar->addPermanentWidget(spStatus);
}

void TFrmMain::BuildPopupMenu() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    AddCommand(PopupMenu, "pSelectAll", Text("全选(&A)"), QKeySequence("Ctrl+A"), &TFrmMain::mSelectAllClick)
        ->setShortcutContext(Qt::WidgetShortcut);
    pCopy = AddCommand(PopupMenu, "pCopy", Text("复制(&C)"), QKeySequence("Ctrl+C"), &TFrmMain::mCopyClick);
    pCopy->setShortcutContext(Qt::WidgetShortcut);
    pCopyAsHex =
        AddCommand(PopupMenu, "pCopyAsHex", Text("复制为HEX格式(&H)"), {}, &TFrmMain::mCopyAsHexClick);
    connect(PopupMenu, &QMenu::aboutToShow, this, &TFrmMain::mBufferClick);
}

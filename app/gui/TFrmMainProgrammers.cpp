// Several programmers: the chooser in the status bar, shown while more than one is present. The chosen
// one is what every chip operation runs on, and is remembered in Config.ini.
#include "ConfigKeys.h"
#include "FormatText.h"
#include "TFrmMain.h"
#include "TIniFile.h"
#include "TProgrammerDevice.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStatusBar>

void TFrmMain::BuildProgrammerChooser() {
    cbProgrammer = new QComboBox(statusBar());
    cbProgrammer->setObjectName("cbProgrammer");
    cbProgrammer->setToolTip(QString::fromUtf8("选择芯片操作使用的编程器"));
    cbProgrammer->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbProgrammer->setVisible(false);
    statusBar()->addPermanentWidget(cbProgrammer);
    // Not while an operation runs: its chip sits in the programmer it started on.
    EditingControls.push_back(cbProgrammer);
    connect(cbProgrammer, &QComboBox::activated, this, &TFrmMain::cbProgrammerChange);
}

void TFrmMain::OpenChosenProgrammer(const std::string& Driver) {
    const int remembered = ConfigIni->ReadInteger(ConfigKeys::Config, ConfigKeys::ProgrammerIndex, 0);
    Link.Library().SelectDevice(remembered > 0 ? static_cast<uint32_t>(remembered) : 0);
    Link.OpenProgrammer(Driver);
    // The programmer used last time is not there now: the first one serves, as with a single one.
    if (Link.Library().SelectedDevice() != 0 && Link.Library().Loaded() &&
        !DeviceListed(Link.Library().Devices(), Link.Library().SelectedDevice()))
        Link.SwitchDevice(0);
}

void TFrmMain::RefreshProgrammerChooser() {
    const std::vector<TProgrammerDevice> devices = Link.Library().Devices();
    const QSignalBlocker quiet(cbProgrammer);
    cbProgrammer->clear();
    for (const TProgrammerDevice& device : devices) {
        const std::string place = device.Serial.empty() ? device.Path : device.Path + " " + device.Serial;
        cbProgrammer->addItem(
            QString::fromStdString(FormatText(MainTexts.sProgrammerDevice, {int64_t{device.Index}, place})),
            device.Index);
    }
    cbProgrammer->setCurrentIndex(cbProgrammer->findData(Link.Library().SelectedDevice()));
    cbProgrammer->setVisible(devices.size() > 1);
}

void TFrmMain::cbProgrammerChange(int Item) {
    const uint32_t index = cbProgrammer->itemData(Item).toUInt();
    if (OperationRunning || index == Link.Library().SelectedDevice())
        return;
    Link.SwitchDevice(index);
    ConfigIni->WriteInteger(ConfigKeys::Config, ConfigKeys::ProgrammerIndex, static_cast<int>(index));
}

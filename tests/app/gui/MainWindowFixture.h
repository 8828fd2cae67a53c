#pragma once
// The main window driven as a user drives it, with the emulated programmer, a program folder of the
// test's own (Config.ini, DataBase.Dat) and a runtime folder of the test's own (the single-copy lock).
#include "TDM.h"
#include "TFrmMain.h"
#include "THexEditorEx.h"
#include "TMessageBoxes.h"
#include "ch341sim.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// A question the window asked: its text and its buttons' captions.
struct TQuestion {
    std::string Text;
    std::vector<std::string> Buttons;
};

struct TBox {
    QMessageBox::Icon Icon;
    std::string Text;
};

inline std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Closes the next modal dialog that opens, with OK or Cancel, after letting Adjust change it.
inline void AnswerNextDialog(bool Accept, std::function<void(QDialog&)> Adjust = {}) {
    QTimer::singleShot(0, [Accept, Adjust] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no dialog opened";
        if (Adjust)
            Adjust(*dialog);
        Accept ? dialog->accept() : dialog->reject();
    });
}

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "appgui_tests";
        static char* argv[] = {name, nullptr};
        // The program and every copy a test starts take their lock, socket and log from here, never
        // from the user's session.
        struct TRuntimeFolder {
            std::filesystem::path Path =
                std::filesystem::temp_directory_path() / ("vellcrest-runtime-" + std::to_string(getpid()));
            TRuntimeFolder() {
                std::filesystem::create_directories(Path);
                chmod(Path.c_str(), 0700);
                setenv("XDG_RUNTIME_DIR", Path.c_str(), 1);
                // The operation log too, whatever test target runs the window.
                setenv("XDG_STATE_HOME", (Path / "state").c_str(), 1);
            }
            ~TRuntimeFolder() {
                std::error_code ignored;
                std::filesystem::remove_all(Path, ignored);
            }
        };
        static const TRuntimeFolder runtime;
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }

    void SetUp() override {
        Folder = std::filesystem::temp_directory_path() /
                 ("vellcrest-gui-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        std::filesystem::copy_file(SHIPPED_DATABASE, Folder / "DataBase.Dat");
        ConfigText("[Config]\nDriverDLL=" CH341SIM_PATH "\n");
        Simulator("[spi]\nsize = 1048576\njedec = EF4014\nrems = EF13\n");
        TMessageBoxes::SetAnswerer([this](QMessageBox::Icon icon, const QString&, const QString& text) {
            Boxes.push_back({icon, text.toStdString()});
        });
        // A question nobody expected fails the test and is cancelled.
        TMessageBoxes::SetQuestionAnswerer([this](const QString& text, const QStringList& buttons) {
            TQuestion question{text.toStdString(), {}};
            for (const auto& button : buttons)
                question.Buttons.push_back(button.toStdString());
            Questions.push_back(question);
            if (Answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << question.Text;
                return static_cast<int>(buttons.size()) - 1;
            }
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        Window.reset();
        Database.reset();
        TMessageBoxes::SetAnswerer({});
        TMessageBoxes::SetQuestionAnswerer({});
        std::filesystem::remove_all(Folder);
    }

    void ConfigText(const std::string& Text) { std::ofstream(Folder / "Config.ini") << Text; }
    void Simulator(const std::string& Text) {
        ASSERT_NE(ch341sim_configure(Text.c_str()), 0) << ch341sim_last_error();
        ch341sim_flush_events();
    }
    void Start() {
        Window.reset();
        Database.reset();
        Database = std::make_unique<TDM>(Folder.string() + "/", "");
        Window = std::make_unique<TFrmMain>(QString::fromStdString(Folder.string() + "/"), *Database);
        Window->show();
        QCoreApplication::processEvents();
    }
    // Pending notifications and posted calls run.
    void Settle() {
        ch341sim_flush_events();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    template <typename T>
    T* Find(const char* Name) {
        return Window->findChild<T*>(QString::fromLatin1(Name));
    }
    QString Status() { return Find<QLabel>("spStatus")->text(); }
    QString UseTime() { return Find<QLabel>("spUseTime")->text(); }
    void Choose(const char* List, const QString& Text) {
        auto* box = Find<QComboBox>(List);
        const int index = box->findText(Text);
        ASSERT_GE(index, 0) << Text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void SelectW25Q80() {
        Choose("cbChipType", "25 SPI FLASH");
        Choose("cbManufacture", "Winbond");
        Choose("cbChipName", "W25Q80BV");
    }
    // The Fill command, writing the 8-bit constant 5A over 0x10..0x1F.
    void Fill5AFrom10To1F() {
        AnswerNextDialog(true, [](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("txtbit1")->setText("5A");
            dialog.findChild<QLineEdit*>("txtBegin")->setText("10");
            dialog.findChild<QLineEdit*>("txtEnd")->setText("1F");
        });
        Window->mFillClick();
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& box : Boxes)
            texts.push_back(box.Text);
        return texts;
    }

    std::filesystem::path Folder;
    std::vector<TBox> Boxes;
    std::vector<TQuestion> Questions;
    // The buttons the next questions are answered with, by index.
    std::deque<int> Answers;
    std::unique_ptr<TDM> Database;
    std::unique_ptr<TFrmMain> Window;
};

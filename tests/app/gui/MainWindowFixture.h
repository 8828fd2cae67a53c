#pragma once

// The main window driven as a user drives it, with the emulated programmer and a program folder of the
// test's own (Config.ini, DataBase.Dat): what the main window's test suites share.
#include "TDM.h"
#include "TFrmMain.h"
#include "TMessageBoxes.h"
#include "TQuestionBox.h"
#include "ch341sim.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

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

class TMainWindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "appgui_tests";
        static char* argv[] = {name, nullptr};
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
        // Find Next at the end asks whether to go round; the answer is Answer's.
        TQuestionBox::SetAnswerer([this](const QString&, const QString& Text) {
            Questions.push_back(Text.toStdString());
            return Answer;
        });
    }
    void TearDown() override {
        TFrmMain::FileDialogRunner = {};
        Window.reset();
        Database.reset();
        TMessageBoxes::SetAnswerer({});
        TQuestionBox::SetAnswerer({});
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
    void Choose(const char* List, const QString& Text) {
        auto* box = Find<QComboBox>(List);
        const int index = box->findText(Text);
        ASSERT_GE(index, 0) << Text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& box : Boxes)
            texts.push_back(box.Text);
        return texts;
    }

    std::filesystem::path Folder;
    std::vector<TBox> Boxes;
    std::vector<std::string> Questions;
    bool Answer = false;
    std::unique_ptr<TDM> Database;
    std::unique_ptr<TFrmMain> Window;
};

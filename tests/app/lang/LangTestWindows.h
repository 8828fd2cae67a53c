/*
 * Builds small Qt windows shaped like the program's main window and options dialog, for the
 * translation tests. SetFormClassName tags each window with a form class name matching a section
 * of the language files, such as TFrmMain, and each child carries an object name. The texts start
 * in Chinese, so a translation visibly replaces them. EnsureQtApplication must run before any of
 * these windows is created.
 */
#pragma once

#include "FormTranslation.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <ostream>

// Lets GoogleTest print QString values in failure messages as quoted UTF-8 text.
inline void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}

// The application object every widget test needs, made once.
inline void EnsureQtApplication() {
    static int argc = 1;
    static char name[] = "applang_qt_tests";
    static char* argv[] = {name, nullptr};
    // Creates the application only on the first call and only when none exists yet. argc and argv
    // are static because QApplication needs them to outlive it.
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

// A main window in the shape of the program's: a File menu with Open, a tool button showing the Open
// action, a label and a tool tip.
struct TTestMainWindow {
    std::unique_ptr<QMainWindow> Window = std::make_unique<QMainWindow>();
    QMenu* mFile = nullptr;
    QAction* mOpen = nullptr;
    QToolButton* BtnOpen = nullptr;
    QLabel* LblChip = nullptr;

    TTestMainWindow() {
        SetFormClassName(*Window, "TFrmMain");
        Window->setWindowTitle("Vellcrest");
        mFile = Window->menuBar()->addMenu("文件(&F)");
        mFile->setObjectName("mFile");
        // The window is the action's parent, so the action lives as long as the window. The tool
        // button below takes its text from this action.
        mOpen = new QAction("打开(&O)", Window.get());
        mOpen->setObjectName("mOpen");
        mFile->addAction(mOpen);
        auto* toolbar = Window->addToolBar("MainToolbar");
        toolbar->setObjectName("MainToolbar");
        BtnOpen = new QToolButton(toolbar);
        BtnOpen->setObjectName("BtnOpen");
        BtnOpen->setDefaultAction(mOpen);
        toolbar->addWidget(BtnOpen);
        auto* central = new QWidget;
        LblChip = new QLabel("芯片", central);
        LblChip->setObjectName("LblChip");
        LblChip->setToolTip("选择芯片");
        Window->setCentralWidget(central);
    }
};

// The options dialog's check list: four checkable entries.
struct TTestOptionsWindow {
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    QListWidget* CL = nullptr;

    TTestOptionsWindow() {
        SetFormClassName(*Window, "TFrmOperOption");
        Window->setWindowTitle("操作选项");
        CL = new QListWidget(Window.get());
        CL->setObjectName("CL");
        for (const char* text : {"擦除", "查空", "编程", "校验"}) {
            auto* item = new QListWidgetItem(QString::fromUtf8(text), CL);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        // The second entry starts checked, so the list holds a mix of check states.
        CL->item(1)->setCheckState(Qt::Checked);
    }
};

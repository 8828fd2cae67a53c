#include "HexWidgetFixture.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>

#include <numeric>
#include <vector>

namespace {

// One application object for the whole test program.
class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "hexwidget_tests";
        static char* argv[] = {name, nullptr};
        App_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { App_.reset(); }

private:
    std::unique_ptr<QApplication> App_;
};

[[maybe_unused]] const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

} // namespace

void THexWidgetTest::SetUp() {
    Editor = std::make_unique<THexEditorEx>();
    Editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Editor->SetShowRuler(true);
    Editor->SetBytesPerColumn(1);
    Editor->SetGutterWidth(78);
    Core().SetMaxUndo(1);
    Editor->Core().OnGetOffsetText = [](THexEditorCore&, int64_t number, std::string& text) {
        text = FormatDigits(static_cast<uint32_t>(number), 16, 8);
    };
    Editor->OnInputError = [this](TCustomHexEditor&, const std::exception& error) {
        InputErrors.emplace_back(error.what());
    };
    Editor->resize(900, 400);
    Editor->show();
    QApplication::setActiveWindow(Editor.get());
    Editor->setFocus();
    ProcessEvents();
    Fill(64);
}

void THexWidgetTest::TearDown() {
    Editor.reset();
}

void THexWidgetTest::Fill(int length) {
    Core().SetDataLength(0);
    Core().SetDataLength(length);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    if (length > 0)
        Core().WriteRange(bytes.data(), 0, length);
    Core().SetDataModified(false);
    ProcessEvents();
}

void THexWidgetTest::FillWith(int length, uint8_t value) {
    Core().SetDataLength(0);
    Core().SetGrowthFillByte(value);
    Core().SetDataLength(length);
    Core().SetDataModified(false);
    ProcessEvents();
}

void THexWidgetTest::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(Editor.get(), key, modifiers);
}

void THexWidgetTest::ShiftKey(Qt::Key key) {
    QTest::keyPress(Editor.get(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(Editor.get(), key, Qt::ShiftModifier);
    QTest::keyRelease(Editor.get(), Qt::Key_Shift, Qt::NoModifier);
}

void THexWidgetTest::Type(const QString& text) {
    for (const QChar ch : text) {
        const int key = ch.unicode() < 128 ? int{ch.toUpper().unicode()} : int{Qt::Key_unknown};
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(Editor.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(Editor.get(), &release);
    }
}

QPoint THexWidgetTest::CellPoint(const THexCell& cell) {
    const QRect rect = Editor->CellRect(cell);
    return {rect.left() + Editor->CharWidth() / 2, rect.center().y()};
}

void THexWidgetTest::ProcessEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

#include "TFrmAbout.h"

#include "FormTranslation.h"
#include "FormatText.h"
#include "ToolbarIcons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmAbout::TFrmAbout(QWidget* Parent, const TMainTexts& Texts) : QDialog(Parent) {
    setObjectName("TFrmAbout");
    setWindowTitle(QString::fromStdString(Texts.sAboutCaption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(48, 48));
    auto* title = new QLabel(QString::fromStdString(Texts.Caption), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    auto* version =
        new QLabel(QString::fromStdString(FormatText(Texts.sVerCaption, {std::string(Version)})), this);
    auto* author = new QLabel(QString::fromStdString(Texts.sAuthorCaption + " " + Texts.sAuthor), this);
    auto* rights = new QLabel(QString::fromStdString(Texts.sCopyright), this);
    rights->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    auto* close = buttons->addButton(QString::fromStdString(Texts.sClose), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(version);
    text->addWidget(author);
    text->addWidget(rights);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SetFormClassName(*this, QStringLiteral("TFrmAbout"));
    TranslateFormTexts(*this);
}

#include "FormTranslation.h"

#include "QtLangFont.h"
#include "QtOwnTranslation.h"
#include "ScopeGuard.h"
#include "TLangManager.h"
#include "TranslatableProperties.h"

#include <QApplication>
#include <QFont>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <unordered_set>

namespace {

constexpr const char* FormClassProperty = "vellcrestFormClass";
// What a language changed in a window, as it was before: the texts by key, and the window's font.
constexpr const char* BuiltInTextsProperty = "vellcrestBuiltInTexts";
constexpr const char* BuiltInFontProperty = "vellcrestBuiltInFont";

bool IsForm(const QObject& Object) {
    return Object.property(FormClassProperty).isValid();
}

bool IsSkipped(const QObject& Object) {
    bool ok = false;
    return Object.property(TagProperty).toInt(&ok) == NoTranslateTag && ok;
}

// What the walk does with each key: Visit(key, present text, setter); font keys come with
// IsFont set and a setter that takes the font text.
using TVisit = std::function<void(const std::string& Key, const QString& Text, bool IsFont,
                                  const std::function<void(const QString&)>& Set)>;

void VisitObject(QObject& Object, const std::string& Base, bool Root, const TVisit& Visit) {
    for (auto& text : TTranslatableProperties::Instance().TextsOf(Object, Root))
        Visit(Base + "." + text.Name, text.Value, false, text.Set);
    auto* widget = qobject_cast<QWidget*>(&Object);
    // A widget that takes its parent's font keeps doing so; the window itself always has a font key.
    if (!widget || (!Root && !widget->testAttribute(Qt::WA_SetFont)))
        return;
    Visit(Base + ".!Font", QString(), true, [widget, Root](const QString& FontText) {
        TLangFont font;
        (void)font.Apply(FontText.toStdString()); // as far as it could be read
        const QWidget* parent = widget->parentWidget();
        ApplyLangFont(*widget, font, Root || !parent ? widget->font() : parent->font());
    });
}

void WalkChildren(QObject& Parent, const std::string& ClassName, std::unordered_set<QObject*>& Visited,
                  const TVisit& Visit) {
    for (QObject* child : Parent.children()) {
        if (IsSkipped(*child) || IsForm(*child) || !Visited.insert(child).second)
            continue;
        const QString name = child->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            VisitObject(*child, ClassName + "." + name.toStdString(), false, Visit);
        WalkChildren(*child, ClassName, Visited, Visit);
    }
}

void WalkForm(QWidget& Form, const TVisit& Visit) {
    if (IsSkipped(Form))
        return;
    const std::string className = FormClassName(Form).toStdString();
    std::unordered_set<QObject*> visited{&Form};
    VisitObject(Form, className, true, Visit);
    WalkChildren(Form, className, visited, Visit);
}

} // namespace

void SetFormClassName(QWidget& Form, const QString& ClassName) {
    Form.setProperty(FormClassProperty, ClassName);
}

QString FormClassName(const QWidget& Form) {
    const QVariant name = Form.property(FormClassProperty);
    return name.isValid() ? name.toString() : QString::fromLatin1(Form.metaObject()->className());
}

void SetComponentTag(QObject& Object, int Tag) {
    Object.setProperty(TagProperty, Tag);
}

void TranslateFormTexts(TLangManager& Manager, QWidget& Form) {
    const bool updates = Form.updatesEnabled();
    Form.setUpdatesEnabled(false);
    const TScopeGuard restore([&Form, updates] { Form.setUpdatesEnabled(updates); });

    const TIniLangFileStorage& storage = Manager.LanguageStorage();
    const bool builtIn = Manager.CurrentLanguageIndex() < 0;
    if (!Form.property(BuiltInFontProperty).isValid())
        Form.setProperty(BuiltInFontProperty, Form.font());
    if (builtIn)
        Form.setFont(Form.property(BuiltInFontProperty).value<QFont>());
    if (!builtIn && storage.Loaded()) {
        // The language font's name and size; what it leaves open is the default GUI font's.
        const TLangFont& language = storage.LanguageFont();
        const QFont system = QApplication::font();
        QFont font = Form.font();
        font.setFamily(language.Name ? QString::fromStdString(*language.Name) : system.family());
        if (language.Size)
            font.setPointSize(*language.Size);
        else if (system.pointSizeF() > 0)
            font.setPointSizeF(system.pointSizeF());
        Form.setFont(font);
    }
    // Only texts a language changed are put back, so what the program wrote itself stays.
    QVariantMap builtInTexts = Form.property(BuiltInTextsProperty).toMap();
    WalkForm(Form, [&](const std::string& Key, const QString& Present, bool IsFont,
                       const std::function<void(const QString&)>& Set) {
        const QString key = QString::fromStdString(Key);
        QString text = QString::fromStdString(Manager.LookupText(Key));
        if (builtIn && !IsFont && builtInTexts.contains(key))
            text = builtInTexts.value(key).toString();
        if (text.isEmpty())
            return;
        if (!builtIn && !IsFont && !builtInTexts.contains(key))
            builtInTexts.insert(key, Present);
        try {
            Set(text);
        } catch (const std::exception&) {
            // A text the widget refuses is left as it was; the other texts still change.
        }
    });
    Form.setProperty(BuiltInTextsProperty, builtInTexts);
}

void TranslateFormTexts(QWidget& Form) {
    if (TLangManager* manager = ActiveLangManager())
        TranslateFormTexts(*manager, Form);
}

void TranslateOpenWindows(TLangManager& Manager) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (IsForm(*window))
            TranslateFormTexts(Manager, *window);
}

void InstallQtTranslation(TLangManager& Manager) {
    Manager.SetWindowTranslator([](TLangManager& manager) {
        ApplyQtOwnTranslation(manager);
        TranslateOpenWindows(manager);
    });
}

std::vector<TFormKey> CollectFormKeys(QWidget& Form) {
    std::vector<TFormKey> keys;
    WalkForm(Form, [&](const std::string& Key, const QString& Text, bool IsFont,
                       const std::function<void(const QString&)>&) {
        keys.push_back({Key, Text, IsFont});
    });
    return keys;
}

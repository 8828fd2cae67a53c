#pragma once

#include <QString>

#include <string>
#include <vector>

class QObject;
class QWidget;
class TLangManager;

// Translating a window by component. The keys of a window W whose class name is C:
//   C.P               a text P of the window itself (C.Caption is its title)
//   C.N.P             a text P of the object named N (QObject::objectName) anywhere inside the window,
//                     e.g. TFrmMain.mOpen.Caption, TFrmOperOption.CL.Items.Text,
//                     TFrmChipSel.DBGrid.Columns.Item0.Title.Caption
//   C.!Font, C.N.!Font   the font of the window, or of a widget that does not take its parent's font
// Which texts an object has is fixed by TTranslatableProperties. An object whose "Tag" property is
// NoTranslateTag is left alone with everything inside it; unnamed objects and Qt's own inner parts
// ("qt_" names) have no keys, and a window inside the window (one with its own class name) is
// translated on its own. A text changes only when the language has a non-empty text for its key.

inline constexpr int NoTranslateTag = 2001;
inline constexpr const char* TagProperty = "Tag";

// The class name a window's keys start with ("TFrmMain"). Windows set it when they are created;
// without it the window's meta-object class name is used.
void SetFormClassName(QWidget& Form, const QString& ClassName);
[[nodiscard]] QString FormClassName(const QWidget& Form);
// Marks an object (and all inside it) as not translated, or translated again.
void SetComponentTag(QObject& Object, int Tag);

// Translates Form with Manager: repainting is suspended meanwhile; when a language is current and its
// file was read the window takes the language font's name and size; then every text and font of the
// window and its objects whose key the language defines is changed.
void TranslateFormTexts(TLangManager& Manager, QWidget& Form);
// The same with ActiveLangManager(); does nothing when there is none. Every window of the program
// calls it at the end of its creation.
void TranslateFormTexts(QWidget& Form);
// Translates every window that has a class name set (SetFormClassName).
void TranslateOpenWindows(TLangManager& Manager);
// Makes Manager translate every open window after each language switch and gives the system
// language list the toolkit's language names.
void InstallQtTranslation(TLangManager& Manager);

// Every key a window looks up, in walk order, with the text the window has now. Font keys are
// optional in a language file and marked as such.
struct TFormKey {
    std::string Key;
    QString Text;
    bool IsFont = false;
};
[[nodiscard]] std::vector<TFormKey> CollectFormKeys(QWidget& Form);

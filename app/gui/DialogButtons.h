#pragma once

class QDialog;
class QDialogButtonBox;
class QString;

// The accept/cancel row of the program's small dialogs: "Btns" holding the default accepting button
// (object name AcceptName) and "BtnCancel" ("取消(&C)"), wired to the dialog's accept and reject. The
// captions are the built-in Chinese ones; the language files translate them by these object names.
[[nodiscard]] QDialogButtonBox* AcceptCancelButtons(QDialog& Dialog, const QString& AcceptCaption,
                                                    const char* AcceptName);

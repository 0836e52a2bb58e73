// The dialog that asks for one required line of text (a reason, an answer): a title, an optional
// line above a field of up to three lines, "انصراف" and a confirm button. Confirming with nothing
// but blanks keeps it open and marks the field (which shakes); otherwise it closes with the
// trimmed text. "انصراف", Esc and a click outside give none.
//
// Name the args first: g++ 12 destroys a braced temporary inside a co_await expression twice.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace brivel {

struct TextDialogArgs {
  QString title;
  QString message;     // above the field; empty: none
  QString fieldLabel;  // the field's caption; empty: none
  QString hint;
  QString requiredError = QStringLiteral("این بخش را پر کنید.");
  QString confirmLabel;
  bool destructive = false;
  QString initial;
  // False: "ثبت" takes a blank text too (a note cleared) and gives the text back as typed.
  bool required = true;
  // Above 0: what is typed or pasted is cut at this many characters.
  int maxLength = 0;
  // Names the dialog and its parts: "…Dialog", "…Field", "…Back", "…Submit".
  QString name = QStringLiteral("appText");
};

// None when the dialog was left or no overlay host serves `context`. With `submit` the dialog
// runs it with the text and closes only when it answers true: a failed write keeps the dialog and
// what was typed.
QCoro::Task<std::optional<QString>> askAppText(QWidget* context, TextDialogArgs args, std::function<QCoro::Task<bool>(QString text)> submit = {});

}  // namespace brivel

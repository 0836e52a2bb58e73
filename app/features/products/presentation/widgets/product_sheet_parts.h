// What the two item sheets share: the header with the product's picture and a
// close button, two fields that stand side by side from a width on, and the scrolling body.
#pragma once

#include <QBoxLayout>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace brivel {

class AppIconButton;

// Two fields side by side, each half the width less 10 px, from `wideFrom` on; stacked 12 apart
// below it.
class SideBySideFields : public QWidget {
 public:
  SideBySideFields(QWidget* first, QWidget* second, int wideFrom, QWidget* parent = nullptr);
  bool isWide() const { return layout_->direction() != QBoxLayout::TopToBottom; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QBoxLayout* layout_;
  int wideFrom_;
};

struct ProductSheetHeaderArgs {
  std::optional<QString> pictureUrl;
  QUrl fileHost;
  int thumbnailSize = 58;
  QString title;
  QString name;
  QString countLine;
};

// The header; its close button dismisses the sheet.
QWidget* productSheetHeader(const ProductSheetHeaderArgs& args, QWidget* sheet);

// A column on `host` without margins (or with `margin` on every side).
QVBoxLayout* productColumn(QWidget* host, int spacing, int margin = 0);

// Puts `next` in the stack in place of `body` (which goes later) and shows it.
void swapProductBody(QStackedLayout* stack, QWidget*& body, QWidget* next);

// A scroll area over `content` that hides the keyboard when dragged.
QScrollArea* productSheetScroll(QWidget* content);

}  // namespace brivel

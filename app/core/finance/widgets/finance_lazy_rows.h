// A column of rows of which only those near the visible part of the enclosing scroller have
// views (VirtualRows), for the ledger's "show all".
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/core/widgets/virtual_rows.h"

class QScrollArea;

namespace brivel {

class FinanceLazyRows : public QWidget {
  Q_OBJECT
 public:
  explicit FinanceLazyRows(int spacing, QWidget* parent = nullptr);

  void reset(int count, RowBuilder builder);
  // The shown rows' data changed: they are bound again.
  void rebind();
  int count() const { return rows_.count(); }
  QWidget* viewAt(int row) const { return rows_.viewAt(row); }
  int viewCount() const { return rows_.viewCount(); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void follow();
  void arrange();

  VirtualRows rows_;
  QPointer<QScrollArea> scroller_;
  qint64 lastHeight_ = -1;
  bool arranging_ = false;
};

}  // namespace brivel

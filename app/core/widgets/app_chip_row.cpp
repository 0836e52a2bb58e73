#include "app/core/widgets/app_chip_row.h"

#include <QHBoxLayout>
#include <QScrollBar>

namespace brivel {

AppChipRow::AppChipRow(QList<QWidget*> children, int gutter, int height, QWidget* parent)
    : QScrollArea(parent), children_(std::move(children)), gutter_(gutter) {
  setObjectName(QStringLiteral("appChipRow"));
  setFrameShape(QFrame::NoFrame);
  setFixedHeight(height);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  viewport()->setAutoFillBackground(false);
  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("appChipRowStrip"));
  strip->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(gutter_, 0, gutter_, 0);
  row->setSpacing(kGap);
  for (QWidget* child : children_) row->addWidget(child, 0, Qt::AlignVCenter);
  row->addStretch(1);
  setWidget(strip);
}

AppChipRow* AppChipRow::withGutter(int gutter) {
  if (gutter != gutter_) {
    gutter_ = gutter;
    widget()->layout()->setContentsMargins(gutter_, 0, gutter_, 0);
  }
  return this;
}

}  // namespace brivel

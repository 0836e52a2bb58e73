/*
 * Shows one widget built from the router's path and swaps it whenever the router reports a change,
 * starting with a first build in the constructor.
 */
#include "app/core/router/live_location.h"

#include <QVBoxLayout>

#include "app/core/router/app_router.h"

namespace brivel {

LiveLocation::LiveLocation(AppRouter& router, Builder builder, QWidget* parent)
    : QWidget(parent), router_(router), builder_(std::move(builder)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  connect(&router_, &AppRouter::changed, this, &LiveLocation::rebuild);
  rebuild();
}

void LiveLocation::rebuild() {
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    // Deletion waits for the event loop, because the change may come from a handler inside the old
    // content.
    content_->deleteLater();
  }
  content_ = builder_ ? builder_(router_.path()) : nullptr;
  if (content_) layout()->addWidget(content_);
}

}  // namespace brivel

// The finance screen in the gallery, and the demo the snapshot tool renders: a dashboard over a
// sample data set whose callbacks answer at once and record what a page would receive.
#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "app/core/finance/widgets/finance_dashboard.h"
#include "tools/gallery/component_gallery.h"

namespace brivel::gallery {

QList<GallerySection> financeSections();

// Callbacks over `data`: cards and settlements load from it, saves and deletes succeed; each call
// is handed to `record` as one line ("onAddCard cardNumber=… …").
FinanceCallbacks recordingFinanceCallbacks(const FinanceData& data, std::function<void(const QString&)> record);

// The sample "settling", "plain" or "empty" in a dashboard; null for another name.
FinanceDashboard* financeDemo(const QString& sample, std::function<void(const QString&)> record, QWidget* parent = nullptr);

}  // namespace brivel::gallery

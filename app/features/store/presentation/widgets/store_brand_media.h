// The store's banner across the top with its logo circle overlapping the banner's lower edge,
// a chip to change the banner and a camera badge on the logo, then a caption. The store page
// shows it; the wizard's first step reuses it with picking. A busy picture shows a ring and
// ignores taps; a picture that fails to load shows its placeholder.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QNetworkReply;

namespace brivel {

class AppSpinner;
class AppText;
class StoreBrandChip;

struct StoreBrandMediaArgs {
  std::optional<QString> bannerUrl;
  std::optional<QString> logoUrl;
  QByteArray bannerBytes;
  QByteArray logoBytes;
  bool bannerBusy = false;
  bool logoBusy = false;
  std::function<void()> onBanner;
  std::function<void()> onLogo;
};

class StoreBrandMedia : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBlockHeight = 206;
  static constexpr int kBannerHeight = 160;
  static constexpr int kLogoSize = 92;

  explicit StoreBrandMedia(StoreBrandMediaArgs args, QWidget* parent = nullptr);
  ~StoreBrandMedia() override;

  // Updates the block in place (a finished upload changes its own tile only).
  void setArgs(StoreBrandMediaArgs args);
  const StoreBrandMediaArgs& args() const { return args_; }
  bool hasBanner() const;
  bool hasLogo() const;
  QRect bannerRect() const;
  QRect logoRect() const;
  StoreBrandChip* bannerChip() const { return chip_; }
  // Whether each picture is shown (bytes or a loaded address) rather than its placeholder.
  bool bannerShown() const { return !banner_.isNull(); }
  bool logoShown() const { return !logo_.isNull(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Loaded {
    QString url;
    QPointer<QNetworkReply> reply;
  };
  void apply(bool force);
  void fetch(Loaded& slot, const std::optional<QString>& url, QImage& into);
  void place();

  StoreBrandMediaArgs args_;
  QImage banner_;
  QImage logo_;
  Loaded bannerLoad_;
  Loaded logoLoad_;
  StoreBrandChip* chip_;
  AppSpinner* logoRing_;
  QWidget* canvas_;
  AppText* caption_;
};

// The chip at the banner's top end corner: "افزودن بنر" / "تغییر بنر", a ring while busy.
class StoreBrandChip : public QWidget {
  Q_OBJECT
 public:
  explicit StoreBrandChip(QWidget* parent = nullptr);
  void setState(QString label, bool busy);
  QString label() const { return label_; }
  bool busy() const { return busy_; }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void pressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString label_;
  bool busy_ = false;
  AppSpinner* ring_;
};

}  // namespace brivel

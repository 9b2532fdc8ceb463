#include "traycontrol/windows/traylet.h"

#include "traycontrol/tipfield.h"

#include <QTimer>
#include <QVariant>

static void initNotibarResources() {
  Q_INIT_RESOURCE(notibar);
}

namespace {

const QString kNormalPicture = QStringLiteral("NormalPicture");
const QString kAnimPicture = QStringLiteral("AnimPicture");
const QString kAnimDelay = QStringLiteral("AnimDelay");
const QString kAnimating = QStringLiteral("Animating");
const QString kIconText = QStringLiteral("IconText");

QVariant readProperty(QObject *bag, const QString &name, const QVariant &defaultValue) {
  QVariant value;
  if (!bag ||
      !QMetaObject::invokeMethod(bag, "ReadProperty", Qt::DirectConnection, Q_RETURN_ARG(QVariant, value),
                                 Q_ARG(QString, name), Q_ARG(QVariant, defaultValue)))
    return defaultValue;
  return value.isValid() ? value : defaultValue;
}

void writeProperty(QObject *bag, const QString &name, const QVariant &value) {
  if (bag)
    QMetaObject::invokeMethod(bag, "WriteProperty", Qt::DirectConnection, Q_ARG(QString, name),
                              Q_ARG(QVariant, value));
}

}  // namespace

Traylet::Traylet(std::unique_ptr<TrayBackend> backend, QObject *parent)
    : QObject(parent), backend_(backend.release()), timer1_(new QTimer(this)) {
  initNotibarResources();
  backend_->setParent(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  picNormal_ = designNormalPicture();
  picAnimate_ = designAnimPicture();
  trayData_.tip = TipField::blank();
  connect(timer1_, &QTimer::timeout, this, &Traylet::Timer1_Timer);
  connect(backend_, &TrayBackend::mouseEvent, this, &Traylet::picTray_MouseMove);
}

Traylet::~Traylet() {
  if (iconAdded_) DeleteIcon();
}

QIcon Traylet::designNormalPicture() {
  initNotibarResources();
  return QIcon(QStringLiteral(":/notibar/normal.png"));
}

QIcon Traylet::designAnimPicture() {
  initNotibarResources();
  return QIcon(QStringLiteral(":/notibar/anim.png"));
}

QString Traylet::IconText() const {
  return TipField::readBack(trayData_.tip);
}

void Traylet::setIconText(const QString &text) {
  trayData_.tip = TipField::fromText(text);
  // A tip set before the first show waits for it.
  if (normalShown_)
    ShowNormalIcon();
  else if (animShown_)
    ShowAnimIcon();
  Q_EMIT PropertyChanged(kIconText);
}

void Traylet::setNormalPicture(const QIcon &picture) {
  picNormal_ = picture;
  Q_EMIT PropertyChanged(kNormalPicture);
}

void Traylet::setAnimPicture(const QIcon &picture) {
  picAnimate_ = picture;
  Q_EMIT PropertyChanged(kAnimPicture);
}

void Traylet::setAnimDelay(int ms) {
  animDelay_ = ms;
  applyTimer();
  Q_EMIT PropertyChanged(kAnimDelay);
}

void Traylet::setAnimating(bool on) {
  animating_ = on;
  applyTimer();
  if (!on && !addedByTimer_) {
    ShowNormalIcon();
  } else if (addedByTimer_) {
    // The icon only the animation put there goes; a restarted animation
    // brings it back at its next tick.
    DeleteIcon();
    addedByTimer_ = false;
  }
  Q_EMIT PropertyChanged(kAnimating);
}

void Traylet::applyTimer() {
  // A zero interval means no ticks at all, not a tick on every loop turn.
  if (animating_ && animDelay_ > 0) {
    timer1_->start(animDelay_);
  } else {
    timer1_->stop();
  }
}

void Traylet::LoadNormalIconData() {
  picTray_ = picNormal_;
  trayData_.id = 1;
  trayData_.icon = picTray_;
}

void Traylet::LoadAnimIconData() {
  picTray_ = picAnimate_;
  trayData_.id = 1;
  trayData_.icon = picTray_;
}

void Traylet::showLoaded() {
  if (!iconAdded_) {
    backend_->notify(TrayBackend::Op::Add, trayData_);
    iconAdded_ = true;
  } else {
    backend_->notify(TrayBackend::Op::Modify, trayData_);
  }
}

void Traylet::ShowNormalIcon() {
  LoadNormalIconData();
  showLoaded();
  normalShown_ = true;
  animShown_ = false;
}

void Traylet::ShowAnimIcon() {
  LoadAnimIconData();
  showLoaded();
  animShown_ = true;
  normalShown_ = false;
}

void Traylet::DeleteIcon() {
  backend_->notify(TrayBackend::Op::Delete, trayData_);
  iconAdded_ = false;
}

void Traylet::Timer1_Timer() {
  if (!iconAdded_) {
    ShowNormalIcon();
    addedByTimer_ = true;
  } else if (normalShown_) {
    ShowAnimIcon();
  } else if (animShown_) {
    ShowNormalIcon();
  }
}

void Traylet::picTray_MouseMove(int eventId) {
  switch (static_cast<TrayMouseEvent>(eventId)) {
    case TrayMouseEvent::MouseMove:
      Q_EMIT IconMouseMove();
      break;
    case TrayMouseEvent::LeftDown:
      Q_EMIT IconLeftDown();
      break;
    case TrayMouseEvent::LeftUp:
      Q_EMIT IconLeftUp();
      break;
    case TrayMouseEvent::LeftDouble:
      Q_EMIT IconLeftDouble();
      break;
    case TrayMouseEvent::RightDown:
      Q_EMIT IconRightDown();
      break;
    case TrayMouseEvent::RightUp:
      Q_EMIT IconRightUp();
      break;
    case TrayMouseEvent::RightDouble:
      Q_EMIT IconRightDouble();
      break;
  }
}

void Traylet::ReadProperties(QObject *bag) {
  setNormalPicture(qvariant_cast<QIcon>(readProperty(bag, kNormalPicture, QVariant::fromValue(QIcon()))));
  setAnimPicture(qvariant_cast<QIcon>(readProperty(bag, kAnimPicture, QVariant::fromValue(QIcon()))));
  // Straight into the timer: loading never shows, hides or deletes the icon.
  animDelay_ = readProperty(bag, kAnimDelay, 0).toInt();
  animating_ = readProperty(bag, kAnimating, false).toBool();
  applyTimer();
  setIconText(readProperty(bag, kIconText, QString()).toString());
}

void Traylet::WriteProperties(QObject *bag) const {
  if (!picNormal_.isNull()) writeProperty(bag, kNormalPicture, QVariant::fromValue(picNormal_));
  if (!picAnimate_.isNull()) writeProperty(bag, kAnimPicture, QVariant::fromValue(picAnimate_));
  if (animDelay_ != 0) writeProperty(bag, kAnimDelay, animDelay_);
  if (animating_) writeProperty(bag, kAnimating, animating_);
  const QString text = IconText();
  if (!text.isEmpty()) writeProperty(bag, kIconText, text);
}

/*
 * Runs one tray icon that hosts set up through properties and slots. A show call loads a picture
 * into m_trayData and passes the record to the backend, as Add the first time and as Modify while
 * the icon is there. The timer calls the same show methods to alternate the pictures, guided by
 * the flags they leave behind. Clicks travel the other way, from the backend's event number to a
 * signal of the control.
 */
#include "traycontrol/windows/traylet.h"

#include "traycontrol/tipfield.h"
#include "traycontrol/windows/pngicon.h"

#include <QTimer>
#include <QVariant>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays outside the one below.
static void initNotibarResources() {
  Q_INIT_RESOURCE(notibar);
}

namespace {

// These names are both the keys in a host's saved properties and the argument of PropertyChanged;
// changing one loses the values saved under it.
const QString kNormalPicture = QStringLiteral("NormalPicture");
const QString kAnimPicture = QStringLiteral("AnimPicture");
const QString kAnimDelay = QStringLiteral("AnimDelay");
const QString kAnimating = QStringLiteral("Animating");
const QString kIconText = QStringLiteral("IconText");

// Gives the default when there is no bag, when the bag has no such invokable method, and when it
// answers with an invalid value.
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
    : QObject(parent), m_backend(backend.release()), m_timer1(new QTimer(this)) {
  initNotibarResources();
  // The raw pointer from release() has an owner again from here: the backend is deleted with the
  // control's other children.
  m_backend->setParent(this);
  m_timer1->setObjectName(QStringLiteral("Timer1"));
  m_picNormal = designNormalPicture();
  m_picAnimate = designAnimPicture();
  m_trayData.tip = TipField::blank();
  connect(m_timer1, &QTimer::timeout, this, &Traylet::Timer1_Timer);
  connect(m_backend, &TrayBackend::mouseEvent, this, &Traylet::picTray_MouseMove);
}

Traylet::~Traylet() {
  // The backend is still alive here, since QObject deletes children only after this body has run.
  if (m_iconAdded) DeleteIcon();
}

QIcon Traylet::designNormalPicture() {
  // Static, so it can run before any control exists and must register the pictures itself;
  // repeated registration does no harm.
  initNotibarResources();
  return pngIcon(QStringLiteral(":/notibar/normal.png"));
}

QIcon Traylet::designAnimPicture() {
  initNotibarResources();
  return pngIcon(QStringLiteral(":/notibar/anim.png"));
}

QString Traylet::IconText() const {
  return TipField::readBack(m_trayData.tip);
}

void Traylet::setIconText(const QString &text) {
  m_trayData.tip = TipField::fromText(text);
  // A tip set before the first show waits for it.
  if (m_normalShown)
    ShowNormalIcon();
  else if (m_animShown)
    ShowAnimIcon();
  Q_EMIT PropertyChanged(kIconText);
}

void Traylet::setNormalPicture(const QIcon &picture) {
  // An icon already in the tray keeps its picture until the next show call loads this one.
  m_picNormal = picture;
  Q_EMIT PropertyChanged(kNormalPicture);
}

void Traylet::setAnimPicture(const QIcon &picture) {
  m_picAnimate = picture;
  Q_EMIT PropertyChanged(kAnimPicture);
}

void Traylet::setAnimDelay(int ms) {
  m_animDelay = ms;
  // Starting a running timer again begins a full new interval, so a changed delay counts from now.
  applyTimer();
  Q_EMIT PropertyChanged(kAnimDelay);
}

// The outcome depends on who put the icon up. If the host did, turning animation off returns to
// the normal picture, and turning it on changes nothing until the first tick. If a tick did, the
// icon is taken down in both cases. Turning animation off with no icon there adds one with the
// normal picture.
void Traylet::setAnimating(bool on) {
  m_animating = on;
  applyTimer();
  if (!on && !m_addedByTimer) {
    ShowNormalIcon();
  } else if (m_addedByTimer) {
    // The icon only the animation put there goes; a restarted animation
    // brings it back at its next tick.
    DeleteIcon();
    // Cleared after the removal, so the next tick that finds no icon can claim it anew.
    m_addedByTimer = false;
  }
  Q_EMIT PropertyChanged(kAnimating);
}

void Traylet::applyTimer() {
  // A zero interval means no ticks at all, not a tick on every loop turn.
  if (m_animating && m_animDelay > 0) {
    m_timer1->start(m_animDelay);
  } else {
    m_timer1->stop();
  }
}

// Only fills the record; nothing reaches the tray before showLoaded().
void Traylet::LoadNormalIconData() {
  m_picTray = m_picNormal;
  m_trayData.id = 1;
  m_trayData.icon = m_picTray;
}

void Traylet::LoadAnimIconData() {
  m_picTray = m_picAnimate;
  m_trayData.id = 1;
  m_trayData.icon = m_picTray;
}

// Expects one of the load methods to have run just before, as it sends m_trayData as it stands.
// m_iconAdded alone decides between Add and Modify.
void Traylet::showLoaded() {
  if (!m_iconAdded) {
    m_backend->notify(TrayBackend::Op::Add, m_trayData);
    m_iconAdded = true;
  } else {
    m_backend->notify(TrayBackend::Op::Modify, m_trayData);
  }
}

void Traylet::ShowNormalIcon() {
  LoadNormalIconData();
  showLoaded();
  // The two flags are kept opposite by the show methods; the timer reads them to choose the next
  // picture, and setIconText() to resend the current one.
  m_normalShown = true;
  m_animShown = false;
}

void Traylet::ShowAnimIcon() {
  LoadAnimIconData();
  showLoaded();
  m_animShown = true;
  m_normalShown = false;
}

void Traylet::DeleteIcon() {
  // Picture, tip and shown flags stay as they are; only m_iconAdded changes, which makes the next
  // show call an Add.
  m_backend->notify(TrayBackend::Op::Delete, m_trayData);
  m_iconAdded = false;
}

// With no icon at the start, the ticks show normal, animated, normal and so on. With the normal
// picture already shown by the host, the first tick shows the animated one.
void Traylet::Timer1_Timer() {
  if (!m_iconAdded) {
    ShowNormalIcon();
    // Marks the icon as the animation's own, for setAnimating() to take down.
    m_addedByTimer = true;
  } else if (m_normalShown) {
    ShowAnimIcon();
  } else if (m_animShown) {
    ShowNormalIcon();
  }
}

// A number outside the enum matches no case and raises nothing. mouseEventsFor() yields neither
// MouseMove nor RightDouble.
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
  // A picture absent from the bag becomes a null icon, replacing the one set in the constructor;
  // that is how a cleared picture comes back, as WriteProperties() leaves null ones out.
  setNormalPicture(qvariant_cast<QIcon>(readProperty(bag, kNormalPicture, QVariant::fromValue(QIcon()))));
  setAnimPicture(qvariant_cast<QIcon>(readProperty(bag, kAnimPicture, QVariant::fromValue(QIcon()))));
  // Straight into the timer: loading never shows, hides or deletes the icon.
  m_animDelay = readProperty(bag, kAnimDelay, 0).toInt();
  m_animating = readProperty(bag, kAnimating, false).toBool();
  applyTimer();
  setIconText(readProperty(bag, kIconText, QString()).toString());
}

// Values equal to the defaults in ReadProperties() are left out, so the two sets of defaults must
// change together.
void Traylet::WriteProperties(QObject *bag) const {
  if (!m_picNormal.isNull()) writeProperty(bag, kNormalPicture, QVariant::fromValue(m_picNormal));
  if (!m_picAnimate.isNull()) writeProperty(bag, kAnimPicture, QVariant::fromValue(m_picAnimate));
  if (m_animDelay != 0) writeProperty(bag, kAnimDelay, m_animDelay);
  if (m_animating) writeProperty(bag, kAnimating, m_animating);
  // This is 63 characters, with the zero and the padding of a short tip included. On reading,
  // fromText() adds one zero, which makes 64, and the field shows the same tip again.
  const QString text = IconText();
  if (!text.isEmpty()) writeProperty(bag, kIconText, text);
}

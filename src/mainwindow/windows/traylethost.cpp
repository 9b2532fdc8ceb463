#include "mainwindow/windows/traylethost.h"

#include "foundation/settingsstore.h"
#include "traycontrol/windows/notibarfactory.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

static void initTrayletHostResources() {
  Q_INIT_RESOURCE(traylethost);
}

namespace {

const char *const kSavedKeys[] = {"NormalPicture", "AnimPicture", "AnimDelay", "Animating", "IconText"};

QString encodePicture(const QIcon &icon) {
  const QList<QSize> sizes = icon.availableSizes();
  const QSize size = sizes.isEmpty() ? QSize(32, 32) : sizes.last();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  icon.pixmap(size).save(&buffer, "PNG");
  return QString::fromLatin1(png.toBase64());
}

QIcon decodePicture(const QString &text) {
  QPixmap pixmap;
  if (!pixmap.loadFromData(QByteArray::fromBase64(text.toLatin1()), "PNG")) return {};
  return QIcon(pixmap);
}

// The control's property bag kept in the settings, one text value per key,
// keys in lower case so that names match without regard to letter case.
class SettingsPropertyBag : public QObject {
  Q_OBJECT

 public:
  explicit SettingsPropertyBag(const QString &section) : section_(section) {}

  bool isEmpty() const {
    for (const char *key : kSavedKeys)
      if (SettingsStore::contains(section_, QString::fromLatin1(key).toLower())) return false;
    return true;
  }

  Q_INVOKABLE QVariant ReadProperty(const QString &name, const QVariant &defaultValue) const {
    const QString key = name.toLower();
    if (!SettingsStore::contains(section_, key)) return defaultValue;
    const QString text = SettingsStore::read(section_, key);
    switch (defaultValue.metaType().id()) {
      case QMetaType::QIcon:
        return QVariant::fromValue(decodePicture(text));
      case QMetaType::Int:
        return text.toInt();
      case QMetaType::Bool:
        return text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || text == QStringLiteral("-1");
      default:
        return text;
    }
  }

  Q_INVOKABLE void WriteProperty(const QString &name, const QVariant &value) {
    QString text;
    switch (value.metaType().id()) {
      case QMetaType::QIcon:
        text = encodePicture(value.value<QIcon>());
        break;
      case QMetaType::Bool:
        text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        break;
      default:
        text = value.toString();
    }
    SettingsStore::write(section_, name.toLower(), text);
  }

 private:
  QString section_;
};

}  // namespace

const QString TrayletHost::kSection = QStringLiteral("Traylet1");

TrayletHost::TrayletHost(QObject *parent) : QObject(parent) {
  initTrayletHostResources();
  for (int i = 0; i < 4; ++i) statusIcons_[i] = QIcon(QStringLiteral(":/tray/state%1.png").arg(i + 1));
}

TrayletHost::~TrayletHost() {
  // The library stays loaded: its code must outlive every object it made.
  delete control_.data();
}

QString TrayletHost::pluginFolder() {
  const QString folder = qEnvironmentVariable("TAVEMO_PLUGIN_PATH");
  return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

bool TrayletHost::refuse(const QString &error) {
  error_ = error;
  return false;
}

bool TrayletHost::load() {
  if (control_) return true;
  const QString path = QDir(pluginFolder()).filePath(QStringLiteral("libnotibar.so"));
  if (!QFile::exists(path)) return refuse(tr("The tray library %1 was not found.").arg(path));
  loader_.setFileName(path);
  // The metadata is read without running any of the library's code.
  if (!notibarProgIdMatches(loader_.metaData()))
    return refuse(tr("%1 is not the tray library %2.").arg(path, QLatin1String(kNotibarProgId)));
  factory_ = qobject_cast<NotibarFactory *>(loader_.instance());
  if (!factory_) return refuse(loader_.errorString());
  control_ = factory_->createTraylet(this);
  if (!control_) return refuse(tr("The tray library made no control."));
  control_->setObjectName(QStringLiteral("Traylet1"));

  const QMetaObject *theirs = control_->metaObject();
  const QMetaMethod forward = metaObject()->method(metaObject()->indexOfSlot("forwardEvent()"));
  for (const char *event : {"IconMouseMove()", "IconLeftDown()", "IconLeftUp()", "IconLeftDouble()",
                            "IconRightDown()", "IconRightUp()", "IconRightDouble()"}) {
    const int index = theirs->indexOfSignal(event);
    if (index >= 0) connect(control_, theirs->method(index), this, forward);
  }
  loadSavedProperties();
  error_.clear();
  return true;
}

void TrayletHost::loadSavedProperties() {
  SettingsPropertyBag bag(kSection);
  if (bag.isEmpty()) {
    // A first run stores the layout the program ships with.
    QFile tip(QStringLiteral(":/tray/tip.txt"));
    tip.open(QIODevice::ReadOnly);
    control_->setProperty("NormalPicture", QVariant::fromValue(statusIcon(2)));
    control_->setProperty("AnimPicture", QVariant::fromValue(statusIcon(4)));
    control_->setProperty("IconText", QString::fromUtf8(tip.readAll()).trimmed());
    QMetaObject::invokeMethod(control_, "WriteProperties", Q_ARG(QObject *, &bag));
  }
  QMetaObject::invokeMethod(control_, "ReadProperties", Q_ARG(QObject *, &bag));
}

bool TrayletHost::trayAvailable() const {
  return control_ && factory_ && factory_->trayAvailable();
}

QIcon TrayletHost::statusIcon(int index) const {
  return index >= 1 && index <= 4 ? statusIcons_[index - 1] : QIcon();
}

void TrayletHost::ShowTrayImage(int index) {
  if (!control_ || index < 1 || index > 4) return;
  control_->setProperty("NormalPicture", QVariant::fromValue(statusIcon(index)));
  QMetaObject::invokeMethod(control_, "ShowNormalIcon");
}

void TrayletHost::SetTrayText(const QString &text) {
  if (control_) control_->setProperty("IconText", text);
}

void TrayletHost::DeleteIcon() {
  if (control_) QMetaObject::invokeMethod(control_, "DeleteIcon");
}

void TrayletHost::recordActiveWindow() {
  QWidget *active = QApplication::activeWindow();
  lastActiveWindow_ = QString::number(active ? active->winId() : 0);
}

void TrayletHost::forwardEvent() {
  const QByteArray event = sender()->metaObject()->method(senderSignalIndex()).name();
  // The platform reports no pointer resting over the icon, so the press that
  // starts a click also notes the active window, before the host acts on it.
  if (event == "IconMouseMove" || event == "IconLeftDown" || event == "IconRightDown") recordActiveWindow();
  QMetaObject::invokeMethod(this, event.constData(), Qt::DirectConnection);
}

#include "traylethost.moc"

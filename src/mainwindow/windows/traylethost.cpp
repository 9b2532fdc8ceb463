/*
 * Loads the tray library at run time and stands between its control and the rest of the program.
 * load() checks the library, has its factory make the control, joins the control's signals to
 * forwardEvent() and restores its properties from the settings through a property bag. Calls reach
 * the control by property and method name, and its events are raised again as the host's own.
 * Without a control, the calls that show, set or delete do nothing.
 */
#include "mainwindow/windows/traylethost.h"

#include "foundation/pluginlibrary.h"
#include "foundation/settingsstore.h"
#include "traycontrol/windows/notibarfactory.h"
#include "traycontrol/windows/pngicon.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

// Kept outside any namespace, because Q_INIT_RESOURCE does not work inside one.
static void initTrayletHostResources() {
  Q_INIT_RESOURCE(traylethost);
}

namespace {

const char *const kSavedKeys[] = {"NormalPicture", "AnimPicture", "AnimDelay", "Animating", "IconText"};

QString encodePicture(const QIcon &icon) {
  const QList<QSize> sizes = icon.availableSizes();
  // Only one size is stored: the last the icon lists, or 32 by 32 when it lists none.
  const QSize size = sizes.isEmpty() ? QSize(32, 32) : sizes.last();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  icon.pixmap(size).save(&buffer, "PNG");
  return QString::fromLatin1(png.toBase64());
}

QIcon decodePicture(const QString &text) {
  QByteArray png = QByteArray::fromBase64(text.toLatin1());
  QBuffer buffer(&png);
  buffer.open(QIODevice::ReadOnly);
  return pngIcon(&buffer);
}

// The control's property bag kept in the settings, one text value per key,
// keys in lower case so that names match without regard to letter case.
class SettingsPropertyBag : public QObject {
  Q_OBJECT

 public:
  explicit SettingsPropertyBag(const QString &section) : m_section(section) {}

  // One stored key is enough to count as not empty, so partly saved settings are not overwritten
  // with the shipped ones.
  bool isEmpty() const {
    for (const char *key : kSavedKeys)
      if (SettingsStore::contains(m_section, QString::fromLatin1(key).toLower())) return false;
    return true;
  }

  // The settings hold only text, so the type of `defaultValue` decides how it is read back: an Int
  // default turns "250" into 250, and text that is no number into 0. The default itself is
  // returned only when the key is missing.
  Q_INVOKABLE QVariant ReadProperty(const QString &name, const QVariant &defaultValue) const {
    const QString key = name.toLower();
    if (!SettingsStore::contains(m_section, key)) return defaultValue;
    const QString text = SettingsStore::read(m_section, key);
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

  // Writes the forms ReadProperty understands: an icon as Base64 PNG text, a Bool as "True" or
  // "False", anything else as its plain text.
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
    SettingsStore::write(m_section, name.toLower(), text);
  }

 private:
  QString m_section;
};

}  // namespace

const QString TrayletHost::kSection = QStringLiteral("Traylet1");

TrayletHost::TrayletHost(QObject *parent) : QObject(parent) {}

TrayletHost::~TrayletHost() {
  // The library stays loaded: its code must outlive every object it made.
  delete m_control.data();
}

QString TrayletHost::pluginFolder() {
  return pluginlibrary::folder();
}

// Returns false every time, so that load() can record the reason and leave in one statement.
bool TrayletHost::refuse(const QString &error) {
  m_error = error;
  return false;
}

// Does nothing more once a control exists. After a failure it returns false with the reason in
// m_error, and a later call starts again from the file check.
bool TrayletHost::load() {
  if (m_control) return true;
  initTrayletHostResources();
  const QString path = QDir(pluginFolder()).filePath(QStringLiteral("libnotibar.so"));
  if (!QFile::exists(path)) return refuse(tr("The tray library %1 was not found.").arg(path));
  m_loader.setFileName(path);
  // The metadata is read without running any of the library's code.
  if (!notibarProgIdMatches(m_loader.metaData()))
    return refuse(tr("%1 is not the tray library %2.").arg(path, QLatin1String(kNotibarProgId)));
  m_factory = qobject_cast<NotibarFactory *>(m_loader.instance());
  if (!m_factory) return refuse(m_loader.errorString());
  m_control = m_factory->createTraylet(this);
  if (!m_control) return refuse(tr("The tray library made no control."));
  m_control->setObjectName(QStringLiteral("Traylet1"));

  const QMetaObject *theirs = m_control->metaObject();
  // The control's class is known only at run time, so signals are matched by signature and
  // connected through their meta-methods. One the control lacks is skipped.
  const QMetaMethod forward = metaObject()->method(metaObject()->indexOfSlot("forwardEvent()"));
  for (const char *event : {"IconMouseMove()", "IconLeftDown()", "IconLeftUp()", "IconLeftDouble()",
                            "IconRightDown()", "IconRightUp()", "IconRightDouble()"}) {
    const int index = theirs->indexOfSignal(event);
    if (index >= 0) connect(m_control, theirs->method(index), this, forward);
  }
  loadSavedProperties();
  m_error.clear();
  return true;
}

void TrayletHost::loadSavedProperties() {
  SettingsPropertyBag bag(kSection);
  if (bag.isEmpty()) {
    // A first run stores the layout the program ships with.
    QFile tip(QStringLiteral(":/tray/tip.txt"));
    tip.open(QIODevice::ReadOnly);
    m_control->setProperty("NormalPicture", QVariant::fromValue(statusIcon(2)));
    m_control->setProperty("AnimPicture", QVariant::fromValue(statusIcon(4)));
    m_control->setProperty("IconText", QString::fromUtf8(tip.readAll()).trimmed());
    // The bag is a local object, so the control may use it only during these calls.
    QMetaObject::invokeMethod(m_control, "WriteProperties", Q_ARG(QObject *, &bag));
  }
  QMetaObject::invokeMethod(m_control, "ReadProperties", Q_ARG(QObject *, &bag));
}

bool TrayletHost::trayAvailable() const {
  return m_control && m_factory && m_factory->trayAvailable();
}

// Icons are kept after the first read, index 4 in slot 3 from state4.png. An index outside 1 to 4
// gives an empty icon.
QIcon TrayletHost::statusIcon(int index) const {
  if (index < 1 || index > 4) return {};
  // Read at first use, after the first window is on screen.
  QIcon &icon = m_statusIcons[index - 1];
  if (icon.isNull()) {
    initTrayletHostResources();
    icon = pngIcon(QStringLiteral(":/tray/state%1.png").arg(index));
  }
  return icon;
}

void TrayletHost::ShowTrayImage(int index) {
  if (!m_control || index < 1 || index > 4) return;
  // The picture is set first, so that ShowNormalIcon has the new one to show.
  m_control->setProperty("NormalPicture", QVariant::fromValue(statusIcon(index)));
  QMetaObject::invokeMethod(m_control, "ShowNormalIcon");
}

void TrayletHost::SetTrayText(const QString &text) {
  if (m_control) m_control->setProperty("IconText", text);
}

void TrayletHost::DeleteIcon() {
  if (m_control) QMetaObject::invokeMethod(m_control, "DeleteIcon");
}

void TrayletHost::recordActiveWindow() {
  QWidget *active = QApplication::activeWindow();
  // "0" stands for no active window in this program; activeWindow() does not report those of other
  // programs.
  m_lastActiveWindow = QString::number(active ? active->winId() : 0);
}

void TrayletHost::forwardEvent() {
  // sender() and senderSignalIndex() are valid only while a signal is calling this slot, so it
  // must not be called directly.
  const QByteArray event = sender()->metaObject()->method(senderSignalIndex()).name();
  // The platform reports no pointer resting over the icon, so the press that
  // starts a click also notes the active window, before the host acts on it.
  if (event == "IconMouseMove" || event == "IconLeftDown" || event == "IconRightDown") recordActiveWindow();
  // The host's member of the same name is invoked: the control's IconLeftDown comes out as the
  // host's IconLeftDown, before this slot returns.
  QMetaObject::invokeMethod(this, event.constData(), Qt::DirectConnection);
}

#include "traylethost.moc"

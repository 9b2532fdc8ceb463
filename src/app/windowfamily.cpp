#include "app/windowfamily.h"

#include "foundation/windows/chatdownloader.h"
#include "foundation/windows/skinnable.h"
#include "foundation/windows/transparency.h"
#include "rooms/windows/chatsmile.h"

#include <QWidget>

#include <utility>

void WindowKeeper::keep(QWidget *window) {
  m_made.append(window);
  adopt(window);
}

bool ClosedForGood(const QWidget *window) {
  return window && !window->testAttribute(Qt::WA_DeleteOnClose);
}

void WindowKeeper::keepAnew(QWidget *window) {
  m_made.removeAll(nullptr);
  keep(window);
}

void WindowKeeper::deleteMade() {
  for (auto it = m_made.crbegin(); it != m_made.crend(); ++it) delete it->data();
}

namespace {

// The installer download keeps its design look: it never turns translucent;
// the smiley picker has a level of its own, set as it is aimed.
bool followsTransparency(const QWidget *window) {
  return !qobject_cast<const ChatDownloader *>(window) && !qobject_cast<const ChatSmile *>(window);
}

}  // namespace

void WindowKeeper::adopt(QWidget *window) {
  if (!window) return;
  for (const QPointer<QWidget> &known : std::as_const(m_known))
    if (known == window) return;
  m_known.removeAll(nullptr);
  m_known.append(window);
  // Every window opens at the translucency the settings give, whoever made it.
  if (m_services.settings && followsTransparency(window)) ApplyTransparency(window, *m_services.settings);
}

QList<QWidget *> WindowKeeper::loaded() const {
  QList<QWidget *> out;
  for (const QPointer<QWidget> &w : m_known)
    if (w) out.append(w);
  return out;
}

void WindowKeeper::doAllSkins() {
  for (QWidget *w : loaded())
    if (auto *skinned = dynamic_cast<Skinnable *>(w)) skinned->DoSkin();
}

void WindowKeeper::setTransparencyAll(bool enable, int alpha) {
  for (QWidget *w : loaded())
    if (followsTransparency(w)) SetTransparency(w, enable, alpha);
}

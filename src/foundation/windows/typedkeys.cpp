/*
 * Sorts Qt events by the kind of typing they carry, finds the top-level widget they belong to, and
 * composes dead-key sequences through xkbcommon. kindOf and windowOf keep no state. Composer does:
 * its table is made at the first key that has a keysym, and the compose state inside it carries a
 * begun sequence from one feed to the next until the sequence ends, is cancelled or is reset.
 */
#include "foundation/windows/typedkeys.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <xkbcommon/xkbcommon-compose.h>

#include <cstdlib>

namespace typedkeys {

Kind kindOf(const QObject *watched, const QEvent *event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // A key reaches the native window first and its widget after: taken
      // there, no widget sees it.
      if (!event->spontaneous() || !qobject_cast<const QWindow *>(watched)) return Kind::None;
      return event->type() == QEvent::KeyPress ? Kind::Press : Kind::Release;
    case QEvent::ShortcutOverride:
      return event->spontaneous() ? Kind::Override : Kind::None;
    case QEvent::InputMethod:
      // Sent to the focused widget by the input method, never spontaneous.
      return watched->isWidgetType() ? Kind::Composed : Kind::None;
    default:
      return Kind::None;
  }
}

QWidget *windowOf(QObject *watched) {
  if (watched->isWidgetType()) return static_cast<QWidget *>(watched)->window();
  // handle() is checked first because winId() would create the platform window of a QWindow that
  // has none yet.
  if (auto *native = qobject_cast<QWindow *>(watched); native && native->handle()) {
    if (QWidget *widget = QWidget::find(native->winId())) return widget->window();
  }
  return nullptr;
}

struct Composer::Table {
  xkb_context *context = nullptr;
  xkb_compose_table *table = nullptr;
  xkb_compose_state *state = nullptr;
  ~Table() {
    // Released in the reverse order of creation. The unref functions accept null, so a table that
    // was only partly set up can be destroyed too.
    xkb_compose_state_unref(state);
    xkb_compose_table_unref(table);
    xkb_context_unref(context);
  }
};

Composer::Composer() = default;

Composer::~Composer() = default;

void Composer::reset() {
  if (m_table && m_table->state) xkb_compose_state_reset(m_table->state);
}

void Composer::takeOver(Composer &other) {
  // The swap hands this object's old table to `other`, where the reset clears any sequence that
  // table still held.
  std::swap(m_table, other.m_table);
  other.reset();
}

bool Composer::composing() const {
  return m_table && m_table->state && xkb_compose_state_get_status(m_table->state) == XKB_COMPOSE_COMPOSING;
}

std::unique_ptr<QEvent> Composer::feed(const QKeyEvent &key) {
  const xkb_keysym_t sym = key.nativeVirtualKey();
  // Tried once: when no compose table can be loaded, m_table stays set with a null state, and keys
  // pass through as clones.
  if (!m_table && sym) {
    m_table = std::make_unique<Table>();
    // The locale's table, as the input method picks it.
    const char *locale = std::getenv("LC_ALL");
    if (!locale || !*locale) locale = std::getenv("LC_CTYPE");
    if (!locale || !*locale) locale = std::getenv("LANG");
    if (!locale || !*locale) locale = "C";
    m_table->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (m_table->context)
      m_table->table =
          xkb_compose_table_new_from_locale(m_table->context, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (m_table->table) m_table->state = xkb_compose_state_new(m_table->table, XKB_COMPOSE_STATE_NO_FLAGS);
  }
  if (!sym || !m_table->state) return std::unique_ptr<QEvent>(key.clone());
  xkb_compose_state_feed(m_table->state, sym);
  switch (xkb_compose_state_get_status(m_table->state)) {
    case XKB_COMPOSE_COMPOSING:
      return nullptr;
    case XKB_COMPOSE_COMPOSED: {
      // With a table that has the sequence, a dead acute gives null and the e after it gives one
      // event that commits é.
      char letters[64] = {};
      xkb_compose_state_get_utf8(m_table->state, letters, sizeof letters);
      // The text has to be read before this reset, which also readies the state for the next
      // sequence.
      xkb_compose_state_reset(m_table->state);
      auto composed = std::make_unique<QInputMethodEvent>();
      composed->setCommitString(QString::fromUtf8(letters));
      return composed;
    }
    case XKB_COMPOSE_CANCELLED:
      // As the input method does: the sequence is dropped, the key goes on.
      xkb_compose_state_reset(m_table->state);
      return std::unique_ptr<QEvent>(key.clone());
    case XKB_COMPOSE_NOTHING:
      break;
  }
  return std::unique_ptr<QEvent>(key.clone());
}

}  // namespace typedkeys

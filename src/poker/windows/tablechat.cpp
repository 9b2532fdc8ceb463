#include "poker/windows/tablechat.h"

#include "foundation/windows/safebrowser.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The table chat's own colours, whatever the theme.
constexpr const char *kSheet = "background-color: rgb(68, 80, 56); color: white; border: 1px solid black;";

}  // namespace

TableChat::TableChat(QWidget *parent)
    : QWidget(parent), m_view(new SafeBrowser(this)), m_input(new QLineEdit(this)) {
  m_view->setObjectName(QStringLiteral("WebBrowser1"));
  m_view->setToolTip(QStringLiteral("Chat Log Window.."));
  m_view->setStyleSheet(QLatin1String(kSheet));
  m_view->setOpenLinks(false);
  m_input->setObjectName(QStringLiteral("Text2"));
  m_input->setMaxLength(kInputMax);
  m_input->setStyleSheet(QLatin1String(kSheet));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(m_view, 1);
  layout->addWidget(m_input);
  connect(m_input, &QLineEdit::returnPressed, this, [this] { Q_EMIT entered(m_input->text()); });
}

void TableChat::append(const QString &html) {
  QScrollBar *bar = m_view->verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum() - 4;
  QTextCursor cursor(m_view->document());
  cursor.movePosition(QTextCursor::End);
  if (!m_view->document()->isEmpty()) cursor.insertBlock();
  cursor.insertHtml(html);
  // A member who scrolled back keeps his place.
  if (atEnd) bar->setValue(bar->maximum());
}

void TableChat::clear() {
  m_view->clear();
}

QString TableChat::text() const {
  return m_view->toPlainText();
}

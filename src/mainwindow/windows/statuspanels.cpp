/*
 * Lays out a row of equally wide sunken text labels and reports mouse releases on them. Panel
 * numbers start at 1; for a number out of range, panel() gives null, setting does nothing and
 * reading gives an empty text.
 */
#include "mainwindow/windows/statuspanels.h"

#include "foundation/windows/plaintext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

StatusPanels::StatusPanels(const QStringList &texts, QWidget *parent) : QFrame(parent) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(2);
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(8);
  for (const QString &text : texts) {
    auto *label = plainLabel(text, this);
    label->setFont(font);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setContentsMargins(3, 0, 3, 0);
    label->setMouseTracking(true);
    // The same stretch for each label shares the width evenly, whatever the texts' lengths.
    layout->addWidget(label, 1);
    m_panels.append(label);
  }
}

QLabel *StatusPanels::panel(int index) const {
  return index >= 1 && index <= m_panels.size() ? m_panels.at(index - 1) : nullptr;
}

void StatusPanels::setPanelText(int index, const QString &text) {
  if (QLabel *label = panel(index)) setPlainText(label, text);
}

QString StatusPanels::panelText(int index) const {
  QLabel *label = panel(index);
  return label ? label->text() : QString();
}

// A plain label leaves mouse events unhandled, so a release over a panel travels up to this frame.
void StatusPanels::mouseReleaseEvent(QMouseEvent *event) {
  QFrame::mouseReleaseEvent(event);
  Q_EMIT released();
}

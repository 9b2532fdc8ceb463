#pragma once

#include <QFrame>
#include <QList>

class QLabel;

// A status bar of text panels, addressed from 1, that reports a mouse
// button released anywhere on it.
class StatusPanels : public QFrame {
  Q_OBJECT
 public:
  StatusPanels(const QStringList &texts, QWidget *parent = nullptr);

  void setPanelText(int index, const QString &text);
  QString panelText(int index) const;
  QLabel *panel(int index) const;

 Q_SIGNALS:
  void released();

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  QList<QLabel *> m_panels;
};

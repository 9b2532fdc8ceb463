#pragma once

#include <QPointer>
#include <QProxyStyle>
#include <QTabBar>

// Counts how often a tab bar measures its tabs. Qt measures every tab each
// time it lays the strip out (a tab added, a caption or picture changed), so
// the count is the work the strip did, whatever the machine's speed.
class StripWork : public QProxyStyle {
 public:
  explicit StripWork(QTabBar *bar) : m_bar(bar) {
    bar->setStyle(this);
    measured = 0;
  }
  ~StripWork() override {
    if (m_bar) m_bar->setStyle(nullptr);
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                         const QWidget *widget) const override {
    if (type == CT_TabBarTab) ++measured;
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }

  mutable qint64 measured = 0;

 private:
  QPointer<QTabBar> m_bar;
};

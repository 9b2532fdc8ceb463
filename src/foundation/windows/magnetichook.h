#pragma once

#include "foundation/magneticwnd.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class QWidget;

// Makes windows magnetic (cMagneticWnd) by watching their move and resize
// events. Only where the program may place its own windows: under Wayland
// the compositor places them, so there windows register but do not snap.
class MagneticHook : public QObject, private cMagneticWnd::Desktop {
  Q_OBJECT
 public:
  explicit MagneticHook(QObject *parent = nullptr);
  ~MagneticHook() override;

  static bool snappingAvailable();

  bool AddWindow(QWidget *window, QWidget *parent = nullptr);
  bool RemoveWindow(QWidget *window);
  void CheckGlueing() { m_magnet.CheckGlueing(); }
  int SnapWidth() const { return m_magnet.SnapWidth(); }
  void setSnapWidth(int pixels) { m_magnet.setSnapWidth(pixels); }
  const cMagneticWnd &magnet() const { return m_magnet; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  bool isWindow(cMagneticWnd::Handle window) const override;
  cMagneticWnd::Rect windowRect(cMagneticWnd::Handle window) const override;
  bool isMaximized(cMagneticWnd::Handle window) const override;
  cMagneticWnd::Rect workArea() const override;
  QPoint cursor() const override;
  void moveWindows(const QList<QPair<cMagneticWnd::Handle, QPoint>> &moves) override;

  QWidget *widgetOf(cMagneticWnd::Handle window) const;
  void dragStep(QWidget *window);
  void endDrag();

  cMagneticWnd m_magnet;
  QHash<cMagneticWnd::Handle, QPointer<QWidget>> m_widgets;
  QHash<cMagneticWnd::Handle, cMagneticWnd::Rect> m_known;  // last place seen
  // Windows shown and not exposed since.
  QSet<cMagneticWnd::Handle> m_unframed;
  QPointer<QWidget> m_dragged;
  cMagneticWnd::Rect m_dragStart;  // where the dragged window stood
  bool m_sizing = false;           // the drag changed the window's size
  QPoint m_lastCursor;
  QTimer m_dragEnd;
  bool m_placing = false;
};

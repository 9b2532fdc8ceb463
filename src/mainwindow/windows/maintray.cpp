#include "mainwindow/windows/maintray.h"

#include <QGuiApplication>
#include <QWindow>

MainTray::MainTray(QObject *parent) : QObject(parent) {
  connect(&m_host, &TrayletHost::IconLeftDown, this, &MainTray::leftDown);
  connect(&m_host, &TrayletHost::IconRightUp, this, &MainTray::rightUp);
  // No hover over the tray icon here: the window active before a tray click
  // is the last one that had the focus.
  connect(qApp, &QGuiApplication::focusWindowChanged, this,
          [this](QWindow *window) { m_lastActive = QString::number(window ? window->winId() : 0); });
}

void MainTray::LoadTray() {
  if (m_tried) return;
  m_tried = true;
  if (!m_host.load()) {
    qWarning("%s", qPrintable(m_host.errorString()));
    return;
  }
  if (m_text) m_host.SetTrayText(*m_text);
  if (m_iconShown) m_host.ShowTrayImage(m_image);
}

TrayletHost &MainTray::host() {
  LoadTray();
  return m_host;
}

void MainTray::ShowTrayImage(int image) {
  m_image = image;
  m_iconShown = true;
  m_host.ShowTrayImage(image);
}

void MainTray::SetTrayText(const QString &text) {
  m_text = text;
  m_host.SetTrayText(text);
}

void MainTray::DeleteIcon() {
  m_iconShown = false;
  m_host.DeleteIcon();
}

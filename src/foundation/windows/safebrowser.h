#pragma once

#include <QTextBrowser>

// An HTML view for pages from the web: it never follows a link itself and
// never loads anything a page refers to (pictures, style sheets), so showing
// a page fetches nothing and reads no file.
class SafeBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit SafeBrowser(QWidget *parent = nullptr);

  QVariant loadResource(int type, const QUrl &name) override;

 protected:
  // Copying a selection wins over a window shortcut on the same keys.
  bool event(QEvent *event) override;
};

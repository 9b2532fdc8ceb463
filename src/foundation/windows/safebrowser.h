#pragma once

#include <QImage>
#include <QTextBrowser>

// An HTML view for outside pages (the server's, the web's, members'): it
// never follows a link itself, and it opens no file or device for what a
// page names: pictures come only from the program's own resources and the
// smiley pictures it wrote, anything else shows as a fixed placeholder;
// style sheets and other resources are never read.
class SafeBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit SafeBrowser(QWidget *parent = nullptr);

  // Shows outside HTML, reduced to what the view can show safely.
  void showOutsideHtml(const QString &html);

  QVariant loadResource(int type, const QUrl &name) override;
  // What a picture that may not be shown looks like.
  static QImage placeholderImage();

 protected:
  // Copying a selection wins over a window shortcut on the same keys.
  bool event(QEvent *event) override;
};

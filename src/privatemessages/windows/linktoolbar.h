#pragma once

#include "directconnect/toolbarlook.h"
#include "directconnect/transferprogress.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QToolButton;

// The toolbar row of the private-message window: the selected
// conversation's direct link (its picture "Image2" and text "Label3"), the
// send and screenshot pictures ("Image3", "Image4"), both transfers' bars
// and figures, and the smiley button ("Image5"). It shows what the window
// gives it and reports clicks; the window acts on the selected tab's link.
class LinkToolbar : public QWidget {
  Q_OBJECT
 public:
  explicit LinkToolbar(QWidget *parent = nullptr);

  void showLook(const ToolbarLook &look);
  // Each direction's figures show whole; the file's name gives way.
  void showProgress(const TransferCounters &out, const ProgressText &outText, const TransferCounters &in,
                    const ProgressText &inText);
  // The view of a fresh window: nothing to connect yet.
  void showIdle();

  const ToolbarLook &look() const { return m_look; }
  QLabel *linkText() const { return m_linkText; }
  QToolButton *linkButton() const { return m_link; }
  QToolButton *sendButton() const { return m_send; }
  QToolButton *captureButton() const { return m_capture; }
  QToolButton *smileyButton() const { return m_smiley; }
  QProgressBar *outBar() const { return m_outBar; }
  QProgressBar *inBar() const { return m_inBar; }
  QLabel *outText() const { return m_outText; }
  QLabel *inText() const { return m_inText; }

 Q_SIGNALS:
  void linkClicked();
  void sendClicked();
  // The screenshot picture: the left button keeps the window in the
  // picture, the right one minimises it first.
  void captureRequested(bool minimiseFirst);
  void smileyClicked();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void fitRows();

  ToolbarLook m_look;
  QToolButton *m_link;
  QLabel *m_linkText;
  QToolButton *m_send;
  QToolButton *m_capture;
  QProgressBar *m_outBar;
  QProgressBar *m_inBar;
  QLabel *m_outText;
  QLabel *m_inText;
  QHBoxLayout *m_outRow;
  ProgressText m_outProgress;
  ProgressText m_inProgress;
  QToolButton *m_smiley;
};

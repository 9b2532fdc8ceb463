// Text from outside through the one plain-text helper: labels, tool tips,
// boxes and prompts show it as typed, and nothing in it is read as a picture
// to load. The picture is a named pipe: opening it would hang the window.

#include "foundation/windows/plaintext.h"
#include "support/hostilehtml.h"

#include <QApplication>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// What a member reads of a text Qt shows in a place that guesses the format.
QString readAsShown(const QString &shown) {
  QTextDocument document;
  if (Qt::mightBeRichText(shown))
    document.setHtml(shown);
  else
    document.setPlainText(shown);
  return document.toPlainText();
}

}  // namespace

TEST(PlainText, OutsideTextShowsAsTypedAndLoadsNothing) {
  FifoTrap trap;
  const QString pipe = trap.path();
  const QString texts[] = {
      QStringLiteral("<img src=") + pipe + u'>',
      QStringLiteral("http://x/<img\u00A0src=") + pipe + u'>',
      QStringLiteral("<table background=") + pipe + QStringLiteral("><tr><td>cell"),
      QStringLiteral("<p style='background-image:url(") + pipe + QStringLiteral(")'>styled</p>"),
      QStringLiteral("&lt;b&gt; as typed\nand a line"),
  };
  for (const QString &text : texts) {
    SCOPED_TRACE(text.toStdString());
    QWidget window;
    QLabel *made = plainLabel(text, &window);
    auto *set = new QLabel(&window);
    setPlainText(set, text);
    setPlainToolTip(&window, text);
    window.show();
    for (QLabel *label : {made, set}) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_EQ(label->text(), text);
    }
    // The tool tip as Qt shows it when the mouse rests on the window.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), window.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&window, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    // A tool tip shows blanks as no-break spaces; they read as blanks.
    const QString typed = QString(text).replace(QChar(0xA0), u' ');
    EXPECT_EQ(readAsShown(QToolTip::text()).replace(QChar(0xA0), u' '), typed);
    QToolTip::hideText();

    auto *box = new QMessageBox(&window);
    setPlainBoxText(box, text, text);
    box->show();
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(readAsShown(box->informativeText()).replace(QChar(0xA0), u' '), typed);

    auto *prompt = new QInputDialog(&window);
    setPlainPrompt(prompt, text);
    prompt->show();
    EXPECT_EQ(prompt->labelText(), text);
    for (QLabel *label : prompt->findChildren<QLabel *>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    QApplication::processEvents();
  }
  EXPECT_FALSE(trap.opened()) << "the pipe was opened";

  // Text Qt shows as plain anyway stays as it is.
  for (const QString &plain : {QStringLiteral("Chat Window"), QStringLiteral("x & y, 2 < 3")})
    EXPECT_EQ(plainToolTip(plain), plain);
}

// The boxes the program opens by itself (a table closed by a drop, words a
// refused join left unsent, a server's notice) are read where they came up:
// no window of the program that shows after them or that the member turns
// to comes over them, and a box that came up over another box moves off
// it. Checked against the window manager's stacking on a real X desktop.

#include "foundation/windows/keyboardhold.h"
#include "foundation/windows/notices.h"
#include "support/testhelpers.h"
#include "x11/xdesktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class Boxes : public xdesktop::DesktopTest {
 protected:
  void TearDown() override {
    for (const QPointer<QMessageBox> &box : boxes)
      if (box) box->close();
  }
  // A window of the program, framed and shown by the window manager, the
  // keyboard in it.
  std::unique_ptr<QWidget> window(const QString &name, const QRect &at) {
    auto w = std::make_unique<QWidget>();
    w->setObjectName(name);
    w->setWindowTitle(name);
    w->setGeometry(at);
    w->show();
    w->activateWindow();
    EXPECT_TRUE(waitUntil([&] { return xdesktop::onScreen(w.get()) && w->isActiveWindow(); }))
        << name.toStdString();
    return w;
  }
  // `lines` lines long: a box of many unsent lines stands from the top of
  // the screen to its foot.
  QMessageBox *quietBox(const QString &title, int lines = 1,
                        const QString &first = QStringLiteral("Something happened.")) {
    QStringList text{first};
    for (int i = 1; i < lines; ++i) text << QStringLiteral("line %1").arg(i);
    QMessageBox *box = ShowQuietBox(QMessageBox::Information, title, text.join(u'\n'));
    boxes.append(box);
    EXPECT_TRUE(waitUntil([&] { return xdesktop::onScreen(box); })) << title.toStdString();
    return box;
  }
  // No window given lies over `box` where they meet.
  static void expectOver(const QWidget *box, std::initializer_list<const QWidget *> windows,
                         const char *when) {
    ASSERT_TRUE(xdesktop::syncWithWindowManager());
    const QRect at = xdesktop::frameOnScreen(box);
    for (const QWidget *w : windows) {
      if (!w->isVisible()) continue;
      const QRect there = xdesktop::frameOnScreen(w);
      EXPECT_TRUE(there.intersects(at)) << "the case shows nothing: " << w->objectName().toStdString()
                                        << " at " << xdesktop::rectText(there).toStdString()
                                        << ", the box at " << xdesktop::rectText(at).toStdString();
      EXPECT_TRUE(xdesktop::stackedAbove(box, w))
          << "\"" << box->windowTitle().toStdString() << "\" is under " << w->objectName().toStdString()
          << ", " << when;
    }
  }
  // With the window in use at `place`, the hold's note lies over none of
  // `over`.
  void expectNoteClear(const QRect &place, std::initializer_list<const QWidget *> over) {
    auto inUse = window(QStringLiteral("inUse"), place);
    KeyboardHold keys;
    keys.hold();
    const QWidget *notice = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("keyboardHoldNotice") && w->isVisible()) notice = w;
      return notice != nullptr;
    }));
    for (const QWidget *box : over) {
      EXPECT_FALSE(notice->frameGeometry().intersects(xdesktop::frameOnScreen(box)))
          << xdesktop::rectText(notice->frameGeometry()).toStdString() << " over the box at "
          << xdesktop::rectText(xdesktop::frameOnScreen(box)).toStdString();
    }
    keys.release();
  }
  QRect middle(int width, int height) const {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return QRect(area.center() - QPoint(width / 2, height / 2), QSize(width, height));
  }

  QList<QPointer<QMessageBox>> boxes;
  std::unique_ptr<QWidget> later;  // a window shown after a box
};

}  // namespace

// A box that came up quietly over the window in use stays over it and over
// what shows later: the member clicks the window, the window manager hands
// another the keyboard, the program shows a window, the member raises the
// window already in use.
TEST_F(Boxes, AQuietBoxLiesUnderNoWindowOfTheProgram) {
  xdesktop::Mouse mouse;
  ASSERT_TRUE(mouse.usable());
  struct Row {
    const char *what;
    std::function<const QWidget *(QWidget *inUse, QWidget *other)> act;  // the window it was
  };
  const Row rows[] = {
      {"a window the program shows after it, over it",
       [&](QWidget *, QWidget *) {
         later = window(QStringLiteral("later"), middle(500, 300));
         return later.get();
       }},
      {"the window under it clicked where the box is not",
       [&](QWidget *inUse, QWidget *other) {
         xdesktop::activate(other);
         EXPECT_TRUE(waitUntil([&] { return other->isActiveWindow(); }));
         mouse.clickAt(inUse->mapToGlobal(QPoint(20, inUse->height() - 20)));
         EXPECT_TRUE(waitUntil([&] { return inUse->isActiveWindow(); }));
         return inUse;
       }},
      {"the other window given the keyboard by the window manager, as a task bar or Alt+Tab does",
       [](QWidget *, QWidget *other) {
         xdesktop::activate(other);
         EXPECT_TRUE(waitUntil([&] { return other->isActiveWindow(); }));
         return other;
       }},
      {"the window in use clicked again, on its title bar",
       [&](QWidget *inUse, QWidget *) {
         const QRect frame = xdesktop::frameOnScreen(inUse);
         mouse.clickAt(QPoint(frame.left() + 60, (frame.top() + inUse->geometry().top()) / 2));
         EXPECT_TRUE(xdesktop::syncWithWindowManager());
         return inUse;
       }},
      {"the window in use brought to the top again in a task bar",
       [](QWidget *inUse, QWidget *) {
         xdesktop::raise(inUse);
         EXPECT_TRUE(xdesktop::syncWithWindowManager());
         return inUse;
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    auto other = window(QStringLiteral("other"), middle(700, 500).translated(-40, -40));
    auto inUse = window(QStringLiteral("inUse"), middle(700, 500));
    QMessageBox *box = quietBox(QStringLiteral("Table Closed"));
    ASSERT_TRUE(inUse->isActiveWindow()) << "the quiet box took the keyboard";
    const QWidget *turned = row.act(inUse.get(), other.get());
    expectOver(box, {inUse.get(), other.get(), turned}, row.what);
    box->close();
    later.reset();
  }
}

// Two boxes that came up by themselves are both read: the later one moves
// off the first, or else lies over it, whatever shows after them; and one
// that came up beside a box that has the keyboard (a notice to answer) does
// not hide that box, so a key pressed in it acts where the member sees it.
TEST_F(Boxes, ABoxThatCameUpOverAnotherMovesOffIt) {
  struct Row {
    const char *what;
    std::function<QMessageBox *()> first;
  };
  const Row rows[] = {
      {"a quiet box", [&] { return quietBox(QStringLiteral("Table Closed")); }},
      {"a quiet box as tall as the screen",
       [&] { return quietBox(QStringLiteral("Error: Not Sent.."), 80); }},
      {"a box that has the keyboard",
       [&] {
         QMessageBox *box = OpenBox(QMessageBox::Warning, QStringLiteral("Attention!"),
                                    QStringLiteral("You are banned from this room."));
         boxes.append(box);
         EXPECT_TRUE(waitUntil([&] { return xdesktop::onScreen(box) && box->isActiveWindow(); }));
         return box;
       }},
  };
  // Windows over most of the screen: wherever the later box goes, they meet it.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    auto inUse = window(QStringLiteral("inUse"), middle(area.width() - 80, area.height() - 80));
    QMessageBox *first = row.first();
    QMessageBox *unsent = quietBox(QStringLiteral("Error: Not Sent.."));
    auto shownAfter = window(QStringLiteral("shownAfter"), middle(area.width() - 120, area.height() - 120));
    // Once the window manager has placed both, and the later moved off.
    QRect a, b;
    EXPECT_TRUE(waitUntil([&] {
      xdesktop::syncWithWindowManager();
      a = xdesktop::frameOnScreen(first);
      b = xdesktop::frameOnScreen(unsent);
      return !a.intersects(b);
    })) << "one box lies over the other: "
        << xdesktop::rectText(a).toStdString() << " and " << xdesktop::rectText(b).toStdString();
    if (a.intersects(b)) {
      EXPECT_TRUE(xdesktop::stackedAbove(unsent, first));
    }
    expectOver(unsent, {inUse.get(), shownAfter.get()}, "after a window showed");
    first->close();
    unsent->close();
  }
}

// More boxes than the screen holds side by side, each of many lines: where
// none can be clear of the others, each later one hides no earlier one's
// title bar, so each can be found and brought up, and lies over them.
TEST_F(Boxes, BoxesTooManyForTheScreenHideNoTitleBar) {
  const QString wide = QStringLiteral("The server did not let you into the channel. ").repeated(3);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  auto inUse = window(QStringLiteral("inUse"), middle(area.width() - 80, area.height() - 80));
  QList<QMessageBox *> shown;
  for (int i = 0; i < 4; ++i) shown << quietBox(QStringLiteral("Error: Not Sent.."), 24, wide);
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  QTest::qWait(200);
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  for (int i = 0; i < shown.size(); ++i) {
    const QRect frame = xdesktop::frameOnScreen(shown[i]);
    EXPECT_TRUE(area.contains(frame)) << i << " at " << xdesktop::rectText(frame).toStdString();
    const QRect title(frame.left(), frame.top(), frame.width(), shown[i]->geometry().top() - frame.top());
    for (int j = i + 1; j < shown.size(); ++j) {
      const QRect later = xdesktop::frameOnScreen(shown[j]);
      EXPECT_FALSE(later.intersects(title))
          << "box " << j << " at " << xdesktop::rectText(later).toStdString()
          << " hides the title bar of box " << i << " at " << xdesktop::rectText(frame).toStdString();
      if (later.intersects(frame)) {
        EXPECT_TRUE(xdesktop::stackedAbove(shown[j], shown[i])) << j << " under " << i;
      }
    }
  }
}

// A prompt the member opens over a quiet box has the keyboard and is read
// whole: the box moves off it rather than come over it.
TEST_F(Boxes, AQuietBoxMovesOffAPromptThatCameUpOverIt) {
  auto inUse = window(QStringLiteral("inUse"), middle(700, 500));
  QMessageBox *box = quietBox(QStringLiteral("Table Closed"));
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  const QRect at = xdesktop::frameOnScreen(box);
  QWidget prompt(inUse.get(), Qt::Dialog);
  prompt.setObjectName(QStringLiteral("prompt"));
  prompt.setWindowTitle(QStringLiteral("Password Protected.."));
  prompt.setGeometry(QRect(at.topLeft() + QPoint(20, 20), QSize(270, 150)));
  prompt.show();
  prompt.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(&prompt) && prompt.isActiveWindow(); }));
  // The box moves once the window manager has framed the prompt.
  EXPECT_TRUE(waitUntil([&] {
    xdesktop::syncWithWindowManager();
    return !xdesktop::frameOnScreen(box).intersects(xdesktop::frameOnScreen(&prompt));
  })) << "the box lies over the prompt: "
      << xdesktop::rectText(xdesktop::frameOnScreen(box)).toStdString() << " and "
      << xdesktop::rectText(xdesktop::frameOnScreen(&prompt)).toStdString();
  EXPECT_TRUE(prompt.isActiveWindow()) << "the prompt lost the keyboard";
  expectOver(box, {inUse.get()}, "after the prompt came");
}

// The note that says the keys go nowhere hides no word of a box the program
// shows, wherever the window in use stands.
TEST_F(Boxes, TheHoldsNoteLiesOverNoBox) {
  QMessageBox *box = quietBox(QStringLiteral("Table Closed"));
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  const QRect at = xdesktop::frameOnScreen(box);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The window in use just below the box; then from the top of the screen
  // to just above it, no room over it.
  const QRect places[] = {QRect(at.left(), at.bottom() + 10, 500, 300),
                          QRect(at.left(), area.top(), 500, at.top() - area.top() - 60)};
  for (const QRect &place : places) {
    SCOPED_TRACE(xdesktop::rectText(place).toStdString());
    expectNoteClear(place, {box});
  }
  box->close();
  // A box from the top of the screen to its foot, the window in use from
  // across its left edge to the screen's right: above or below the
  // window's left end the note would lie over the box, and there is no
  // room beside the window.
  QMessageBox *tall = quietBox(QStringLiteral("Error: Not Sent.."), 80);
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  const QRect high = xdesktop::frameOnScreen(tall);
  ASSERT_GE(high.height(), area.height() * 3 / 4) << "the box is not tall";
  expectNoteClear(QRect(high.left() - 250, area.center().y() - 150, area.right() - high.left() + 240, 300),
                  {tall});
}

// A box the member put somewhere stays there when clicked, over another box
// or not: turning to it brings it up, it does not move it.
TEST_F(Boxes, ABoxStaysWhereTheMemberPutItWhenClicked) {
  xdesktop::Mouse mouse;
  ASSERT_TRUE(mouse.usable());
  auto inUse = window(QStringLiteral("inUse"), middle(700, 500));
  QMessageBox *first = quietBox(QStringLiteral("Table Closed"));
  QMessageBox *second = quietBox(QStringLiteral("Error: Not Sent.."));
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  // Dragged half over the first: a drag by the title bar turns to the box
  // first, as the window manager gives it the keyboard.
  mouse.clickAt(xdesktop::frameOnScreen(second).center());
  ASSERT_TRUE(waitUntil([&] { return second->isActiveWindow(); }));
  const QRect under = xdesktop::frameOnScreen(first);
  second->move(second->pos() + (under.center() - xdesktop::frameOnScreen(second).topLeft()));
  ASSERT_TRUE(waitUntil([&] {
    xdesktop::syncWithWindowManager();
    return xdesktop::frameOnScreen(second).topLeft() == under.center();
  })) << xdesktop::rectText(xdesktop::frameOnScreen(second)).toStdString();
  const QRect put = xdesktop::frameOnScreen(second);
  // The first brought up, then the second, each by a click on its text.
  for (QMessageBox *box : {first, second}) {
    const QRect at = xdesktop::frameOnScreen(box);
    mouse.clickAt(box == first ? QPoint(at.left() + 20, at.center().y()) : at.center());
    ASSERT_TRUE(waitUntil([&] { return box->isActiveWindow(); })) << box->windowTitle().toStdString();
  }
  // The program's steps after the click, then the window manager's.
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  EXPECT_EQ(xdesktop::frameOnScreen(second), put) << "the box clicked moved";
  EXPECT_TRUE(xdesktop::stackedAbove(second, first));
}

// A box of more lines than the screen holds shows what fits, and all of
// them in its details, which fit on the screen once shown.
TEST_F(Boxes, ABoxOfMoreLinesThanTheScreenHoldsShowsThemAllInItsDetails) {
  xdesktop::Mouse mouse;
  ASSERT_TRUE(mouse.usable());
  QMessageBox *tall = quietBox(QStringLiteral("Error: Not Sent.."), 80);
  EXPECT_TRUE(tall->detailedText().endsWith(QStringLiteral("line 79"))) << tall->detailedText().toStdString();
  QAbstractButton *details = nullptr;
  for (QAbstractButton *button : tall->buttons())
    if (tall->buttonRole(button) == QMessageBox::ActionRole) details = button;
  ASSERT_NE(details, nullptr) << "no way to the details";
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  mouse.clickAt(details->mapToGlobal(details->rect().center()));
  auto *text = tall->findChild<QTextEdit *>();
  ASSERT_TRUE(waitUntil([&] { return text->isVisible(); })) << "the details did not open";
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(waitUntil([&] {
    xdesktop::syncWithWindowManager();
    return area.contains(xdesktop::frameOnScreen(tall));
  })) << xdesktop::rectText(xdesktop::frameOnScreen(tall)).toStdString()
      << " on " << xdesktop::rectText(area).toStdString();
}

// The window manager late, as on a loaded machine: two boxes come up, and
// the hold's note, before it has framed or placed any of them. Once it has,
// no box lies over another and the note lies over none.
TEST_F(Boxes, BoxesAndTheNoteKeepClearWhenTheWindowManagerComesLate) {
  auto inUse = window(QStringLiteral("inUse"), middle(700, 500));
  KeyboardHold keys;
  QMessageBox *first = nullptr, *second = nullptr;
  {
    xdesktop::HeldWindowManager late;
    ASSERT_TRUE(late.held());
    first = ShowQuietBox(QMessageBox::Information, QStringLiteral("Table Closed"), QStringLiteral("Gone."));
    second = ShowQuietBox(QMessageBox::Information, QStringLiteral("Error: Not Sent.."),
                          QStringLiteral("The server did not let you into the channel Lobby.\n\nhello"));
    boxes << first << second;
    keys.hold();
    QTest::qWait(300);
  }
  ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(first) && xdesktop::onScreen(second); }));
  const QWidget *notice = nullptr;
  for (const QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("keyboardHoldNotice") && w->isVisible()) notice = w;
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(waitUntil([&] {
    xdesktop::syncWithWindowManager();
    const QRect a = xdesktop::frameOnScreen(first), b = xdesktop::frameOnScreen(second);
    const QRect note = notice->geometry();
    return !a.intersects(b) && !note.intersects(a) && !note.intersects(b);
  })) << xdesktop::rectText(xdesktop::frameOnScreen(first)).toStdString()
      << ", " << xdesktop::rectText(xdesktop::frameOnScreen(second)).toStdString() << ", the note at "
      << xdesktop::rectText(notice->geometry()).toStdString();
  keys.release();
}

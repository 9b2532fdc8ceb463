// Text the wire cannot carry (outside Windows-1252) is refused with a box
// naming the field before anything is sent or saved: never sent as "?", so
// two different passwords can never go out as one.
#include "connection/savedaccounts.h"
#include "connection/sender.h"
#include "connection/windows/chatchangeemail.h"
#include "connection/windows/chatchangepw.h"
#include "connection/windows/chatformatnick.h"
#include "connection/windows/chatnewuser.h"
#include "foundation/session.h"
#include "foundation/windows/notices.h"
#include "support/temphome.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The refused character of the typed texts below: their third.
constexpr char32_t kRefused = U'\u65E5';
constexpr int kRefusedAt = 3;

// Whether a box with that text is open; closes every box.
bool refusedWith(const QString &text) {
  bool named = false;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    auto *box = qobject_cast<QMessageBox *>(w);
    if (!box) continue;
    if (box->isVisible() && box->text() == text) named = true;
    box->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return named;
}

// The box that names the field and the character, if one is open.
bool refusedNaming(const QString &field) {
  return refusedWith(UnsendableText(field, kRefused));
}

// A password is never shown: the box names the character's position.
bool refusedNamingPosition(const QString &field) {
  const QString text = UnsendableSecretText(field, kRefusedAt);
  EXPECT_FALSE(text.contains(QString::fromUcs4(&kRefused, 1)));
  return refusedWith(text);
}

void type(QWidget *window, const char *box, const QString &text) {
  auto *edit = window->findChild<QLineEdit *>(QLatin1String(box));
  ASSERT_NE(edit, nullptr) << box;
  edit->setText(text);
}

void press(QWidget *window, const char *button) {
  auto *b = window->findChild<QPushButton *>(QLatin1String(button));
  ASSERT_NE(b, nullptr) << button;
  b->click();
}

}  // namespace

TEST(UnsendableText, EveryAccountFieldRefusesItBeforeSending) {
  TempHome home;
  const QString bad = QStringLiteral("\u00e9\u00fc\u65E5\u672Cpass");  // "éü日本pass"
  const QString good = QStringLiteral("\u00e9\u00fcpass");
  Session session;
  session.MyNick = bad.toUpper();  // a saved account's name, only the letter case to change
  const struct {
    const char *field;
    std::function<QWidget *(Sender *)> make;
    QList<std::pair<const char *, QString>> typed;  // boxes filled with sendable text first
    const char *badBox;
    const char *button;
    QString sendable;  // then sent in place of the refused text; empty: not tried
    bool secret = false;
  } cases[] = {
      {"old password",
       [](Sender *s) { return new ChatChangePW(s); },
       {{"Text1", good}, {"Text2", good}},
       "Text1",
       "Command2",
       good,
       true},
      {"new password",
       [](Sender *s) { return new ChatChangePW(s); },
       {{"Text1", good}, {"Text2", good}},
       "Text2",
       "Command2",
       good,
       true},
      {"real name",
       [](Sender *s) { return new ChatChangeEmail(s); },
       {{"Text1", "z@example.org"}, {"Text3", ""}},
       "Text2",
       "Command2",
       "Zo\u00eb M\u00fcller"},
      {"nickname",
       [&session](Sender *s) { return new ChatFormatNick(&session, s, {}); },
       {},
       "Text1",
       "Command2",
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.field);
    RecordingSender sender;
    std::unique_ptr<QWidget> window(c.make(&sender));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    for (const auto &[box, text] : c.typed) type(window.get(), box, text);
    type(window.get(), c.badBox, bad);
    press(window.get(), c.button);
    EXPECT_TRUE(sender.sent.isEmpty());
    EXPECT_TRUE(c.secret ? refusedNamingPosition(QLatin1String(c.field))
                         : refusedNaming(QLatin1String(c.field)));

    // Western European letters go out as they are.
    if (c.sendable.isEmpty()) continue;
    window->show();
    type(window.get(), c.badBox, c.sendable);
    press(window.get(), c.button);
    EXPECT_EQ(sender.sent.size(), 1);
    EXPECT_FALSE(c.secret ? refusedNamingPosition(QLatin1String(c.field))
                          : refusedNaming(QLatin1String(c.field)));
  }
}

TEST(UnsendableText, TheAddAccountDialogStoresNothing) {
  TempHome home;
  SavedAccountList accounts(nullptr);
  accounts.load();
  const int before = accounts.count();
  ChatNewUser dialog(&accounts);
  dialog.setAttribute(Qt::WA_DeleteOnClose, false);
  dialog.show();
  dialog.userNameBox()->setText(QStringLiteral("Zoe"));
  dialog.passwordBox()->setText(QStringLiteral("\u00e9\u00fc\u65E5\u672Cpass"));
  dialog.storeButton()->click();
  EXPECT_EQ(accounts.count(), before);
  EXPECT_TRUE(refusedNamingPosition(QStringLiteral("password")));
}

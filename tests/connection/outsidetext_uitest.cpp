/*
 * Stores an account whose name holds markup or "&", opens the login window's account menu on it,
 * and checks that the menu shows the name literally and that the modify action opens the dialog
 * with the same name.
 */
#include "connection/windows/chatlogin.h"
#include "connection/windows/chatnewuser.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "support/temphome.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A saved account name as it may stand in the accounts file: markup and "&",
// short enough for the name box.
const QString kNick = QStringLiteral("<b>x</b>&Co");

// Members are destroyed in reverse order, so the login window goes first, while the session,
// settings and secrets it was given pointers to still exist. The temporary home outlives them all.
struct NamedLogin {
  TempHome home;
  MemorySecretStore secrets;
  Session session;
  ChatSettings settings{&session, nullptr};
  std::unique_ptr<ChatLogin> login;

  explicit NamedLogin(const QString &name) {
    // One stored account is name, character 2, password, character 3. It is written before the
    // window is built, so that the window finds it.
    SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(),
                         name + QChar(2) + QStringLiteral("pw") + QChar(3));
    login = std::make_unique<ChatLogin>(&session, &settings, &secrets);
    login->show();
    login->accountList()->setCurrentItem(login->accountList()->topLevelItem(0));
  }
  QAction *menuItem(const char *name) const {
    return login->accountMenu()->findChild<QAction *>(QLatin1String(name));
  }
};

}  // namespace

TEST(OutsideText, TheAccountMenuShowsASavedNameAsTypedAndModifiesThatAccount) {
  struct Case {
    QString name;
    QString caption;
  } cases[] = {
      {kNick, QStringLiteral("<b>x</b>&&Co")},
      {QStringLiteral("&Ann"), QStringLiteral("&&Ann")},
      {QStringLiteral("Plain"), QStringLiteral("Plain")},
  };
  for (const Case &c : cases) {
    NamedLogin rig(c.name);
    Q_EMIT rig.login->accountList()->customContextMenuRequested(QPoint(4, 4));
    QAction *temp = rig.menuItem("temp");
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->text(), c.caption) << c.name.toStdString();
    // What the menu draws: the name itself, and no shortcut taken from it.
    EXPECT_EQ(temp->iconText(), c.name) << c.name.toStdString();
    // In Qt "&&" stands for a plain "&". Left single, "&Ann" would give the shortcut Alt+A.
    EXPECT_TRUE(QKeySequence::mnemonic(temp->text()).isEmpty()) << c.name.toStdString();

    rig.menuItem("modify")->trigger();
    ASSERT_NE(rig.login->newUserDialog(), nullptr);
    EXPECT_EQ(rig.login->newUserDialog()->userNameBox()->text(), c.name);
    rig.login->accountMenu()->close();
  }
}

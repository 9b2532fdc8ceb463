// The stand-in's sample pages against the program they describe.

#include "connection/savedaccounts.h"
#include "foundation/settingsstore.h"
#include "mainwindow/windows/chatmain.h"
#include "support/memberclient.h"
#include "support/temphome.h"
#include "webpages.h"

#include <QAbstractButton>
#include <QAction>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

// Every name a page sets in italics is a menu, item or button of the main
// window or the login window, as the program captions it (its "&" aside).
TEST(StandinPages, NameTheMenusItemsAndButtonsAsTheProgramCaptionsThem) {
  TempHome home;
  // With an account saved, as the pages' member has.
  SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(),
                       QStringLiteral("Alice\x02\x03"));
  MemberClient client(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
  QSet<QString> captions;
  const auto add = [&](const QString &caption) { captions.insert(QString(caption).remove(u'&')); };
  for (QWidget *window :
       {static_cast<QWidget *>(client.windows->main()), static_cast<QWidget *>(client.windows->login())}) {
    for (const QAction *a : window->findChildren<QAction *>()) add(a->text());
    for (const QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
      add(b->text());
      add(b->toolTip());
    }
  }

  const WebPages pages;  // the pages' resource comes with the server
  const QRegularExpression italic(QStringLiteral("<i>(.*?)</i>"));
  for (const char *path : {"/help/", "/news/"}) {
    const QString page = QString::fromLatin1(WebPages::page(path).body);
    QStringList names;
    for (auto it = italic.globalMatch(page); it.hasNext();) names << it.next().captured(1);
    EXPECT_FALSE(names.isEmpty()) << path;
    for (const QString &name : names)
      EXPECT_TRUE(captions.contains(name)) << path << " names " << name.toStdString();
  }
}

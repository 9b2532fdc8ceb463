#include "connection/chatlogin.h"

#include "foundation/version.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(ChatLogin, OpensWithItsCaptionAndVersion) {
  ChatLogin login;
  login.show();
  EXPECT_EQ(login.windowTitle(), QStringLiteral("Tavemo Chat Login."));
  auto *version = login.findChild<QLabel *>(QStringLiteral("Label6"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), QStringLiteral("Version: 6.1.0"));
  EXPECT_EQ(ClientVersionText(), QStringLiteral("6.1.0"));
}

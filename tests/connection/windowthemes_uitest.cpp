// The add-account dialog and the server notice window wear the colour theme
// on the parts their colour tables name.
#include "connection/savedaccounts.h"
#include "connection/windows/chatnewuser.h"
#include "connection/windows/chatsrvmsg.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/windows/themecolor.h"
#include "support/temphome.h"

#include <QLineEdit>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <functional>

namespace {

enum class Part { Back, Text, InputBack };

// Text reads the WindowText role for input boxes too, so a box whose colour is set only under
// QPalette::Text would not pass.
QColor colourOf(const QWidget *w, Part part) {
  switch (part) {
    case Part::Back:
      return w->palette().color(QPalette::Window);
    case Part::Text:
      return w->palette().color(QPalette::WindowText);
    case Part::InputBack:
      return w->palette().color(QPalette::Base);
  }
  return {};
}

// One expectation: the child with this object name shows, on this part, the colour of this role.
// The role is a pointer to member, not a colour, so its value is looked up when the check runs and
// a row stays right after the scheme changes.
struct Painted {
  const char *control;
  Part part;
  qint32 ColorScheme::*role;
};

class WindowThemes : public ::testing::Test {
 protected:
  WindowThemes() {
    // Every role its own colour, so a control painted with the wrong role shows.
    qint32 value = 0x102030;
    for (qint32 ColorScheme::*role :
         {&ColorScheme::TitleTextColor, &ColorScheme::TitleBarColor, &ColorScheme::BodyTextColor,
          &ColorScheme::FrameColor, &ColorScheme::ChatBackColor, &ColorScheme::InputBackColor,
          &ColorScheme::InputTextColor, &ColorScheme::PanelColor}) {
      // The first role gets 0x102030, the second 0x1a2b3c and the eighth 0x566d84, so no byte
      // carries into its neighbour.
      settings.colors.*role = value;
      value += 0x0a0b0c;
    }
  }

  // The assertion returns from this helper only: a missing control skips the rest of the table,
  // while the calling test goes on.
  void expectPainted(QWidget &window, std::initializer_list<Painted> table) {
    for (const Painted &p : table) {
      auto *control = window.findChild<QWidget *>(QLatin1String(p.control));
      ASSERT_NE(control, nullptr) << p.control;
      EXPECT_EQ(colourOf(control, p.part), ThemeColor(settings.colors.*(p.role))) << p.control;
    }
  }

  TempHome home;
  Session session;
  ErrorLog log;
  // Takes the addresses of session and log, so it must stay declared after them: it is then built
  // last and destroyed first.
  ChatSettings settings{&session, &log};
};

}  // namespace

TEST_F(WindowThemes, TheAddAccountDialogWearsTheTheme) {
  SavedAccountList accounts(nullptr);
  // Declared after accounts, whose address it is given, so that it is destroyed before the list.
  ChatNewUser dialog(&accounts, &settings);
  expectPainted(dialog, {{"Picture2", Part::Back, &ColorScheme::TitleBarColor},
                         {"Picture4", Part::Back, &ColorScheme::PanelColor},
                         {"Picture1", Part::Back, &ColorScheme::FrameColor},
                         {"Label7", Part::Text, &ColorScheme::TitleTextColor},
                         {"Label1", Part::Text, &ColorScheme::BodyTextColor},
                         {"lbltitle", Part::Text, &ColorScheme::BodyTextColor},
                         {"Text1", Part::InputBack, &ColorScheme::InputBackColor},
                         {"Text1", Part::Text, &ColorScheme::InputTextColor},
                         {"Text2", Part::InputBack, &ColorScheme::InputBackColor},
                         {"Text2", Part::Text, &ColorScheme::InputTextColor}});
  // A theme changed later reaches it through DoSkin.
  settings.colors.PanelColor = 0x00ff00;
  dialog.DoSkin();
  // Only the changed role is checked again; the row now reads the new PanelColor from the
  // settings.
  expectPainted(dialog, {{"Picture4", Part::Back, &ColorScheme::PanelColor}});
}

TEST_F(WindowThemes, TheServerNoticeWindowWearsTheThemeWithItsStatusBarAndIcon) {
  ChatSrvMSG window(&settings);
  expectPainted(window, {{"Picture2", Part::Back, &ColorScheme::TitleBarColor},
                         {"Picture4", Part::Back, &ColorScheme::PanelColor},
                         {"Label7", Part::Text, &ColorScheme::TitleTextColor},
                         {"Picture1", Part::Back, &ColorScheme::FrameColor}});
  // This differs from the title bar colour checked just above, so the next check needs the repaint
  // done by DoSkin.
  settings.colors.TitleBarColor = 0x00ff00;
  window.DoSkin();
  expectPainted(window, {{"Picture2", Part::Back, &ColorScheme::TitleBarColor}});
  EXPECT_NE(window.findChild<QStatusBar *>(QStringLiteral("StatusBar1")), nullptr);
  EXPECT_FALSE(window.windowIcon().isNull());
}

#pragma once

#include "foundation/windows/skinnable.h"

#include "foundation/chatsettings.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>

class ClickLabel;
class EventSounds;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;

// The settings window: eight pages that edit the settings in place, so every
// change is in effect at once. Created hidden at start-up and kept for the
// whole run; "Cancel" and the close box only hide it.
class ChatConfig : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  static constexpr int kPages = 8;

  ChatConfig(ChatSettings *settings, EventSounds *sounds, QWidget *parent = nullptr);
  ~ChatConfig() override;

  // Shows the window on `page` (0 "General" ... 7 "Away Msg's!") with the focus.
  void ShowConfigPage(int page);
  void DoSkin() override;
  // Applies the theme to every loaded window.
  void doallskins();
  // Refreshes the nick preview.
  void UpdateColor();
  // Shows the settings' current values in every control.
  void refreshFromSettings();
  // Another window changed the away messages or the ignore list.
  void refreshLists();

  int currentPage() const;

  // No desktop keyring: "Auto Login on Startup." says that the password
  // cannot be remembered, so the login asks for it.
  void ShowKeyringMissing(bool missing);

 Q_SIGNALS:
  // The window was hidden by Cancel, the close box or a save: the main
  // window's settings item loses its check mark.
  void hidden();
  // "Add New" on the away page: the new-away-message window opens to save.
  void newAwayRequested();
  // The theme changed: every window takes it.
  void allSkinsRequested();
  // Transparency switched or its level moved: every window but the smiley
  // picker takes it (0 invisible to 255 opaque).
  void transparencyAllRequested(bool enable, int alpha);

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // Built in their own files.
  QWidget *buildGeneralPage();
  QWidget *buildColorsPage();
  QWidget *buildSoundsPage();
  QWidget *buildProxyPage();
  QWidget *buildServerPage();
  QWidget *buildPrivacyPage();
  QWidget *buildPerformPage();
  QWidget *buildAwayPage();

  QCheckBox *makeCheck(const char *name, const QString &text, QWidget *parent);
  QLabel *makeLabel(const char *name, const QString &text, QWidget *parent);
  void checkChanged(ChatSettings::Check check, int state);
  void switchPage(int page);
  void hideWindow();
  void restoreDefaults();
  void refreshTexts();

  // Colours page.
  void openPicker(int field);
  void paintSwatches();
  void refreshSchemes();
  void schemeClicked(bool apply);
  void saveScheme(const QString &proposed);
  void removeScheme();
  QString selectedScheme() const;

  // Sounds page.
  void soundPicked(int row, const QString &text);
  void refreshSoundRows();

  // Away page.
  void awaySelected(int row);
  void awayStore();
  void awayRemove();
  void addPerformCommand();

  ChatSettings *m_settings;
  QPointer<EventSounds> m_sounds;

  QFrame *m_titleBar = nullptr;        // Picture4
  QLabel *m_title = nullptr;           // Label7
  QFrame *m_frame = nullptr;           // Picture2
  QFrame *m_buttons = nullptr;         // Picture11
  QListWidget *m_pagesList = nullptr;  // lstOptions
  QLabel *m_pageTitle = nullptr;       // lbltitle
  QStackedWidget *m_stack = nullptr;
  std::array<QWidget *, kPages> m_pages{};  // picOptions
  QList<QCheckBox *> m_checks;

  // General and UI Options.
  QCheckBox *m_autoLogin = nullptr;              // Check4
  QLabel *m_autoLoginNote = nullptr;             // shown without a keyring
  QSlider *m_translevel = nullptr;               // Slider2
  QSlider *m_autoScroll = nullptr;               // Slider1
  ClickLabel *m_schemeName = nullptr;            // Label26: title text sample and scheme name
  ClickLabel *m_titleSample = nullptr;           // Picture12
  ClickLabel *m_bodySample = nullptr;            // Label27
  ClickLabel *m_frameSample = nullptr;           // Picture3
  ClickLabel *m_chatSample = nullptr;            // RichTextBox1
  ClickLabel *m_chatMirror = nullptr;            // Picture1
  ClickLabel *m_inputSample = nullptr;           // RichTextBox2
  ClickLabel *m_inputText = nullptr;             // Text6
  ClickLabel *m_panelSample = nullptr;           // Picture13
  std::array<ClickLabel *, 6> m_nickSwatches{};  // Picture5 to Picture10
  std::array<ClickLabel *, 6> m_preview{};       // Label15, 1, 16, 17, 18, 19
  QListWidget *m_schemes = nullptr;              // File1

  // Sounds.
  std::array<QLabel *, 15> m_soundLabels{};     // Label2(i)
  std::array<QComboBox *, 15> m_soundBoxes{};   // Sound(i)
  std::array<QToolButton *, 15> m_soundPlay{};  // Command9(i)

  // Proxy and server.
  QComboBox *m_proxyHost = nullptr;   // Combo1
  QLineEdit *m_proxyPort = nullptr;   // Text1
  QComboBox *m_serverHost = nullptr;  // Combo2
  QComboBox *m_serverPort = nullptr;  // Combo3
  QLineEdit *m_lowerRange = nullptr;  // Text3
  QLineEdit *m_upperRange = nullptr;  // Text4

  // Lists.
  QListWidget *m_ignore = nullptr;       // List1
  QListWidget *m_perform = nullptr;      // List2
  QListWidget *m_away = nullptr;         // List4
  QPlainTextEdit *m_awayText = nullptr;  // Text2
  QPushButton *m_awaySave = nullptr;     // Command11
};

#include "app/windowregistry.h"

#include "connection/windows/accountwindows.h"
#include "connection/windows/chatlogin.h"
#include "connection/windows/chatsrvmsg.h"
#include "foundation/chatsettings.h"
#include "foundation/windows/chatconfig.h"
#include "foundation/windows/chatdownloader.h"
#include "foundation/windows/chaterror.h"
#include "foundation/windows/chatupdate.h"
#include "foundation/windows/skinnable.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/chatabout.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/webpagewindow.h"

#include <QWidget>

#include <algorithm>

WindowRegistry::WindowRegistry(const Services &services, QObject *parent)
    : QObject(parent), m_services(services) {
  if (m_services.errorLog) {
    m_errors = std::make_unique<ChatErrorPresenter>(m_services.errorLog);
    connect(m_errors.get(), &ChatErrorPresenter::windowCreated, this, [this](ChatError *w) { adopt(w); });
  }
  // The settings window passes a new theme or translucency on to every
  // window; until it is first opened the registry does so itself.
  if (ChatSettings *settings = m_services.settings) {
    connect(settings, &ChatSettings::themeApplyRequested, this, [this] {
      if (!m_config) doAllSkins();
    });
    connect(settings, &ChatSettings::checkChanged, this,
            [this, settings](ChatSettings::Check check, int state) {
              if (!m_config && check == ChatSettings::Check::Trans)
                setTransparencyAll(state == 1, settings->Translevel * 10);
            });
  }
}

WindowRegistry::~WindowRegistry() {
  m_accounts.reset();
  m_errors.reset();
  // Last made first: the main window outlives the tools it opened.
  for (auto it = m_made.crbegin(); it != m_made.crend(); ++it) delete it->data();
}

template <typename T, typename Make>
T *WindowRegistry::single(QPointer<T> &slot, Make make) {
  if (!slot) {
    slot = make();
    m_made.append(slot.data());
    adopt(slot);
  }
  return slot.data();
}

void WindowRegistry::adopt(QWidget *window) {
  if (!window) return;
  for (const QPointer<QWidget> &known : std::as_const(m_known))
    if (known == window) return;
  m_known.removeAll(nullptr);
  m_known.append(window);
}

QList<QWidget *> WindowRegistry::loaded() const {
  QList<QWidget *> out;
  for (const QPointer<QWidget> &w : m_known)
    if (w) out.append(w);
  return out;
}

void WindowRegistry::doAllSkins() {
  for (QWidget *w : loaded())
    if (auto *skinned = dynamic_cast<Skinnable *>(w)) skinned->DoSkin();
}

void WindowRegistry::setTransparencyAll(bool enable, int alpha) {
  for (QWidget *w : loaded()) SetTransparency(w, enable, alpha);
}

// --- windows of the whole run ---

ChatConfig *WindowRegistry::config() {
  return single(m_config, [this] {
    auto *config = new ChatConfig(m_services.settings, m_services.sounds);
    connect(config, &ChatConfig::allSkinsRequested, this, &WindowRegistry::doAllSkins);
    connect(config, &ChatConfig::transparencyAllRequested, this, &WindowRegistry::setTransparencyAll);
    return config;
  });
}

ChatMain *WindowRegistry::main() {
  return single(m_main, [this] {
    auto *main = new ChatMain(m_services.session, m_services.settings);
    main->setSender(m_services.sender);
    main->setPeers(this);
    return main;
  });
}

ChatLogin *WindowRegistry::login() {
  return single(m_login, [this] {
    auto *login = new ChatLogin(m_services.session, m_services.settings, m_services.secrets);
    connect(login, &ChatLogin::windowCreated, this, &WindowRegistry::adopt);
    return login;
  });
}

ChatLogin *WindowRegistry::loadedLogin() const {
  return m_login;
}

// --- notices ---

ChatSrvMSG *WindowRegistry::loadedServerNotice() const {
  return m_serverNotice;
}

ChatUpdate *WindowRegistry::loadedNewVersionNotice() const {
  return m_newVersion;
}

ChatError *WindowRegistry::loadedErrorWindow() const {
  return m_errors ? m_errors->window() : nullptr;
}

ChatSrvMSG *WindowRegistry::serverNotice() {
  return single(m_serverNotice, [] { return new ChatSrvMSG; });
}

ChatUpdate *WindowRegistry::newVersionNotice() {
  return single(m_newVersion, [this] {
    auto *notice = new ChatUpdate;
    notice->setDownloaderSource([this] {
      auto *downloader = new ChatDownloader;
      adopt(downloader);
      return downloader;
    });
    return notice;
  });
}

// --- main-window tools ---

ChatNews *WindowRegistry::news() {
  return single(m_news, [this] { return new ChatNews(m_services.settings); });
}

ChatHelp *WindowRegistry::help() {
  return single(m_help, [this] { return new ChatHelp(m_services.settings); });
}

ChatAbout *WindowRegistry::about() {
  return single(m_about, [this] { return new ChatAbout(m_services.settings); });
}

AccountWindows *WindowRegistry::accounts() {
  if (!m_accounts) {
    AccountWindows::Context context{m_services.sender, m_services.session, m_services.settings, {}, {}};
    context.accounts = [this] { return &login()->accounts(); };
    context.storeRegisteredAccount = [this](const QString &nick, const QString &password) {
      login()->StoreRegisteredAccount(nick, password);
    };
    m_accounts = std::make_unique<AccountWindows>(context);
    connect(m_accounts.get(), &AccountWindows::windowCreated, this, &WindowRegistry::adopt);
  }
  return m_accounts.get();
}

// --- what the main window reaches ---

QWidget *WindowRegistry::toolWindow(ToolWindow kind, bool create) {
  switch (kind) {
    case ToolWindow::News:
      return create ? news() : m_news.data();
    case ToolWindow::Help:
      return create ? help() : m_help.data();
    case ToolWindow::About:
      return create ? about() : m_about.data();
    case ToolWindow::Config:
      return create ? config() : m_config.data();
    case ToolWindow::ChangePassword:
      return create ? accounts()->createChangePassword() : accounts()->changePasswordWindow();
    case ToolWindow::FormatNick:
      return create ? accounts()->createFormatNick() : accounts()->formatNickWindow();
    case ToolWindow::AccountDetails:
      return accounts()->detailsWindow();
    case ToolWindow::MemberSearch:
    case ToolWindow::CreateRoom:
    case ToolWindow::CreateTable:
    case ToolWindow::Console:
    case ToolWindow::EditProfile:
    case ToolWindow::BuddyEditor:
    case ToolWindow::RoomList:
    case ToolWindow::TableList:
    case ToolWindow::Mail:
    case ToolWindow::NewAway:
      break;
  }
  return nullptr;
}

QWidget *WindowRegistry::visibleRegistration() {
  QWidget *form = m_accounts ? m_accounts->registerWindow() : nullptr;
  return form && form->isVisible() ? form : nullptr;
}

QWidget *WindowRegistry::loginWindow() {
  return login();
}

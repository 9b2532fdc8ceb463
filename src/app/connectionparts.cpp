#include "app/connectionparts.h"

#include "connection/windows/chatlogin.h"
#include "connection/secretstore.h"
#include "foundation/chatsettings.h"
#include "foundation/eventsounds.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/windows.h"
#include "mainwindow/windows/chatmain.h"

#include <QAction>
#include <QMessageBox>
#include <QPointer>

namespace {

// Remembers the newest error box for tests and the exit path.
class BoxTracker : public QObject {
 public:
  QPointer<QMessageBox> last;
};

}  // namespace

ConnectionParts::ConnectionParts(Session *session, ErrorLog *log, ChatSettings *settings,
                                 SecretStore *secrets)
    : dispatcher(log),
      connection(&link, session, &dispatcher, log),
      keepAlive(&connection, session),
      m_session(session),
      m_log(log),
      m_settings(settings),
      m_boxes(std::make_unique<BoxTracker>()) {
  if (!secrets) {
    m_ownSecrets = std::make_unique<KeychainSecretStore>();
    secrets = m_ownSecrets.get();
  }
  m_secrets = secrets;
  keepAlive.registerWith(dispatcher);
}

ConnectionParts::~ConnectionParts() {
  if (QMessageBox *box = errorBox()) delete box;
  accounts.reset();
  handlers.reset();
  life.reset();
  link.close();
}

QMessageBox *ConnectionParts::errorBox() const {
  return static_cast<BoxTracker *>(m_boxes.get())->last;
}

void ConnectionParts::wire(ChatMain *main, ChatLogin *login) {
  life = std::make_unique<ConnectionLife>(
      ConnectionLife::Parts{m_session, m_settings, &link, &connection, &keepAlive, main, login});
  handlers = std::make_unique<SessionHandlers>(
      SessionHandlers::Parts{m_session, m_settings, &link, life.get(), login, main, m_log});
  handlers->registerWith(dispatcher);
  ConnectionLife *l = life.get();
  wireAccounts(main, login);
  connection.setSettingsProvider([l] { return l->linkSettings(); });

  life->playSound = [](int soundEvent) {
    if (EventSounds *sounds = EventSounds::current()) sounds->PlayEventSound(soundEvent);
  };
  life->saveFormPos = [](QWidget *window) { SaveFormPos(window); };
  life->showSettings = [login, main] {
    for (QWidget *config : Windows::loadedNamed("ChatConfig")) {
      if (config->isVisible()) {
        if (login) login->activateWindow();
      } else {
        config->show();
      }
    }
    if (main) {
      if (QAction *item = main->findChild<QAction *>(QStringLiteral("config"))) {
        item->setCheckable(true);
        item->setChecked(true);
      }
    }
  };

  // The socket's handlers.
  auto *tracker = static_cast<BoxTracker *>(m_boxes.get());
  QObject::connect(&connection, &ServerConnection::messageBox, tracker,
                   [tracker](const QString &text, const QString &title) {
                     auto *box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok);
                     box->setTextFormat(Qt::PlainText);
                     box->setAttribute(Qt::WA_DeleteOnClose);
                     tracker->last = box;
                     box->open();
                   });
  QObject::connect(&connection, &ServerConnection::disconnectedState, l,
                   [l](bool notify) { l->OnDisconnected(notify); });
  QObject::connect(&keepAlive, &KeepAlive::pingTimedOut, l, [l] { l->OnPingTimeout(); });
  if (login) {
    QObject::connect(&connection, &ServerConnection::loginButtonReset, login, [login] {
      login->ResetLoginButton();
      login->EnableLoginControls();
    });
    QObject::connect(&connection, &ServerConnection::reconnectCountdownRestart, login,
                     &ChatLogin::restartReconnect);
    QObject::connect(&connection, &ServerConnection::reconnectCountdownStop, login,
                     &ChatLogin::stopReconnectCheck);
    QObject::connect(login, &ChatLogin::connectRequested, l, [l] { l->ConnectToServer(); });
    QObject::connect(login, &ChatLogin::exitRequested, l, [l, login] { l->ExitApplication(login, true); });
    QObject::connect(login, &ChatLogin::settingsRequested, l, [l] {
      if (l->showSettings) l->showSettings();
    });
  }
  if (main) {
    QObject::connect(&connection, &ServerConnection::trayImageRequested, main, &ChatMain::ShowTrayImage);
    QObject::connect(&keepAlive, &KeepAlive::onlineClockText, main, &ChatMain::SetClockText);
    if (login) QObject::connect(login, &ChatLogin::trayImageRequested, main, &ChatMain::ShowTrayImage);
    main->registerWith(dispatcher);
    main->setSender([this](const OutMessage &m) { return link.SendPacket(m.payload, m.type, m.subtype); });
    QObject::connect(main, &ChatMain::exitRequested, l, [l, main] { l->ExitApplication(main, true); });
    QObject::connect(main, &ChatMain::switchUserRequested, l,
                     [l](const QString &nick) { l->SwitchAccount(nick); });
    if (login) {
      QObject::connect(main, &ChatMain::loginWindowRequested, login, [login] {
        login->show();
        login->activateWindow();
      });
    }
    if (QAction *item = main->findChild<QAction *>(QStringLiteral("loginoff")))
      QObject::connect(item, &QAction::triggered, l, [l] { l->LogOff(); });
    if (QAction *item = main->findChild<QAction *>(QStringLiteral("currentnick")))
      QObject::connect(item, &QAction::triggered, l, [l] { l->ReloginCurrentNick(); });
  }
}

void ConnectionParts::wireAccounts(ChatMain *main, ChatLogin *login) {
  AccountWindows::Context context{&connection, m_session, m_settings, {}, {}};
  if (login) {
    context.accounts = [login] { return &login->accounts(); };
    context.storeRegisteredAccount = [login](const QString &nick, const QString &password) {
      login->StoreRegisteredAccount(nick, password);
    };
  }
  accounts = std::make_unique<AccountWindows>(context);
  AccountWindows *a = accounts.get();
  registerAccountHandlers(dispatcher, *a);
  QObject::connect(&connection, &ServerConnection::signUpStarting, a, &AccountWindows::StartSignUp);
  if (login) {
    QObject::connect(a, &AccountWindows::loginReset, login, [login] {
      login->ResetLoginButton();
      login->EnableLoginControls();
    });
  }
  if (main) {
    main->setToolWindowFactory(QStringLiteral("changepassword"), [a] { return a->createChangePassword(); });
    main->setToolWindowFactory(QStringLiteral("formatnickname"), [a] { return a->createFormatNick(); });
    QObject::connect(a, &AccountWindows::menuMarkChanged, main, [main](const QString &name, bool checked) {
      if (QAction *mark = main->item(name)) mark->setChecked(checked);
    });
  }
}

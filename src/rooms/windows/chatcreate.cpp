#include "rooms/windows/chatcreate.h"

#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/twips.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace servicewidgets;

namespace {

const QString kHeading = QStringLiteral("Create User Channel.");

}  // namespace

ChatCreate::ChatCreate(ChatSettings *settings, Sender *sender, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_sender(sender) {
  setObjectName(QStringLiteral("ChatCreate"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Create Tavemo Channel."));
  if (m_settings) ApplyTransparency(this, *m_settings);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_titleStrip = Skin::titleStrip(this, QStringLiteral("Picture2"), kHeading);
  m_heading = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  m_heading->setTextFormat(Qt::PlainText);
  outer->addWidget(m_titleStrip);

  m_frame = panel(this, "Picture1");
  auto *form = new QVBoxLayout(m_frame);
  form->setContentsMargins(10, 8, 10, 8);
  QLabel *nameLabel = label(m_frame, "Label2", QStringLiteral("Channel Name: (Must be at least 6 chars.)"));
  m_name = new QLineEdit(m_frame);
  m_name->setObjectName(QStringLiteral("ChanName"));
  m_name->setMaxLength(rooms::kRoomNameMax);
  QLabel *topicLabel = label(m_frame, "Label1", QStringLiteral("Channel Topic: (Html Allowed)"));
  m_topic = new QPlainTextEdit(m_frame);
  m_topic->setObjectName(QStringLiteral("ChanTopic"));
  m_topic->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_topic->setTabChangesFocus(true);
  m_topic->setFixedHeight(60);
  m_isPass = new QCheckBox(QStringLiteral("Password Protected:"), m_frame);
  m_isPass->setObjectName(QStringLiteral("IsPass"));
  m_password = new QLineEdit(m_frame);
  m_password->setObjectName(QStringLiteral("ChanPass"));
  m_password->setMaxLength(rooms::kRoomPasswordMax);
  m_password->setEnabled(false);
  auto *passRow = new QHBoxLayout;
  passRow->addWidget(m_isPass);
  passRow->addWidget(m_password, 1);
  m_progress = new QProgressBar(m_frame);
  m_progress->setObjectName(QStringLiteral("ProgressBar1"));
  m_progress->setRange(0, 100);
  m_progress->setTextVisible(false);
  m_progress->setFixedHeight(12);
  form->addWidget(nameLabel);
  form->addWidget(m_name);
  form->addWidget(topicLabel);
  form->addWidget(m_topic);
  form->addLayout(passRow);
  form->addWidget(m_progress);
  // The bar keeps its room while hidden, so the dialog does not jump.
  QSizePolicy keep = m_progress->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  m_progress->setSizePolicy(keep);
  m_progress->hide();
  outer->addWidget(m_frame, 1);
  m_labels = {topicLabel, nameLabel};

  m_buttons = panel(this, "Picture4");
  auto *row = new QHBoxLayout(m_buttons);
  row->setContentsMargins(8, 5, 8, 5);
  QPushButton *cancel = button(m_buttons, "Command1", QStringLiteral("Cancel"));
  m_create = button(m_buttons, "XPButton1", QStringLiteral("Create"));
  row->addWidget(cancel);
  row->addStretch();
  row->addWidget(m_create);
  outer->addWidget(m_buttons);

  m_create->setEnabled(false);
  connect(m_name, &QLineEdit::textChanged, this,
          [this](const QString &name) { m_create->setEnabled(rooms::CreateRoomEnabled(name)); });
  connect(m_topic, &QPlainTextEdit::textChanged, this, &ChatCreate::limitTopic);
  connect(m_isPass, &QCheckBox::toggled, m_password, &QWidget::setEnabled);
  connect(m_create, &QPushButton::clicked, this, &ChatCreate::Create);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  m_stepTimer.setSingleShot(true);
  connect(&m_stepTimer, &QTimer::timeout, this, &ChatCreate::step);

  setWindowPicture(this, m_titleStrip);
  setFixedSize(twips::toPixels(3735) + 40, twips::toPixels(3420) + 60);
  RestoreFormPos(this, true);
  DoSkin();
}

QString ChatCreate::heading() const {
  return m_heading->text();
}

void ChatCreate::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, c);
  Skin::apply(m_buttons, Skin::Role::Panel, c);
  Skin::apply(m_frame, Skin::Role::Frame, c);
  Skin::apply(m_heading, Skin::Role::TitleText, c);
  Skin::apply(m_isPass, Skin::Role::CheckBox, c);
  for (QLabel *l : std::as_const(m_labels)) Skin::apply(l, Skin::Role::BodyLabel, c);
  Skin::apply(m_name, Skin::Role::Input, c);
  Skin::apply(m_topic, Skin::Role::Input, c);
  Skin::apply(m_password, Skin::Role::Input, c);
}

void ChatCreate::limitTopic() {
  // A line break counts two, as the wire writes it.
  const QString text = m_topic->toPlainText();
  if (rooms::WireTopic(text).size() <= rooms::kRoomTopicMax) return;
  QString cut = text;
  while (rooms::WireTopic(cut).size() > rooms::kRoomTopicMax) cut.chop(1);
  const QSignalBlocker quiet(m_topic);
  m_topic->setPlainText(cut);
  m_topic->moveCursor(QTextCursor::End);
}

void ChatCreate::Create() {
  // A second press while the progress runs changes nothing.
  if (creating()) return;
  const rooms::RoomCreateInput input{m_name->text(), m_isPass->isChecked(), m_password->text(),
                                     m_topic->toPlainText()};
  if (const auto refusal = rooms::CreateRoomRefusal(input)) {
    OpenBox(QMessageBox::NoIcon, QStringLiteral("Tavemo Chat Service"), *refusal, QMessageBox::Ok, this);
    return;
  }
  const rooms::RoomCreateFields fields = rooms::RoomCreateRequest(input);
  if (!CheckWireTexts({{QStringLiteral("Channel Name"), fields.name},
                       {QStringLiteral("Password"), fields.password},
                       {QStringLiteral("Channel Topic"), fields.topic}},
                      this))
    return;
  // What was checked is what goes, whatever is typed during the progress.
  m_fields = fields;
  m_progress->show();
  m_step = 0;
  step();
}

void ChatCreate::step() {
  if (m_step <= kSteps) {
    const int percent = m_step * 2;
    m_progress->setValue(percent);
    m_heading->setText(QStringLiteral("Creating...(%1%)").arg(percent));
    ++m_step;
    m_stepTimer.start(Clock::interval(kStepMs));
    return;
  }
  m_progress->hide();
  m_heading->setText(QStringLiteral("Create Channel"));
  if (m_sender) m_sender->SendPacket(out::RoomCreate(m_fields.name, m_fields.password, m_fields.topic));
  close();
}

void ChatCreate::closeEvent(QCloseEvent *event) {
  m_stepTimer.stop();
  SaveFormPos(this);
  event->accept();
}

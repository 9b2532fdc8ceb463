#include "rooms/windows/chatcreate.h"

#include "connection/outrooms.h"
#include "foundation/twips.h"
#include "rooms/roomcreation.h"

namespace {

rooms::RoomCreateInput roomInput(const CreationForm::Input &input) {
  return {input.name, input.isPass, input.password, input.description};
}

CreationForm::Look look() {
  CreationForm::Look look;
  look.objectName = QStringLiteral("ChatCreate");
  look.title = QStringLiteral("Create Tavemo Channel.");
  look.heading = QStringLiteral("Create User Channel.");
  look.doneHeading = QStringLiteral("Create Channel");
  look.nameLabel = QStringLiteral("Channel Name: (Must be at least 6 chars.)");
  look.descriptionLabel = QStringLiteral("Channel Topic: (Html Allowed)");
  look.nameField = QStringLiteral("Channel Name");
  look.descriptionField = QStringLiteral("Channel Topic");
  look.nameMax = rooms::kRoomNameMax;
  look.passwordMax = rooms::kRoomPasswordMax;
  look.descriptionMax = rooms::kRoomTopicMax;
  look.tabLeavesDescription = true;
  look.size = QSize(twips::toPixels(3735) + 40, twips::toPixels(3420) + 60);
  return look;
}

}  // namespace

ChatCreate::ChatCreate(ChatSettings *settings, Sender *sender, QWidget *parent)
    : CreationForm(look(), settings, sender, parent) {}

bool ChatCreate::createEnabled(const QString &name) const {
  return rooms::CreateRoomEnabled(name);
}

std::optional<QString> ChatCreate::refusal(const Input &input) const {
  return rooms::CreateRoomRefusal(roomInput(input));
}

CreationForm::Fields ChatCreate::request(const Input &input) const {
  const rooms::RoomCreateFields fields = rooms::RoomCreateRequest(roomInput(input));
  return {fields.name, fields.password, fields.topic};
}

OutMessage ChatCreate::message(const Fields &fields) const {
  return out::RoomCreate(fields.name, fields.password, fields.description);
}

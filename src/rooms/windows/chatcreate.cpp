/*
 * Fits the general creation form to channels: look() gives the CreationForm base its texts, length
 * limits and size, and the two overrides give it the room rules and the message to send. The input
 * check itself is done by rooms::CreateRoomRefusal, and out::RoomCreate builds the message.
 */
#include "rooms/windows/chatcreate.h"

#include "connection/outrooms.h"
#include "foundation/twips.h"
#include "rooms/roomcreation.h"

namespace {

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
  // The 40 and 60 are added after the conversion from twips, so they count pixels.
  look.size = QSize(twips::toPixels(3735) + 40, twips::toPixels(3420) + 60);
  return look;
}

}  // namespace

ChatCreate::ChatCreate(ChatSettings *settings, Sender *sender, QWidget *parent)
    : CreationForm(look(), settings, sender, parent) {}

std::optional<QString> ChatCreate::refusal(const creation::Input &input) const {
  return rooms::CreateRoomRefusal(input);
}

OutMessage ChatCreate::message(const creation::Fields &fields) const {
  return out::RoomCreate(fields.name, fields.password, fields.description);
}

/*
 * Fills in the shared creation dialog for a poker table. The base constructor receives a Look with
 * the texts, length limits and window size, and the two overrides supply the check on what was
 * typed and the message built from the finished fields.
 */
#include "poker/windows/gamecreatetable.h"

#include "connection/outpoker.h"
#include "poker/tablecreation.h"

#include <QLineEdit>

namespace {

CreationForm::Look look() {
  CreationForm::Look look;
  look.objectName = QStringLiteral("GameCreateTable");
  look.title = QStringLiteral("New Texas Hold'em");
  look.heading = QStringLiteral("Create Hold'em Table");
  look.doneHeading = look.heading;
  look.nameLabel = QStringLiteral("Table Name: (Must be at least 6 chars.)");
  look.descriptionLabel = QStringLiteral("Table Description:");
  look.nameField = QStringLiteral("Table Name");
  look.descriptionField = QStringLiteral("Table Description");
  // The three limits are shared poker constants; the six-character minimum for the name appears
  // here only as label text.
  look.nameMax = poker::kTableNameMax;
  look.passwordMax = poker::kTablePasswordMax;
  look.descriptionMax = poker::kTableDescriptionMax;
  look.size = QSize(300, 290);
  return look;
}

}  // namespace

GameCreateTable::GameCreateTable(ChatSettings *settings, Sender *sender, QWidget *parent)
    : CreationForm(look(), settings, sender, parent) {}

void GameCreateTable::presetName(const QString &nick) {
  nameBox()->setText(nick + QStringLiteral("'s Table"));
}

// The rule sits in poker::CreateTableRefusal, apart from the window.
std::optional<QString> GameCreateTable::refusal(const creation::Input &input) const {
  return poker::CreateTableRefusal(input);
}

OutMessage GameCreateTable::message(const creation::Fields &fields) const {
  return out::TableCreate(fields.name, fields.password, fields.description);
}

#pragma once

#include "rooms/roomtabs.h"

#include <QAbstractTableModel>

// The rows of a room's user list: the picture of the user's level, his nick
// and the level, read from the room's own list of users (shared with it, not
// copied), so a room full of users costs the window no object per row.
// A new list changes only the rows that differ; the rows of members who
// stayed keep their place, selection marks and persistent indexes.
class RoomUsersModel : public QAbstractTableModel {
 public:
  explicit RoomUsersModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

  // Brings the rows to `now` in the steps UserRowSteps gives.
  void show(const PackedUsers &now);
  // The nick of `row` without rank marks; empty past the rows.
  QString nick(int row) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

 private:
  RoomUser userAt(int row) const;

  // While a new list is being shown, the first m_done rows show the new
  // list and the rest the old one from m_from on: every step leaves the
  // rows as the view was told.
  PackedUsers m_was;
  PackedUsers m_now;
  qsizetype m_done = 0;
  qsizetype m_from = 0;
};

/*
 * Moves a view from one packed user list to the next by row removals, inserts and updates, and
 * answers the view's reads at any point on the way. Two counters mark a seam: rows before m_done
 * come from the new list, the rest from the old list starting at m_from. show() shifts the seam
 * step by step, and userAt() and rowCount() derive their answers from it, so nick() and data()
 * follow without knowing that a change is under way.
 */
#include "rooms/windows/roomusersmodel.h"

#include "rooms/windows/roompictures.h"

#include <QIcon>

namespace {

constexpr int kColumns = 3;

}  // namespace

void RoomUsersModel::show(const PackedUsers &now) {
  // m_was must still hold what the view shows; with both counters at 0 every row is read from it.
  m_now = now;
  m_done = 0;
  m_from = 0;
  for (const UserRowStep &step : UserRowSteps(m_was, m_now)) {
    // The rows between the steps show the same users in either list.
    m_from += step.row - m_done;
    m_done = step.row;
    const int last = step.row + step.count - 1;
    switch (step.kind) {
      case UserRowStep::Kind::Remove:
        // With A B C becoming A C, the step is row 1, count 1: both counters reach 1, then m_from
        // becomes 2. rowCount() gives 1 + (3 - 2) = 2, and row 1 reads C from the old list.
        beginRemoveRows({}, step.row, last);
        m_from += step.count;
        endRemoveRows();
        break;
      case UserRowStep::Kind::Insert:
        beginInsertRows({}, step.row, last);
        m_done += step.count;
        endInsertRows();
        break;
      case UserRowStep::Kind::Update:
        // Both counters pass the rows before the signal, so a view reading them back in its slot
        // gets the new values.
        m_from += step.count;
        m_done += step.count;
        Q_EMIT dataChanged(index(step.row, 0), index(last, kColumns - 1));
        break;
    }
  }
  // Rows after the last step were still read from the old list; from here each row comes from
  // m_now, and m_was is ready for the next call.
  m_was = m_now;
  m_done = m_from = m_was.size();
}

RoomUser RoomUsersModel::userAt(int row) const {
  return row < m_done ? m_now.at(row) : m_was.at(m_from + (row - m_done));
}

QString RoomUsersModel::nick(int row) const {
  return row >= 0 && row < rowCount() ? userAt(row).nick : QString();
}

int RoomUsersModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_done + (m_was.size() - m_from));
}

int RoomUsersModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant RoomUsersModel::data(const QModelIndex &index, int role) const {
  // Stops indexes of another model or past the rows before userAt(), which does no range check.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const bool text = role == Qt::DisplayRole || role == Qt::EditRole;
  // Only what a cell shows is read out of the packed list.
  if (index.column() == 0 && role == Qt::DecorationRole)
    return roompictures::level(userAt(index.row()).level);
  if (text && index.column() == 1) return userAt(index.row()).nick;
  if (text && index.column() == 2) return QString::number(userAt(index.row()).level);
  return {};
}

QVariant RoomUsersModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
    return {};
  static const QString kCaptions[kColumns] = {QString(), QStringLiteral("Nick"), QStringLiteral("Level")};
  return kCaptions[section];
}

Qt::ItemFlags RoomUsersModel::flags(const QModelIndex &index) const {
  // The invalid index stands for the empty part of the list, which takes drops too.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  // What a row of a tree widget allows, so the list behaves as one did.
  return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
         Qt::ItemIsDropEnabled;
}

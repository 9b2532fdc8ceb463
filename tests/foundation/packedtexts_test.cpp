#include "foundation/packedtexts.h"

#include <gtest/gtest.h>

// Texts as the wire brings them come back whole, each in its row and
// column, however long or empty; a missing text reads as empty.
TEST(PackedTexts, GivesBackEveryTextOfEveryRow) {
  const QString high = QString::fromUtf8("caf\u00e9 \u20ac\u2122 \u00ff");  // Windows-1252 beyond ASCII
  const QList<QStringList> rows = {
      {"12", "Lobby", "Welcome"}, {"", "", ""}, {"0", QString(300, u'n'), high}, {"7", "Den", ""}};
  PackedTexts packed(3);
  for (const QStringList &r : rows) packed.append({r[0], r[1], r[2]});
  packed.append({QStringLiteral("short")});
  ASSERT_EQ(packed.size(), rows.size() + 1);
  for (qsizetype row = 0; row < rows.size(); ++row)
    for (int column = 0; column < 3; ++column)
      EXPECT_EQ(packed.text(row, column), rows[row][column]) << row << " " << column;
  EXPECT_EQ(packed.text(rows.size(), 0), QStringLiteral("short"));
  EXPECT_EQ(packed.text(rows.size(), 2), QString());
  EXPECT_EQ(packed.text(rows.size() + 1, 0), QString()) << "past the rows";
  packed.clear();
  EXPECT_EQ(packed.size(), 0);
}

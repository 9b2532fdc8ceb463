#pragma once

#include <QPixmap>

#include <array>

class QPainter;
class QRectF;

// The table's pictures, drawn here once: the card back and the 52 faces,
// indexed by card number, each 35 x 48 pixels, and the felt. Table windows
// copy their pictures from the one store the program keeps, so eight tables
// hold one felt.
class frmCards {
 public:
  static constexpr int kWidth = 35;
  static constexpr int kHeight = 48;

  frmCards();

  const QPixmap &card() const { return m_back; }
  // A face; the back for a number outside 1..52.
  const QPixmap &imgCard(int n) const;
  const QPixmap &felt() const { return m_felt; }

  // Draws a suit sign (0 Spades, 1 Clubs, 2 Diamonds, 3 Hearts) filling
  // `box`; the markers and the felt use it too.
  static void drawSuit(QPainter &p, int suit, const QRectF &box);

 private:
  QPixmap m_back;
  std::array<QPixmap, 53> m_faces;  // index 0 unused
  QPixmap m_felt;
};

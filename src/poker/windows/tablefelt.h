#pragma once

#include <QPixmap>
#include <QWidget>

class frmCards;
namespace poker {
struct TableModel;
}

// The table itself: felt, seat pictures, cards, markers and chips, painted
// from the window's model. Captions lie over it as labels of the window.
class TableFelt : public QWidget {
  Q_OBJECT
 public:
  TableFelt(const poker::TableModel *model, const frmCards *cards, QWidget *parent = nullptr);

  QSize sizeHint() const override;
  // The felt under the seats, kFelt in size.
  static QPixmap drawFelt();

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void paintChips(QPainter &p, const QList<QList<int>> &piles, int firstSlot) const;

  const poker::TableModel *m_model;
  const frmCards *m_cards;
  QPixmap m_felt;  // the card store's
};

// The settings window's sound page: the master switch and one row per event.
#include "foundation/windows/chatconfig.h"

#include "foundation/chatsettings.h"
#include "foundation/eventsounds.h"
#include "foundation/settingsstore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Builds one row per sound event, with caption, choice box and play button, and passes the choices
// to m_sounds. Picking an entry runs soundPicked, which disables the row or opens a file dialog.
// refreshSoundRows then rewrites the rows from m_sounds, which holds the state. Without m_sounds
// the page can still be built, but its rows do nothing.
QWidget *ChatConfig::buildSoundsPage() {
  auto *page = new QFrame(m_stack);
  page->setFrameShape(QFrame::StyledPanel);
  auto *v = new QVBoxLayout(page);
  v->addWidget(makeCheck("Check7", QStringLiteral("Play Sounds"), page));
  auto *grid = new QGridLayout;
  grid->setVerticalSpacing(1);
  for (int i = 0; i < EventSounds::kRows; ++i) {
    const int row = i;
    const int col = 0;
    m_soundLabels[i] = makeLabel("Label2", EventSounds::caption(i), page);
    // The captions share one object name, so this property tells the rows apart.
    m_soundLabels[i]->setProperty("index", i);
    m_soundBoxes[i] = new QComboBox(page);
    m_soundBoxes[i]->setObjectName(QStringLiteral("Sound%1").arg(i));
    m_soundBoxes[i]->setEditable(true);
    // The box is editable only so that refreshSoundRows can show a title that is not among its two
    // entries; read-only stops typing.
    m_soundBoxes[i]->lineEdit()->setReadOnly(true);
    m_soundBoxes[i]->setInsertPolicy(QComboBox::NoInsert);
    m_soundBoxes[i]->addItems({EventSounds::kChooseFile, EventSounds::kDisabled});
    m_soundBoxes[i]->setToolTip(QStringLiteral("Select Sound..."));
    m_soundBoxes[i]->setMinimumWidth(120);
    m_soundPlay[i] = new QToolButton(page);
    m_soundPlay[i]->setObjectName(QStringLiteral("Command9_%1").arg(i));
    m_soundPlay[i]->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_soundPlay[i]->setAutoRaise(true);
    grid->addWidget(m_soundLabels[i], row, col);
    grid->addWidget(m_soundBoxes[i], row, col + 1);
    grid->addWidget(m_soundPlay[i], row, col + 2);
    // textActivated fires only for a user's choice, so titles set by code do not come back into
    // soundPicked.
    connect(m_soundBoxes[i], &QComboBox::textActivated, this,
            [this, i](const QString &text) { soundPicked(i, text); });
    connect(m_soundPlay[i], &QToolButton::clicked, this, [this, i] {
      // Tested at the click, so m_sounds may be set after the page is built.
      if (m_sounds) m_sounds->PlayEventSound(i);
    });
  }
  grid->setColumnStretch(1, 1);
  v->addLayout(grid);
  v->addStretch();
  return page;
}

void ChatConfig::soundPicked(int row, const QString &text) {
  if (!m_sounds) return;
  if (text == EventSounds::kChooseFile) {
    auto *dialog = new QFileDialog(this, QString(), AppPath(QStringLiteral("sounds")),
                                   QStringLiteral("Audio Files (*.wav);;All Files (*)"));
    dialog->setObjectName(QStringLiteral("SoundFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::ReadOnly);
    // Cancelling switches the row off, as choosing nothing does.
    connect(dialog, &QFileDialog::finished, this, [this, dialog, row](int result) {
      const QStringList files = dialog->selectedFiles();
      // The path counts only if the dialog was accepted, since selectedFiles can hold an entry
      // after a cancel too.
      m_sounds->chooseFile(row, result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
    });
    dialog->open();
  } else if (text == EventSounds::kDisabled) {
    m_sounds->disableRow(row);
  }
  // The box now shows the picked entry's text, so the row's title is put back. open() returns at
  // once, so this runs before a file is chosen.
  refreshSoundRows();
}

void ChatConfig::refreshSoundRows() {
  if (!m_sounds) return;
  const bool controls = m_sounds->rowControlsEnabled();
  for (int i = 0; i < EventSounds::kRows; ++i) {
    {
      const QSignalBlocker block(m_soundBoxes[i]);
      m_soundBoxes[i]->setEditText(m_sounds->title(i));
      // Shows a long title from its beginning instead of its end.
      m_soundBoxes[i]->lineEdit()->setCursorPosition(0);
    }
    // Box and button follow one common state, while each caption follows its own row.
    m_soundBoxes[i]->setEnabled(controls);
    m_soundPlay[i]->setEnabled(controls);
    m_soundLabels[i]->setEnabled(m_sounds->rowEnabled(i));
  }
}

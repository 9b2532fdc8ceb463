#include "privatemessages/windows/picturedecoder.h"

#include "foundation/clock.h"
#include "foundation/keptfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdint>
#include <cstring>

#include <sys/prctl.h>

using picturewire::Outcome;

PictureDecoder &PictureDecoder::shared() {
  static QPointer<PictureDecoder> decoder;
  if (!decoder) decoder = new PictureDecoder(QCoreApplication::instance());
  return *decoder;
}

PictureDecoder::PictureDecoder(QObject *parent) : QObject(parent), m_deadline(new QTimer(this)) {
  m_deadline->setSingleShot(true);
  connect(m_deadline, &QTimer::timeout, this, [this] {
    m_timedOut = true;
    if (m_process) m_process->kill();
  });
  // The end stops a decode at once, whatever is queued.
  if (auto *app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
      m_queue.clear();
      m_running.reset();
      stopDecoder();
    });
}

PictureDecoder::~PictureDecoder() {
  // At the program's end no event loop reaps it: killed, it is gone at once
  // (a moment bounded for a process the system holds), not destroyed still
  // running.
  m_process = nullptr;
  for (QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
    if (process->state() == QProcess::NotRunning) continue;
    process->disconnect();
    process->kill();
    process->waitForFinished(500);
  }
}

quint64 PictureDecoder::decode(const QString &path, picturewire::Format format,
                               std::shared_ptr<const KeptFile> bytes, Done done) {
  m_queue.push_back({++m_lastId, path, format, std::move(bytes), std::move(done)});
  if (!m_running) QTimer::singleShot(0, this, &PictureDecoder::startNext);
  return m_lastId;
}

void PictureDecoder::cancel(quint64 job) {
  if (m_running && m_running->id == job) {
    m_running.reset();
    m_deadline->stop();
    stopDecoder();
    QTimer::singleShot(0, this, &PictureDecoder::startNext);
    return;
  }
  std::erase_if(m_queue, [job](const Job &j) { return j.id == job; });
}

void PictureDecoder::stopDecoder() {
  if (!m_process) return;
  QProcess *process = std::exchange(m_process, nullptr);
  process->disconnect(this);
  process->kill();
  // Reaped once it is gone, without waiting for it here.
  connect(process, &QProcess::finished, process, &QObject::deleteLater);
  if (process->state() == QProcess::NotRunning) process->deleteLater();
}

void PictureDecoder::startNext() {
  if (m_running || m_queue.empty()) return;
  m_running = std::make_unique<Job>(std::move(m_queue.front()));
  m_queue.pop_front();
  if (!m_process) {
    m_process = new QProcess(this);
    m_process->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tavemo-picturedecoder"));
    // The readers' warnings about a partner's file are nobody's to read.
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &PictureDecoder::answerRead);
    connect(m_process, &QProcess::finished, this, &PictureDecoder::decoderEnded);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
      if (error == QProcess::FailedToStart) decoderEnded();
    });
    m_process->start(QIODevice::ReadWrite);
  }
  const QByteArray path = QFile::encodeName(m_running->bytes ? m_running->bytes->path() : m_running->path);
  const std::uint32_t head[] = {std::uint32_t(m_running->format), std::uint32_t(path.size())};
  m_process->write(reinterpret_cast<const char *>(head), sizeof head);
  m_process->write(path);
  m_timedOut = false;
  m_deadline->start(Clock::interval(kTimeLimitMs));
}

void PictureDecoder::answerRead() {
  if (!m_process || !m_running || m_process->bytesAvailable() < picturewire::kAnswerHead) return;
  std::uint32_t head[3];
  m_process->peek(reinterpret_cast<char *>(head), sizeof head);
  const auto outcome = Outcome(head[0]);
  const std::uint32_t width = head[1], height = head[2];
  if (outcome != Outcome::Shown) {
    m_process->read(picturewire::kAnswerHead);
    // A decoder at its processor bound ends after its answer; one whose
    // decode failed may keep what the failed allocation reserved (the C
    // library's spare arena), which would count against the next picture's
    // bound. The next picture gets a fresh one.
    stopDecoder();
    const Refusal why = outcome == Outcome::TooLarge  ? Refusal::TooLarge
                        : outcome == Outcome::TooSlow ? Refusal::TooSlow
                                                      : Refusal::NoPicture;
    return finish({{}, why});
  }
  // The decoder's answer is read as carefully as the file it read.
  if (width == 0 || height == 0 || width > std::uint32_t(picturewire::kInlineEdge) ||
      height > std::uint32_t(picturewire::kTallestShown)) {
    stopDecoder();
    return finish({{}, Refusal::Unreadable});
  }
  const qint64 rowBytes = qint64(width) * 4;
  if (m_process->bytesAvailable() < picturewire::kAnswerHead + rowBytes * height) return;
  m_process->read(picturewire::kAnswerHead);
  QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < int(height); ++y)
    m_process->read(reinterpret_cast<char *>(picture.scanLine(y)), rowBytes);
  finish({std::move(picture), Refusal::None});
}

void PictureDecoder::decoderEnded() {
  if (!m_process) return;
  QProcess *process = std::exchange(m_process, nullptr);
  process->disconnect(this);
  process->deleteLater();
  if (m_running) finish({{}, m_timedOut ? Refusal::TooSlow : Refusal::Unreadable});
}

void PictureDecoder::finish(const Decoded &decoded) {
  m_deadline->stop();
  const std::unique_ptr<Job> job = std::move(m_running);
  // The next decode may begin before this one's line takes its picture.
  QTimer::singleShot(0, this, &PictureDecoder::startNext);
  if (job && job->done) job->done(decoded);
}

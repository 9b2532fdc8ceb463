#pragma once

#include <QString>

// The folder the send-file dialog opens in: the one the member last sent a
// file from, kept across runs, or the home folder before the first send
// and once that folder is gone.
QString SendFileFolder();
// The member picked `filePath` to send.
void RememberSendFileFolder(const QString &filePath);

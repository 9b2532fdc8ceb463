#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Wire text is one byte per character in the Windows-1252 code page. These
// two functions are the only place where bytes become text and back.
namespace cp1252 {

// Every byte has a character, so bytes -> text -> bytes is lossless. The five
// bytes that Windows-1252 leaves undefined map to the C1 control of the same
// value, as the Windows conversion does.
QString toText(QByteArrayView bytes);

// A character without a single-byte form becomes "?".
QByteArray toWire(QStringView text);

}  // namespace cp1252

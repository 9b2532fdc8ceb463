#pragma once

#include <QString>
#include <QUrl>

// What an HTML view may read for a picture its page names. Only the
// program's own resources and the smiley pictures the program wrote to its
// "smiles" folder; every other name (a path, a file: or web address, a
// device, a relative name) is refused and shows as a placeholder, so a page
// can never make the view open a file.
struct ViewResource {
  enum class Source { Refused, Resource, SmileyFile };
  Source source = Source::Refused;
  QString path;  // ":/..." for a resource, the local path of a smiley file

  static ViewResource find(const QUrl &name);
};

// A smiley picture is a few kilobytes; anything bigger is not one of ours.
constexpr qint64 kMaxSmileyFileSize = 64 * 1024;

#pragma once

#include <QStringList>

namespace signup {

// The places a new member can pick as home, in list order: "Region -
// Place" for each, then "*Outside of USA*".
const QStringList &Locations();

}  // namespace signup

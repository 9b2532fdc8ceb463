#pragma once

#include "directconnect/pmlines.h"
#include "rooms/chattext.h"

// A direct link's line as the conversation view takes it: notices as our
// own markup (still passed through the sanitiser), a file as a "file" link
// with its name, a picture as an "image" link around the picture itself,
// shown 400 pixels wide or high when it is larger. `arrival` counts the
// lines of the line's file so far, this one included: each line shows the
// picture the file held when it came.
ChatText pmLineText(const PmLine &line, int arrival);

#pragma once

// The process's end, once main's own objects are gone. A library may have
// had to leave a thread of its own running that its teardown at exit cannot
// cope with: the sound thread, held inside the audio library by an audio
// server that does not answer, makes Qt Multimedia's teardown abort the
// process. The process then ends without the exit handlers, once what they
// would still do for us is done.
namespace processend {

// A library was left with a thread its teardown cannot end.
void markThreadLeft();

// Returns `code` for main to return. After markThreadLeft it ends the
// process here with `code` instead: the files still being finished in the
// background are finished, the output is flushed, and no exit handler runs.
int finish(int code);

}  // namespace processend

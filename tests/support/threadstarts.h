#pragma once

// Threads this process started (pthread_create, whoever called it) since it
// began. Counting wraps pthread_create for the whole process, so only the
// programs that call this carry the wrapper.
int threadStarts();

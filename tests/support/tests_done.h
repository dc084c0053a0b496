// How a test program tells its runner that its tests are over: the runner
// (scripts/wine-run.sh) names a file in SKYLATCH_TEST_DONE_FILE, and the
// program writes its result there once its output is flushed. A process
// that is still there long after is one whose exit hangs.
#pragma once

// Flushes the C runtime's streams and writes result to the file, when the
// runner named one.
void RecordTestsDone(int result);

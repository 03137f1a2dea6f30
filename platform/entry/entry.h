// entry/: the process entry of the Linux executable, the program's own code
// outside WinMain: what it answers before any display opens, the choice of
// host, then WinMain.
#pragma once

#ifndef ZENTHOR_USES_ENTRY
#error "entry/ is not among the rooms this code may use (platform/README.md)"
#endif

#include <cstdio>

namespace entry {

// Answers --help (or -h) and --version on `out` without opening any display; every
// other argument is ignored. True when one was answered, with the process's
// exit code (1 when the answer could not be written).
bool AnswerCommandLine(int argc, char** argv, std::FILE* out, int* exitCode);

// The descriptors a session takes at most (the X connections, SDL's, the
// font files as they load), with room to spare: a run takes 6 beyond stdio.
constexpr int kDescriptorsNeeded = 16;

// False when fewer than kDescriptorsNeeded descriptor numbers are free
// below the process's limit, with the limit and the free count.
bool EnoughDescriptors(int* limit, int* free);

}  // namespace entry

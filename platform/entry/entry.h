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

}  // namespace entry

// The program's version, set here and nowhere else: the resource script's
// version block (and so --version), the build's data files, the Windows
// manifest and the Debian package's check take it from this line.
#pragma once

#define ZENTHOR_VERSION 1, 0, 0, 1

// The version as the block's strings spell it: "1, 0, 0, 1".
#define ZENTHOR_VERSION_TEXT_(...) #__VA_ARGS__
#define ZENTHOR_VERSION_TEXT(...) ZENTHOR_VERSION_TEXT_(__VA_ARGS__)

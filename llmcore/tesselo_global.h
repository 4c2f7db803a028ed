#pragma once

#include <QtGlobal>

// The plug-in library exports what its chat view library uses (the chat's model and client,
// the settings it reads, the log); everything else stays inside the plug-in. TESSELO_LIBRARY is
// defined while building the plug-in library itself, TESSELO_STATIC_LIBRARY where its code is
// linked statically into a program.
#if defined(TESSELO_LIBRARY)
#define TESSELO_EXPORT Q_DECL_EXPORT
#elif defined(TESSELO_STATIC_LIBRARY)
#define TESSELO_EXPORT
#else
#define TESSELO_EXPORT Q_DECL_IMPORT
#endif

// SPDX-License-Identifier: MIT
// Directories named by a number, as the *at system calls name them: an open
// directory's descriptor, or AT_FDCWD for the current directory. Windows has
// no such calls; its host numbers the directories it holds open itself and
// takes the same AT_FDCWD for the current one.
#pragma once

#include <fcntl.h>

#ifndef AT_FDCWD
#define AT_FDCWD (-100)
#endif

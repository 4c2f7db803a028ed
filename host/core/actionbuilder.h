#pragma once

// ActionBuilder lives with the action manager.
#include "actionmanager.h"
